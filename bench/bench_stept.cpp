// Cost of the event tables of the working catalogue: the time-difference
// table alone (time-only model) and with the squared distances (space-time
// model), on 11999 real events.
#include <benchmark/benchmark.h>

#include "bench_window.h"

namespace {
int load() { return bench::horus_window(11999, false).ntot; }

void run(benchmark::State& state, int ispacetime) {
  const int ntot = load();
  const float tend = cat.t[ntot] + 1.0f;
  for (auto _ : state) step_t(0, ntot, 0.0f, tend, 2.0f, ispacetime, step_t_variant{});
  const double pairs = 0.5 * ntot * (ntot - 1.0);
  state.counters["events"] = ntot;
  state.counters["time_per_pair"] =
      benchmark::Counter(pairs * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_step_t_time_only(benchmark::State& state) { run(state, 0); }
void BM_step_t_space_time(benchmark::State& state) { run(state, 1); }

// Reference: one plain store per pair into the same table.
void BM_store_per_pair(benchmark::State& state) {
  const long ntot = load();
  const long npairs = ntot * (ntot - 1) / 2;
  for (auto _ : state) {
    for (long l = 1; l <= npairs; ++l) tpair[l] = static_cast<float>(l);
    benchmark::ClobberMemory();
  }
  state.counters["time_per_pair"] =
      benchmark::Counter(static_cast<double>(npairs) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_store_per_pair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_step_t_time_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_step_t_space_time)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
