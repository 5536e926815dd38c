// A scalar expf after the vector power: powf_many on a count that is not a
// multiple of eight (a vector tail) and then 64 expf, against the same
// expf alone and the tail alone.  The vector routines return with the
// upper halves of the vector registers cleared, so the pair costs the sum
// of its parts.  (Where the power returned with them dirty, each expf
// after it cost about 130 ns on an AVX2 processor, some 30 times its own
// cost, until something cleared them.)
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "powf_many.h"

namespace {

constexpr int nexp = 64;
constexpr int ntail = 13;

struct inputs {
  float x[ntail], out[ntail], e[nexp];
  inputs() {
    for (int m = 0; m < ntail; ++m) x[m] = 0.5f + 0.37f * static_cast<float>(m);
    for (int m = 0; m < nexp; ++m) e[m] = -3.0f + 0.09f * static_cast<float>(m);
  }
};

float expf_sum(const float* e) {
  float s = 0.0f;
  for (int m = 0; m < nexp; ++m) s += expf(e[m]);
  return s;
}

void BM_expf_alone(benchmark::State& st) {
  inputs in;
  for (auto _ : st) benchmark::DoNotOptimize(expf_sum(in.e));
  st.SetItemsProcessed(st.iterations() * nexp);
}

void BM_powf_tail_alone(benchmark::State& st) {
  inputs in;
  for (auto _ : st) {
    powf_many(in.x, -1.1f, in.out, ntail);
    benchmark::DoNotOptimize(in.out);
  }
}

void BM_expf_after_powf_tail(benchmark::State& st) {
  inputs in;
  for (auto _ : st) {
    powf_many(in.x, -1.1f, in.out, ntail);
    benchmark::DoNotOptimize(in.out);
    benchmark::DoNotOptimize(expf_sum(in.e));
  }
  st.SetItemsProcessed(st.iterations() * nexp);
}

}  // namespace

BENCHMARK(BM_expf_alone);
BENCHMARK(BM_powf_tail_alone);
BENCHMARK(BM_expf_after_powf_tail);
BENCHMARK_MAIN();
