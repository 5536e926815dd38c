// Cost of one temperature step of the annealing search (the run best, then
// nm sweeps of ten proposals) on a window of a real catalogue, and the share
// of it spent outside the model library: outside = step - likelihood calls
// - background re-estimation.
//
// The catalogue is HORUS (central Italy), Mw >= 2.0 from 2016-08-01, the
// first ntot events, one tenth of them learning events.  The search box is
// a narrow box around a point whose expected number matches the target
// count, the temperature that of a run well under way, so that most
// proposals are scored in full.  The space-time model re-estimates the
// background (iback = 1) on a grid of 0.1-degree cells over the events.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_window.h"
#include "etas.h"
#include "geometry.h"
#include "vfsa_internal.h"

namespace {

int loaded = 0;
bool loaded_st = false;
int nlearn = 0, ntarget = 0, ncells = 0;
float tlength = 0;
std::vector<float> mu_xy;

void load(int ntot, bool spacetime) {
  if (loaded == ntot && (loaded_st || !spacetime)) return;
  const bench::window& w = bench::horus_window(ntot, spacetime);
  nlearn = w.nlearn;
  ntarget = w.ntarget;
  tlength = w.tlength;
  for (int i = 1; i <= ntot; ++i) backev[i] = 0.0f;
  loaded = ntot;
  loaded_st = false;
  if (!spacetime) return;

  // Grid of 0.1-degree cells over the events.
  float la0 = 90, la1 = -90, lo0 = 360, lo1 = -360;
  for (int i = 1; i <= ntot; ++i) {
    la0 = std::min(la0, cat.ylat[i]);
    la1 = std::max(la1, cat.ylat[i]);
    lo0 = std::min(lo0, cat.xlon[i]);
    lo1 = std::max(lo1, cat.xlon[i]);
  }
  const int na = static_cast<int>((la1 - la0) / 0.1f) + 1,
            nb = static_cast<int>((lo1 - lo0) / 0.1f) + 1;
  ncells = na * nb;
  for (int a = 0; a < na; ++a)
    for (int b = 0; b < nb; ++b) {
      const int k = a * nb + b + 1;
      grid.ycell[k] = la0 + 0.1f * (static_cast<float>(a) + 0.5f);
      grid.xcell[k] = lo0 + 0.1f * (static_cast<float>(b) + 0.5f);
      grid.areacell[k] = 11.119f * 11.119f * cosf(grid.ycell[k] * 0.017453293f);
    }
  for (int i = 1; i <= ntot; ++i) {
    const int a = std::min(na - 1, static_cast<int>((cat.ylat[i] - la0) / 0.1f));
    const int b = std::min(nb - 1, static_cast<int>((cat.xlon[i] - lo0) / 0.1f));
    igr[i] = a * nb + b + 1;
  }
  reserve_cell_distances();
  for (int k = 1; k <= ncells; ++k)
    for (int i = 1; i <= ntot; ++i)
      dcell[static_cast<long>(k - 1) * ntot + i] =
          dist(grid.ycell[k], grid.xcell[k], cat.ylat[i], cat.xlon[i]);
  compute_dp(5, nlearn, ntarget, 1.0f, bandwidth.dp);
  mu_xy.assign(static_cast<size_t>(ncells) * nrunmax + 1, 0.0f);
  loaded_st = true;
}

// Time spent in the model library during a step.
double model_seconds = 0;
long scored = 0, valid = 0;
vfsa_score_fn inner_score = nullptr;
void (*inner_step_start)(const float*) = nullptr;

using clk = std::chrono::steady_clock;
double since(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

void timed_score(int iflag, int nl, int nt, const float* xpar, float tl, int nset, float* expn,
                 float* loglik) {
  const auto t0 = clk::now();
  inner_score(iflag, nl, nt, xpar, tl, nset, expn, loglik);
  model_seconds += since(t0);
  scored += nset;
  for (int s = 1; s <= nset; ++s)
    if (loglik[s] > vfsa_floor) ++valid;
}

void timed_step_start(const float* x) {
  const auto t0 = clk::now();
  inner_step_start(x);
  model_seconds += since(t0);
}

void bm_step(benchmark::State& st) {
  const int ntot = static_cast<int>(st.range(0));
  const bool spacetime = st.range(1) != 0;
  const int nm = static_cast<int>(st.range(2));
  load(ntot, spacetime);

  // A point whose expected number is the target count: the triggered part
  // at mu = 0, then mu takes up the rest.
  float x0[9] = {0, 0, 0.03f, 1.1f, 0.01f, 1.5f, 0.7f, 1.8f, 0.5f};
  std::vector<float> esp(nevmax + 1);
  for (;;) {
    const float trig =
        compute_expectedn(nlearn, ntarget, params_from_xpar(x0, npar_space), tlength, esp.data());
    x0[1] = (static_cast<float>(ntarget) - trig) / tlength;
    if (x0[1] > 0.0f) break;
    x0[2] *= 0.5f;
  }
  const int D = spacetime ? 8 : 5;
  for (int i = 1; i <= D; ++i) {
    const float w = i == 3 ? 0.01f : 0.03f;
    bounds.parmin[i] = x0[i] * (1.0f - w);
    bounds.parmax[i] = x0[i] * (1.0f + w);
  }

  vfsa_problem pb;
  if (spacetime) {
    logic.iback = 1;
    pb = vfsa_tms_problem(nlearn, ntarget, ncells, tlength, mu_xy.data());
    inner_step_start = pb.hooks.step_start;
    pb.hooks.step_start = timed_step_start;
  } else {
    pb.D = 5;
    pb.cool = 6.9913149f;
    pb.expo = 0.2f;
    pb.score = fitscore_tm_mpi;
    pb.nlearn = nlearn;
    pb.ntarget = ntarget;
    pb.tlength = tlength;
  }
  inner_score = pb.score;
  pb.score = timed_score;

  auto s = std::make_unique<vfsa_state>();
  s->pb = &pb;
  s->TMP = 1.0f;
  vfsa_set_seed_for_tests(std::array<unsigned, 4>{1u, 2u, 3u, 4u});
  vfsa_seed(s->gen);
  vfsa_set_bounds(*s);
  vfsa_start_attempt(*s);
  for (int i = 1; i <= D; ++i) s->xbest[i] = x0[i];
  for (int w = 0; w < vfsa_nwalk; ++w)
    for (int i = 1; i <= D; ++i) s->x[w * D + i] = x0[i];
  s->T = 1.0f * expf(-pb.cool * powf(20.0f, pb.expo));  // the temperature of step 21
  s->it = 21;

  double step_seconds = 0;
  model_seconds = 0;
  scored = valid = 0;
  long steps = 0;
  for (auto _ : st) {
    const auto t0 = clk::now();
    vfsa_temperature_step(*s, nm);
    step_seconds += since(t0);
    ++steps;
  }
  st.counters["step_s"] = step_seconds / static_cast<double>(steps);
  st.counters["outside_share"] = (step_seconds - model_seconds) / step_seconds;
  st.counters["outside_s"] = (step_seconds - model_seconds) / static_cast<double>(steps);
  st.counters["scored"] = static_cast<double>(scored) / static_cast<double>(steps);
  st.counters["valid"] = static_cast<double>(valid) / static_cast<double>(steps);
  vfsa_set_seed_for_tests(std::nullopt);
}

}  // namespace

// ntot, space-time (0/1), nm.
BENCHMARK(bm_step)
    ->ArgNames({"ntot", "st", "nm"})
    ->Args({2000, 0, 10})
    ->Args({2000, 1, 10})
    ->Args({6000, 0, 2})
    ->Args({6000, 1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
