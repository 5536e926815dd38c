// The vector power against the C library's powf: nanoseconds per element,
// and per pair of the time-only and space-time log-likelihood loops, each
// measured with powf for every pair (the path of a processor without the
// vector unit) and with the vector power, back to back in one run.
//
// The catalogue is HORUS (central Italy), Mw >= 2.0 from 2016-08-01, the
// first ntot events, one tenth of them learning events.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench_window.h"
#include "etas.h"
#include "powf_many.h"

namespace {

double npairs(const bench::window& w) {
  double n = 0;
  for (int j = w.nlearn + 1; j <= w.ntot; ++j) n += j - 1;
  return n;
}

// One row of times: the bases of the longest pair row.
void bm_elements(benchmark::State& st, powf_path path) {
  const bench::window& w = bench::horus_window(11999, false);
  const int n = w.ntot - 1;
  const float* tp = tpair + pair_index(w.ntot, 1) - n;
  std::vector<float> x(n), out(n);
  for (int m = 0; m < n; ++m) x[m] = tp[m + 1] + 0.01f;
  powf_many_use(path);
  for (auto _ : st) {
    powf_many(x.data(), -1.1f, out.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  powf_many_use(powf_path::automatic);
  st.counters["per_element"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// mu, k, p, c, alpha, d, q, gamma
const float xpar[9] = {0, 0.5f, 0.03f, 1.1f, 0.01f, 1.5f, 0.7f, 1.8f, 0.5f};

// The whole log-likelihood, once with powf per pair and once with the
// vector power in each iteration; the fastest of each is reported.
void bm_loop(benchmark::State& st, int ntot, bool spacetime) {
  const bench::window& w = bench::horus_window(ntot, spacetime);
  for (int i = 1; i <= ntot; ++i) {
    backev[i] = i > w.nlearn ? 1.0f / 9000.0f : 0.0f;
    dmag[i] = cat.xmag[i] - bench::mag0;
    dtend[i] = w.tend - cat.t[i];
    dtstart[i] = i <= w.nlearn ? w.tstart - cat.t[i] : 0.0f;
  }
  auto run = [&](powf_path path) {
    powf_many_use(path);
    float expn = 0, loglik = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (spacetime)
      fitscore_tms(0, w.nlearn, w.ntarget, params_from_xpar(xpar, npar_space), w.tlength, expn,
                   loglik);
    else
      fitscore_tm(0, w.nlearn, w.ntarget, params_from_xpar(xpar, npar_time), w.tlength, expn,
                  loglik);
    benchmark::DoNotOptimize(loglik);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double best_plain = 1e30, best_vector = 1e30;
  for (auto _ : st) {
    best_plain = std::min(best_plain, run(powf_path::plain));
    best_vector = std::min(best_vector, run(powf_path::automatic));
  }
  const double pairs = npairs(w);
  st.counters["plain_ns_per_pair"] = best_plain / pairs * 1e9;
  st.counters["vector_ns_per_pair"] = best_vector / pairs * 1e9;
  st.counters["ratio"] = best_vector / best_plain;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("elements/plain", bm_elements, powf_path::plain);
  benchmark::RegisterBenchmark("elements/eight", bm_elements, powf_path::eight);
  benchmark::RegisterBenchmark("elements/automatic", bm_elements, powf_path::automatic);
  for (int ntot : {4000, 11999}) {
    const std::string n = "/ntot:" + std::to_string(ntot);
    benchmark::RegisterBenchmark(("loop_time_only" + n).c_str(), bm_loop, ntot, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(ntot > 6000 ? 3 : 10);
    benchmark::RegisterBenchmark(("loop_space_time" + n).c_str(), bm_loop, ntot, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(ntot > 6000 ? 2 : 5);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
