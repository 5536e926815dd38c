// The vector power returns the C library's powf bit for bit, on every path
// the processor allows (sixteen or eight lanes, or powf itself); a path the
// processor does not have is reported as skipped, with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "etas.h"
#include "powf_many.h"
#include "test_text.h"

namespace {

using testtext::bits;
using testtext::from_bits;

// Times from 1e-5 to 1e5 days (log-uniform, bit patterns spread over the
// range) and squared distances of the same span, then the edges: zeros,
// subnormals, the smallest normal, one and its neighbours, the largest
// float, infinities, not-a-number, negatives.
std::vector<float> bases() {
  std::vector<float> x;
  const uint32_t lo = bits(1e-5f), hi = bits(1e5f);
  for (uint32_t b = lo; b < hi; b += 1009) x.push_back(from_bits(b));
  const float inf = std::numeric_limits<float>::infinity();
  for (float e : {0.0f,
                  -0.0f,
                  from_bits(1),
                  from_bits(0x007fffff),
                  from_bits(0x00800000),
                  from_bits(0x00800001),
                  1.0f,
                  std::nextafter(1.0f, 0.0f),
                  std::nextafter(1.0f, 2.0f),
                  2.0f,
                  0.5f,
                  std::numeric_limits<float>::max(),
                  inf,
                  -inf,
                  std::numeric_limits<float>::quiet_NaN(),
                  -1.0f,
                  -2.0f,
                  -0.5f,
                  -1e-5f,
                  1e-30f,
                  1e30f,
                  3e38f,
                  1e-38f})
    x.push_back(e);
  return x;
}

// Exponents of the model (-3 .. 3, the fitted p and q and their
// differences from one) and the edges: zero, integers, huge and tiny,
// infinite and not a number.
const float exponents[] = {-3.0f,
                           -2.5f,
                           -1.7f,
                           -1.1f,
                           -1.0f,
                           -0.5f,
                           -0.1f,
                           -1e-4f,
                           1e-4f,
                           0.1f,
                           0.5f,
                           0.8f,
                           1.0f,
                           1.1f,
                           2.0f,
                           3.0f,
                           0.0f,
                           -0.0f,
                           1e10f,
                           -1e10f,
                           127.5f,
                           -150.0f,
                           1e-30f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};

struct path_case {
  powf_path path;
  const char* name;
};
const path_case paths[] = {{powf_path::automatic, "automatic"},
                           {powf_path::sixteen, "sixteen"},
                           {powf_path::eight, "eight"},
                           {powf_path::plain, "plain"}};

void PrintTo(const path_case& p, std::ostream* os) { *os << p.name; }

const char* needs(powf_path path) {
  return path == powf_path::sixteen ? "AVX-512" : "AVX2 and FMA";
}

class PowfMany : public testing::TestWithParam<path_case> {
 protected:
  void SetUp() override {
    if (!powf_many_use(GetParam().path))
      GTEST_SKIP() << "processor: the " << GetParam().name
                   << " path cannot run here, this processor has no " << needs(GetParam().path);
  }
  void TearDown() override { powf_many_use(powf_path::automatic); }
};

TEST_P(PowfMany, EqualsTheLibraryPowf) {
  const std::vector<float> x = bases();
  std::vector<float> out(x.size());
  for (float y : exponents) {
    powf_many(x.data(), y, out.data(), static_cast<int>(x.size()));
    long wrong = 0;
    for (size_t m = 0; m < x.size(); ++m)
      if (bits(out[m]) != bits(powf(x[m], y)) && ++wrong <= 3)
        ADD_FAILURE() << "powf(" << x[m] << ", " << y << ") = " << powf(x[m], y) << ", got "
                      << out[m];
    EXPECT_EQ(wrong, 0) << "exponent " << y;
  }
}

TEST_P(PowfMany, ShiftedSumsInSinglePrecisionFirst) {
  const std::vector<float> x = bases();
  std::vector<float> out(x.size());
  for (float a : {0.0f, 0.01f, 1e-5f, 2.5f, -1e-5f})
    for (float y : {-1.1f, -1.5f, 0.5f}) {
      powf_shifted(x.data(), a, y, out.data(), static_cast<int>(x.size()));
      for (size_t m = 0; m < x.size(); ++m)
        ASSERT_EQ(bits(out[m]), bits(powf(x[m] + a, y))) << x[m] << " + " << a << ", " << y;
    }
}

// Every count from 0 to 40 (the tails of eight and sixteen lanes), each
// element written once and nothing beyond the count.
TEST_P(PowfMany, EveryCountWritesExactlyItsElements) {
  std::vector<float> x(40), out(41);
  for (int m = 0; m < 40; ++m) x[m] = 0.3f + 0.7f * static_cast<float>(m);
  x[5] = -1.0f;  // one lane off the main path inside a block
  for (int n = 0; n <= 40; ++n) {
    std::fill(out.begin(), out.end(), -7.0f);
    powf_many(x.data(), -1.1f, out.data(), n);
    for (int m = 0; m < n; ++m) ASSERT_EQ(bits(out[m]), bits(powf(x[m], -1.1f))) << n << " " << m;
    for (int m = n; m <= 40; ++m) ASSERT_EQ(out[m], -7.0f) << n << " " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PowfMany, testing::ValuesIn(paths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PowfManyPath, PlainIsNeverTheVectorUnit) {
  powf_many_use(powf_path::plain);
  EXPECT_FALSE(powf_many_vector());
  powf_many_use(powf_path::automatic);
  EXPECT_EQ(powf_many_vector(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
}

// A path the processor lacks is refused and the path in use is kept.
TEST(PowfManyPath, PathsFollowTheProcessor) {
  const bool unit = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const bool wide = unit && __builtin_cpu_supports("avx512f");
  EXPECT_TRUE(powf_path_available(powf_path::plain));
  EXPECT_EQ(powf_path_available(powf_path::eight), unit);
  EXPECT_EQ(powf_path_available(powf_path::sixteen), wide);
  ASSERT_TRUE(powf_many_use(powf_path::plain));
  EXPECT_EQ(powf_many_use(powf_path::sixteen), wide);
  EXPECT_EQ(powf_many_vector(), wide);
  powf_many_use(powf_path::automatic);
}

// An intensity over a few hundred rows gives the same bits on the vector
// path as with powf for every pair.
TEST(PowfManyPath, IntensityIsTheSameOnEveryPath) {
  for (int i = 1; i <= nevmax; ++i) cat.t[i] = cat.xmag[i] = 0.0f;
  for (int i = 1; i <= 400; ++i) {
    cat.t[i] = 0.013f * static_cast<float>(i * i) + 1e-4f * static_cast<float>(i % 7);
    cat.xmag[i] = 2.0f + 0.1f * static_cast<float>(i % 31);
  }
  std::vector<uint32_t> want;
  for (const path_case& pc : paths) {
    if (!powf_many_use(pc.path)) continue;  // (reported by PowfMany)
    std::vector<uint32_t> got;
    for (float tt : {0.5f, 10.0f, 333.3f, 1500.0f, 2100.0f})
      got.push_back(bits(
          intensity_trigg_etas_t(cat.t, tt, {0.0f, 0.02f, 1.1f, 0.01f, 1.5f}, cat.xmag, 2.0f)));
    if (want.empty()) want = got;
    EXPECT_EQ(got, want) << pc.name;
  }
  powf_many_use(powf_path::automatic);
  for (int i = 1; i <= 400; ++i) cat.t[i] = cat.xmag[i] = 0.0f;
}

}  // namespace
