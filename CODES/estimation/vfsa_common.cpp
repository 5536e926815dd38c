// Very fast simulated annealing: the scheme common to the time-only and the
// space-time searches.
//
// Each run moves ten walkers through the box of the search bounds.  At each
// temperature step the run best is scored, the walkers make nm sweeps of
// proposals (scored ten at a time), and the step ends with a convergence
// test on the best log-likelihoods of the last ten steps, the cooling
// T = TMP*exp(-c*it^(1/D)) and the walkers sent back to the run best.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "fio.h"
#include "rnd.h"
#include "vfsa_internal.h"

void (*vfsa_sweep_observer)(const vfsa_state& s) = nullptr;

namespace {
std::optional<std::array<unsigned, 4>> forced_seed;

// Largest log-likelihood over the walkers; values that are not numbers are
// passed over unless every value is one.
float max_walker_ll(const vfsa_state& s) {
  float m = s.ll[1];
  for (int w = 2; w <= vfsa_nwalk; ++w)
    if (s.ll[w] > m || std::isnan(m)) m = s.ll[w];
  return m;
}

void progress_line(const vfsa_state& s) {
  const float* b = s.xbest;
  const vfsa_problem& pb = *s.pb;
  if (pb.D == 5)
    wfree(screen, iproc, s.irun, s.it, b[1], b[2], b[3], b[4], b[5], s.flik, s.nexp, pb.ntarget);
  else
    wfree(screen, iproc, s.irun, s.it, b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], s.flik,
          s.nexp, pb.ntarget);
}

void write_record(const vfsa_state& s) {
  const float* b = s.xbest;
  const vfsa_problem& pb = *s.pb;
  if (pb.D == 5)
    wfmt(21, "(5e15.5,1x,1e20.8,1e15.5,i10,1e15.5)", b[1], b[2], b[3], b[4], b[5], s.flik, s.nexp,
         pb.ntarget);
  else
    wfmt(21, "(8g15.4,1x,1f20.2,1f15.1,i10,1e15.5)", b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
         s.flik, s.nexp, pb.ntarget);
}

void say(const std::string& text) { wfree(screen, std::string_view(text)); }

// (gap * rT) / R: a walker's distance to a bound of its parameter, as a
// share of the range, over the temperature.  With bounds near the largest
// single-precision number the product leaves the single range at a low
// temperature, though the quotient (at most rT) does not: it is then taken
// in double precision, so the proposal stays inside the bounds.
float gap_over_range(float gap, float rT, float R) {
  const float a = (gap * rT) / R;
  if (std::isfinite(a)) return a;
  return static_cast<float>((static_cast<double>(gap) * rT) / R);
}

// One sweep: a proposal per walker, scored together, then the uphill moves,
// the new run best and the downhill moves.
void sweep(vfsa_state& s, float rT, float lT) {
  const vfsa_problem& pb = *s.pb;
  const int D = pb.D;
  const int nval = vfsa_nwalk * D;
  for (int j = 1; j <= nval; ++j) s.u[j] = vfsa_uniform(s.gen);
  std::memcpy(s.xp + 1, s.x + 1, sizeof(float) * nval);

  const float T = s.T;
  const float sT = std::fabs(T);
  for (int f = 0; f < s.nfree; ++f) {
    const int i = s.ifree[f];
    const float R = s.range[i], lo = s.parmin[i], hi = s.parmax[i];
    for (int w = 1; w <= vfsa_nwalk; ++w) {
      const int l = (w - 1) * D + i;
      const float x = s.x[l];
      const float umin = 0.5f * (1.0f - logf(1.0f + gap_over_range(x - lo, rT, R)) / lT);
      const float umax = 0.5f * (logf(1.0f + gap_over_range(hi - x, rT, R)) / lT + 1.0f);
      const float v = s.u[l] * (umax - umin) + umin;
      const float sg = (v - 0.5f < 0.0f) ? -sT : sT;
      const float y = (powf(1.0f + rT, std::fabs(2.0f * v - 1.0f)) - 1.0f) * sg;
      s.xp[l] = R * y + x;
    }
  }
  if (vfsa_sweep_observer) vfsa_sweep_observer(s);

  pb.score(1, pb.nlearn, pb.ntarget, s.xp, pb.tlength, vfsa_nwalk, s.enew, s.lnew);

  // Uphill (ties included), and the best uphill mover above the run best.
  int ib = 0;
  for (int w = 1; w <= vfsa_nwalk; ++w) {
    if (!(s.lnew[w] >= s.ll[w])) continue;
    std::memcpy(s.x + (w - 1) * D + 1, s.xp + (w - 1) * D + 1, sizeof(float) * D);
    s.ll[w] = s.lnew[w];
    if (s.lnew[w] > s.flik && (ib == 0 || s.lnew[w] > s.lnew[ib])) ib = w;
  }
  if (ib != 0) {
    std::memcpy(s.xbest + 1, s.xp + (ib - 1) * D + 1, sizeof(float) * D);
    s.flik = s.lnew[ib];
    s.nexp = s.enew[ib];
    if (pb.hooks.new_best) pb.hooks.new_best();
  }

  // Downhill: one uniform for the sweep, drawn only when some walker may
  // move down.
  bool any = false;
  for (int w = 1; w <= vfsa_nwalk; ++w)
    if (s.ll[w] > s.lnew[w] && s.lnew[w] > vfsa_floor) any = true;
  if (!any) return;
  const float r = vfsa_uniform(s.gen);
  for (int w = 1; w <= vfsa_nwalk; ++w) {
    if (!(s.ll[w] > s.lnew[w] && s.lnew[w] > vfsa_floor)) continue;
    if (expf(-(s.ll[w] - s.lnew[w]) / T) > r) {
      std::memcpy(s.x + (w - 1) * D + 1, s.xp + (w - 1) * D + 1, sizeof(float) * D);
      s.ll[w] = s.lnew[w];
    }
  }
}

