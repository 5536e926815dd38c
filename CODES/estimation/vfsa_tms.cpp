// Annealing search of the space-time ETAS model: eight parameters mu, k, p,
// c, alpha, d, q, gamma, and the background density at the target events.
//
// With a fixed background (iback = 0) the grid-file values give the density
// at every run start.  With any other iback a run starts from a uniform
// density; with iback = 1 the background is then re-estimated, at the run
// start and before every temperature step, by smoothing the background
// probabilities of the target events at the current best point.  Every run
// returns the map that was in force when it found its best point.
#include <cmath>
#include <cstring>

#include "etas.h"
#include "simann.h"
#include "vfsa_internal.h"

namespace {
struct tms_context {
  int nlearn = 0, ntarget = 0, ncells = 0;
  float tlength = 0.0f;
  float* mu_xyoptv = nullptr;
};
tms_context ctx;

// The map of the run best; it carries over from one run to the next.
float snapshot[ncellmax + 1];

// backev at the target events inside the grid from the cell values: the
// cell's density per km^2 as a share of the whole map.
void map_to_density() {
  float s = 0.0f;
  for (int c = 1; c <= ctx.ncells; ++c) s += grid.valcell[c];
  const float rs = 1.0f / s;
  const int ntot = ctx.nlearn + ctx.ntarget;
  for (int i = ctx.nlearn + 1; i <= ntot; ++i) {
    const int c = igr[i];
    if (c > 0) backev[i] = (grid.valcell[c] / grid.areacell[c]) * rs;
  }
}

// Kernel estimate of the background from the triggering probabilities at
// the point x, then the densities at the events.
void reestimate(const float* x) {
  prob_etas_tms_mpi(ctx.nlearn, ctx.ntarget, params_from_xpar(x, npar_space), rho);
  // A target event with no intensity at all (outside the grid, nothing
  // before it) has nothing that could have triggered it: it counts as a
  // background event rather than spoil every cell with 0/0.
  const int ntot = ctx.nlearn + ctx.ntarget;
  for (int i = ctx.nlearn + 1; i <= ntot; ++i)
    if (std::isnan(rho[i])) rho[i] = 0.0f;
  compute_grid_background(rho, bandwidth.dp, ctx.nlearn, ctx.ntarget, ctx.ncells, ctx.tlength);
  map_to_density();
}

void take_snapshot() { std::memcpy(snapshot + 1, grid.valcell + 1, sizeof(float) * ctx.ncells); }

void run_start(const float* x) {
  if (logic.iback == 0) {
    map_to_density();
  } else {
    const int ntot = ctx.nlearn + ctx.ntarget;
    float amax = 0.0f;
    for (int i = ctx.nlearn + 1; i <= ntot; ++i)
      if (igr[i] > 0 && grid.areacell[igr[i]] > amax) amax = grid.areacell[igr[i]];
    const float b0 =
        static_cast<float>((1.0 / static_cast<double>(ctx.ntarget)) / static_cast<double>(amax));
    for (int i = ctx.nlearn + 1; i <= ntot; ++i)
      if (igr[i] > 0) backev[i] = b0;
    if (logic.iback == 1) reestimate(x);
  }
  // The start point is the run's first best point: its map is the run's
  // map until a better point is found.
  take_snapshot();
}

void step_start(const float* xbest) {
  if (logic.iback == 1) reestimate(xbest);
}

void new_best() { take_snapshot(); }

void run_end(int irun, const float* xbest) {
  float S = 0.0f;
  for (int c = 1; c <= ctx.ncells; ++c) S += snapshot[c];
  const float mu = xbest[1];
  for (int c = 1; c <= ctx.ncells; ++c)
    ctx.mu_xyoptv[static_cast<long>(c - 1) * nrunmax + irun] = (snapshot[c] * mu) / S;
}
}  // namespace

vfsa_problem vfsa_tms_problem(int nlearn, int ntarget, int ncells, float tlength,
                              float* mu_xyoptv) {
  ctx.nlearn = nlearn;
  ctx.ntarget = ntarget;
  ctx.ncells = ncells;
  ctx.tlength = tlength;
  ctx.mu_xyoptv = mu_xyoptv;
  vfsa_problem pb;
  pb.D = 8;
  pb.cool = 9.0220232f;  // 13.8*exp(-3.4/8) in single precision
  pb.expo = 0.125f;
  pb.score = fitscore_tms_mpi;
  pb.hooks.run_start = run_start;
  pb.hooks.step_start = step_start;
  pb.hooks.new_best = new_best;
  pb.hooks.run_end = run_end;
  pb.nlearn = nlearn;
  pb.ntarget = ntarget;
  pb.tlength = tlength;
  return pb;
}

void vfsa_tms(const vfsa_controls& ctl, int nlearn, int ntarget, int ncells, float tlength,
              const vfsa_results& out) {
  const vfsa_problem pb = vfsa_tms_problem(nlearn, ntarget, ncells, tlength, out.mu_xyoptv);
  vfsa_search(pb, ctl, out);
}
