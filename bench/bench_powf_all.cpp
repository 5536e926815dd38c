// Every positive float, finite or not, and every not-a-number pattern of
// positive sign, raised to a few of the model's exponents by the vector
// power and by the C library's powf: the count of differing bits must be 0.
// About half a minute per exponent.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "powf_many.h"

namespace {

void bm_all_positive(benchmark::State& st, float y) {
  constexpr uint32_t block = 1u << 20;
  std::vector<float> x(block), out(block);
  long wrong = 0;
  for (auto _ : st) {
    for (uint64_t start = 0; start < 0x80000000ull; start += block) {
      for (uint32_t m = 0; m < block; ++m) {
        const uint32_t b = static_cast<uint32_t>(start) + m;
        std::memcpy(&x[m], &b, 4);
      }
      powf_many(x.data(), y, out.data(), static_cast<int>(block));
      for (uint32_t m = 0; m < block; ++m) {
        const float want = powf(x[m], y);
        if (std::memcmp(&want, &out[m], 4) != 0) ++wrong;
      }
    }
  }
  st.counters["differing"] = static_cast<double>(wrong);
  if (wrong != 0) st.SkipWithError("the vector power differs from powf");
}

}  // namespace

int main(int argc, char** argv) {
  for (float y : {-1.1f, -1.5f, 0.5f, -3.0f})
    benchmark::RegisterBenchmark(("all_positive/y:" + std::to_string(y)).c_str(), bm_all_positive,
                                 y)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
