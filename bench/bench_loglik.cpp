// Cost of one log-likelihood evaluation per event pair, beside the cost of a
// bare single-precision power over the same pairs.
//
// The catalogue is HORUS (central Italy), Mw >= 2.0 from 2016-08-01, the
// first ntot events, one tenth of them learning events.  Every routine runs
// with the window off (iflag = 0) so that each evaluation does its full work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_window.h"
#include "etas.h"

namespace {

// Set by load and read by the benchmark bodies, so each benchmark calls load before it uses them;
// a later load for another ntot replaces them.
int nlearn = 0, ntarget = 0;
float tlength = 0;
double npairs = 0;  // pairs that one evaluation visits

void load(int ntot) {
  const bench::window& w = bench::horus_window(ntot, true);
  nlearn = w.nlearn;
  ntarget = w.ntarget;
  tlength = w.tlength;
  // Event arrays count from 1. Learning events get a zero background and only the targets a
  // positive one.
  for (int i = 1; i <= ntot; ++i) backev[i] = i > nlearn ? 1.0f / 9000.0f : 0.0f;
  // Reset first, because load runs once per benchmark call and the sum would otherwise grow across
  // calls.
  npairs = 0;
  // Target j is paired with its j - 1 predecessors, learning events included. With nlearn 200 and
  // ntot 2000 that is 200 + ... + 1999 = 1979100 pairs.
  for (int j = nlearn + 1; j <= ntot; ++j) npairs += j - 1;
}

// mu, k, p, c, alpha, d, q, gamma
const float base[9] = {0, 0.5f, 0.03f, 1.1f, 0.01f, 1.5f, 0.7f, 1.8f, 0.5f};

// Lays nset parameter vectors end to end, counting from 1: parameter ip of set s sits at (s - 1) *
// npar + ip and element 0 stays unused. Set 1 equals base and each further set adds 1 percent, but
// only 0.1 percent for p. In set 10 alpha is 1.5 * 1.09 = 1.635 while p is 1.1 * 1.009 = 1.1099.
// With npar 5 a vector stops at alpha; with 8 it runs on through gamma.
std::vector<float> vectors(int nset, int npar) {
  std::vector<float> x(static_cast<size_t>(npar) * nset + 1);
  for (int s = 1; s <= nset; ++s)
    for (int ip = 1; ip <= npar; ++ip)
      x[(s - 1) * npar + ip] = base[ip] * (1.0f + 0.01f * (s - 1) * (ip == 3 ? 0.1f : 1.0f));
  return x;
}

// work is the count for a single iteration; the flags scale it by the iterations, divide by the
// elapsed time and invert. Two million pairs in 10 ms thus print as 5n.
void per_pair(benchmark::State& st, double work) {
  // Seconds per pair, printed with an SI prefix (n = nanoseconds).
  st.counters["per_pair"] = benchmark::Counter(
      work, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Baseline for the time-only routines: one power and one addition per pair, with none of the other
// factors of the likelihood.
void bm_powf(benchmark::State& st, int ntot) {
  load(ntot);
  const float c = base[4], mp = -base[3];
  for (auto _ : st) {
    float total = 0.0f;
    for (int j = nlearn + 1; j <= ntot; ++j) {
      // Shifted so that m can run from 1 to j - 1 over adjacent slots: tp[j - 1] falls on
      // pair_index(j, 1). For j = 5, tp[4] is that slot and tp[1] lies three slots before it.
      const float* tp = tpair + pair_index(j, 1) - (j - 1);
      float sum = 0.0f;
      // Adding c keeps the base above zero for a time difference of zero, where a negative
      // exponent would give infinity.
      for (int m = 1; m < j; ++m) sum += powf(tp[m] + c, mp);
      total += sum;
    }
    benchmark::DoNotOptimize(total);
  }
  per_pair(st, npairs);
}

// Baseline for the space-time routines: a power of time and a power of squared distance per pair.
// The distance term takes d squared, 0.49 here, to match the units of r2.
void bm_powf2(benchmark::State& st, int ntot) {
  load(ntot);
  const float c = base[4], mp = -base[3], mq = -base[7], d2 = base[6] * base[6];
  for (auto _ : st) {
    float total = 0.0f;
    for (int j = nlearn + 1; j <= ntot; ++j) {
      const float* tp = tpair + pair_index(j, 1) - (j - 1);
      const float* r2 = r2pair + pair_index(j, 1) - (j - 1);
      float sum = 0.0f;
      for (int m = 1; m < j; ++m) sum += powf(tp[m] + c, mp) * powf(r2[m] + d2, mq);
      total += sum;
    }
    benchmark::DoNotOptimize(total);
  }
  per_pair(st, npairs);
}

void bm_fitscore_tm(benchmark::State& st, int ntot) {
  load(ntot);
  // Passing x.data() hands over the unused element 0 as well, so the parameters keep their
  // numbering from 1.
  const auto x = vectors(1, 5);
  for (auto _ : st) {
    float expn, loglik;
    fitscore_tm(0, nlearn, ntarget, params_from_xpar(x.data(), npar_time), tlength, expn, loglik);
    benchmark::DoNotOptimize(loglik);
  }
  per_pair(st, npairs);
}

void bm_fitscore_tms(benchmark::State& st, int ntot) {
  load(ntot);
  const auto x = vectors(1, 8);
  for (auto _ : st) {
    float expn, loglik;
    fitscore_tms(0, nlearn, ntarget, params_from_xpar(x.data(), npar_space), tlength, expn, loglik);
    benchmark::DoNotOptimize(loglik);
  }
  per_pair(st, npairs);
}

// Times one call that evaluates nset vectors together. Dividing by npairs * nset gives the cost
// per pair and vector, so work shared between the vectors shows as a lower figure than with nset
// 1.
void bm_tm_mpi(benchmark::State& st, int ntot, int nset) {
  load(ntot);
  const auto x = vectors(nset, 5);
  // One slot more than nset, because results are numbered from 1 like the vectors.
  std::vector<float> ex(nset + 1), ll(nset + 1);
  for (auto _ : st) {
    fitscore_tm_mpi(0, nlearn, ntarget, x.data(), tlength, nset, ex.data(), ll.data());
    benchmark::DoNotOptimize(ll.data());
  }
  per_pair(st, npairs * nset);
}

void bm_tms_mpi(benchmark::State& st, int ntot, int nset) {
  load(ntot);
  const auto x = vectors(nset, 8);
  std::vector<float> ex(nset + 1), ll(nset + 1);
  for (auto _ : st) {
    fitscore_tms_mpi(0, nlearn, ntarget, x.data(), tlength, nset, ex.data(), ll.data());
    benchmark::DoNotOptimize(ll.data());
  }
  per_pair(st, npairs * nset);
}

// The machine's speed drifts between runs, so the ratio to the bare power
// is also measured directly: each iteration times the bare loop and the
// log-likelihood back to back, and the ratio of the fastest of each is
// reported.
float bare_powf(int ntot, bool two) {
  const float c = base[4], mp = -base[3], mq = -base[7], d2 = base[6] * base[6];
  float total = 0.0f;
  for (int j = nlearn + 1; j <= ntot; ++j) {
    const float* tp = tpair + pair_index(j, 1) - (j - 1);
    const float* r2 = r2pair + pair_index(j, 1) - (j - 1);
    float sum = 0.0f;
    // The choice is made once per row, outside the inner loops, so that no test is paid per pair.
    if (two)
      for (int m = 1; m < j; ++m) sum += powf(tp[m] + c, mp) * powf(r2[m] + d2, mq);
    else
      for (int m = 1; m < j; ++m) sum += powf(tp[m] + c, mp);
    total += sum;
  }
  return total;
}

// kind: 0 fitscore_tm, 1 fitscore_tms, 2 fitscore_tm_mpi, 3 fitscore_tms_mpi
// (nset vectors; the time per pair is then per pair and vector).
void bm_ratio(benchmark::State& st, int ntot, int kind, int nset) {
  load(ntot);
  const bool spacetime = kind == 1 || kind == 3;
  const auto x = vectors(nset, spacetime ? 8 : 5);
  std::vector<float> ex(nset + 1), ll(nset + 1);
  double best_bare = 1e30, best_ll = 1e30;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    // Consuming the returned total keeps the compiler from dropping the bare loop, which would
    // leave nothing between t0 and t1.
    benchmark::DoNotOptimize(bare_powf(ntot, spacetime));
    auto t1 = std::chrono::steady_clock::now();
    switch (kind) {
      case 0:
        fitscore_tm(0, nlearn, ntarget, params_from_xpar(x.data(), npar_time), tlength, ex[1],
                    ll[1]);
        break;
      case 1:
        fitscore_tms(0, nlearn, ntarget, params_from_xpar(x.data(), npar_space), tlength, ex[1],
                     ll[1]);
        break;
      case 2:
        fitscore_tm_mpi(0, nlearn, ntarget, x.data(), tlength, nset, ex.data(), ll.data());
        break;
      default:
        fitscore_tms_mpi(0, nlearn, ntarget, x.data(), tlength, nset, ex.data(), ll.data());
    }
    benchmark::DoNotOptimize(ll.data());
    auto t2 = std::chrono::steady_clock::now();
    best_bare = std::min(best_bare, std::chrono::duration<double>(t1 - t0).count());
    // Only the likelihood time is divided by nset, as the bare loop runs once whatever nset is. A
    // bare loop of 10 ms and a ten-vector call of 150 ms give 15 ms per vector and a ratio of 1.5.
    best_ll = std::min(best_ll, std::chrono::duration<double>(t2 - t1).count() / nset);
  }
  st.counters["bare_ns_per_pair"] = best_bare / npairs * 1e9;
  st.counters["loglik_ns_per_pair"] = best_ll / npairs * 1e9;
  // A ratio of the two minima, which may come from different iterations, not the smallest ratio of
  // a single iteration.
  st.counters["ratio"] = best_ll / best_bare;
}

}  // namespace

// Smallest time over the repetitions: the least disturbed run.
double min_of(const std::vector<double>& v) {
  // An empty list gives 0 instead of reading v[0].
  double m = v.empty() ? 0 : v[0];
  for (double x : v) m = x < m ? x : m;
  return m;
}

int main(int argc, char** argv) {
  // Registration only stores the function with its arguments; nothing is timed until
  // RunSpecifiedBenchmarks. The "min" statistic is reported when the run is repeated, for example
  // through --benchmark_repetitions.
  for (int ntot : {2000, 6000, 11999}) {
    const std::string n = "/ntot:" + std::to_string(ntot);
    benchmark::RegisterBenchmark(("powf" + n).c_str(), bm_powf, ntot)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
    benchmark::RegisterBenchmark(("fitscore_tm" + n).c_str(), bm_fitscore_tm, ntot)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
    benchmark::RegisterBenchmark(("fitscore_tm_mpi" + n + "/nset:1").c_str(), bm_tm_mpi, ntot, 1)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
    benchmark::RegisterBenchmark(("fitscore_tm_mpi" + n + "/nset:10").c_str(), bm_tm_mpi, ntot, 10)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
    benchmark::RegisterBenchmark(("two_powf" + n).c_str(), bm_powf2, ntot)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
    benchmark::RegisterBenchmark(("fitscore_tms" + n).c_str(), bm_fitscore_tms, ntot)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
    benchmark::RegisterBenchmark(("fitscore_tms_mpi" + n + "/nset:1").c_str(), bm_tms_mpi, ntot, 1)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
    benchmark::RegisterBenchmark(("fitscore_tms_mpi" + n + "/nset:10").c_str(), bm_tms_mpi, ntot,
                                 10)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", min_of);
  }
  // Paired ratios to the bare powers (time-only to one power per pair,
  // space-time to two).
  const char* kinds[4] = {"ratio_fitscore_tm", "ratio_fitscore_tms", "ratio_fitscore_tm_mpi",
                          "ratio_fitscore_tms_mpi"};
  for (int ntot : {2000, 6000, 11999}) {
    for (int kind = 0; kind < 4; ++kind) {
      for (int nset : {1, 10}) {
        // The first two kinds evaluate a single vector, so a pass with nset 10 would only repeat
        // the first one under the same name.
        if (kind < 2 && nset > 1) continue;
        std::string name = kinds[kind] + std::string("/ntot:") + std::to_string(ntot);
        if (kind >= 2) name += "/nset:" + std::to_string(nset);
        // Fewer iterations for costlier cases, but at least three so that a minimum means
        // something. Up to 6000 events nset 1 gets 20 and nset 10 gets 3 (20 / 10 = 2, raised); at
        // 11999 they get 6 and 3.
        const int iters = std::max(3, (ntot > 6000 ? 6 : 20) / nset);
        benchmark::RegisterBenchmark(name.c_str(), bm_ratio, ntot, kind, nset)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iters);
      }
    }
  }
  // Must come before the run, since it reads the library's own flags, such as the filter and the
  // repetitions, from the command line.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