void walkers_to_best(vfsa_state& s) {
  const int D = s.pb->D;
  for (int w = 1; w <= vfsa_nwalk; ++w)
    std::memcpy(s.x + (w - 1) * D + 1, s.xbest + 1, sizeof(float) * D);
}
}  // namespace

void vfsa_set_seed_for_tests(std::optional<std::array<unsigned, 4>> seed) { forced_seed = seed; }

void vfsa_seed(std::mt19937& g) {
  if (forced_seed) {
    const auto& v = *forced_seed;
    std::seed_seq seq{v[0], v[1], v[2], v[3]};
    g.seed(seq);
    return;
  }
  int year, month, day, hour, minute, second, millisecond;
  hms_current_hms(year, month, day, hour, minute, second, millisecond);
  // The rank goes into the millisecond so that processes started in the
  // same millisecond do not draw the same numbers.
  std::seed_seq seq{static_cast<unsigned>(hour), static_cast<unsigned>(minute),
                    static_cast<unsigned>(second),
                    static_cast<unsigned>(millisecond) + 1000u * static_cast<unsigned>(iproc)};
  g.seed(seq);
}

void vfsa_set_bounds(vfsa_state& s) {
  s.nfree = 0;
  for (int i = 1; i <= s.pb->D; ++i) {
    s.parmin[i] = bounds.parmin[i];
    s.parmax[i] = bounds.parmax[i];
    s.range[i] = s.parmax[i] - s.parmin[i];
    if (s.range[i] > 0.0f) s.ifree[s.nfree++] = i;
  }
}

void vfsa_start_attempt(vfsa_state& s) {
  const vfsa_problem& pb = *s.pb;
  for (int i = 1; i <= pb.D; ++i) s.xbest[i] = s.range[i] * vfsa_uniform(s.gen) + s.parmin[i];
  walkers_to_best(s);
  s.flik = rejection;
  s.nexp = 0.0f;
  s.T = s.TMP;
  s.it = 1;
  if (pb.hooks.run_start) pb.hooks.run_start(s.xbest);
}

void vfsa_temperature_step(vfsa_state& s, int nm) {
  const vfsa_problem& pb = *s.pb;
  if (pb.hooks.step_start) pb.hooks.step_start(s.xbest);
  const float rT = 1.0f / s.T;
  const float lT = logf(1.0f + rT);
  float e1[2] = {}, l1[2] = {};
  pb.score(1, pb.nlearn, pb.ntarget, s.xbest, pb.tlength, 1, e1, l1);
  s.flik = l1[1];
  s.nexp = e1[1];
  for (int w = 1; w <= vfsa_nwalk; ++w) s.ll[w] = s.flik;
  for (int m = 1; m <= nm; ++m) sweep(s, rT, lT);
  progress_line(s);
}

void vfsa_search(const vfsa_problem& pb, const vfsa_controls& ctl, const vfsa_results& out) {
  const int Nrun = ctl.Nrun, nm = ctl.nm;
  const float TMP = ctl.TMP, tol = ctl.tol;
  auto state = std::make_unique<vfsa_state>();
  vfsa_state& s = *state;
  s.pb = &pb;
  s.TMP = TMP;
  vfsa_seed(s.gen);
  vfsa_set_bounds(s);
  // With p = 1 the Omori integral has no finite form: every expected number
  // is not a number and the Poisson window rejects every vector.
  if (s.parmin[3] == 1.0f && s.parmax[3] == 1.0f)
    say("p is fixed at 1: the expected number of events is not defined; every parameter vector "
        "is rejected");

  for (int irun = 1; irun <= Nrun; ++irun) {
    s.irun = irun;
    int restarts = 0;
    vfsa_start_attempt(s);
    for (;;) {
      vfsa_temperature_step(s, nm);
      const float m = max_walker_ll(s);
      bool converged = false;
      if (s.it > 10) {
        converged = tol > s.flik - m;
        for (int j = s.it - 10; j <= s.it - 1; ++j)
          if (!(tol > std::fabs(m - s.hist[j]))) converged = false;
      }
      s.hist[s.it] = m;
      if (!(s.flik > vfsa_floor)) {
        if (restarts == vfsa_maxrestart) {
          say("run " + std::to_string(irun) + ": no valid log-likelihood after " +
              std::to_string(vfsa_maxrestart) + " restarts; best point kept");
          break;
        }
        ++restarts;
        vfsa_start_attempt(s);
        continue;
      }
      s.T = TMP * expf(-pb.cool * powf(static_cast<float>(s.it), pb.expo));
      ++s.it;
      walkers_to_best(s);
      if (converged) break;
      if (s.it > vfsa_maxsteps) {
        say("run " + std::to_string(irun) + ": no convergence after " +
            std::to_string(vfsa_maxsteps) + " temperature steps; best point kept");
        break;
      }
    }
    for (int i = 1; i <= pb.D; ++i) out.xopt[(i - 1) * nrunmax + irun] = s.xbest[i];
    out.flik[irun] = s.flik;
    out.nexp[irun] = s.nexp;
    out.tcur[irun] = s.T;
    if (pb.hooks.run_end) pb.hooks.run_end(irun, s.xbest);
    write_record(s);
  }
}
