// Cost of the event tables of the working catalogue: the time-difference
// table alone (time-only model) and with the squared distances (space-time
// model), on 11999 real events.
#include <benchmark/benchmark.h>

#include "fio.h"
#include "library.h"
#include "shared.h"
#include "worktables.h"

namespace {
int load() {
  static int n = 0;
  if (n) return n;
  ilog = 27;
  open_unknown(ilog, "/dev/null");
  int ncat = 0;
  static float t[nevmax + 1], ylat[nevmax + 1], xlon[nevmax + 1], xmag[nevmax + 1],
      dep[nevmax + 1];
  read_cat(SHARED_DATA_DIR "/horus_central_italy.txt", 0, 2009, 2.0f, 100.0f, 0.0f, 1.0e6f, ncat,
           t, ylat, xlon, xmag, dep);
  n = ncat < 11999 ? ncat : 11999;
  for (int i = 1; i <= n; ++i) {
    cat.t[i] = t[i];
    cat.ylat[i] = ylat[i];
    cat.xlon[i] = xlon[i];
    cat.xmag[i] = xmag[i];
  }
  return n;
}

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
