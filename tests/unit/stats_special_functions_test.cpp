// Special functions against double-precision references, and their exact
// values at the edges.
#include <gtest/gtest.h>

#include <cmath>

#include "special_functions.h"
#include "stattests.h"

namespace {

double binom(int n, int k) {
  return std::round(
      std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0)));
}

TEST(StatsSpecfun, LogGammaAndLogFactorialFollowTheSeries) {
  for (float x : {0.5f, 1.0f, 2.0f, 3.7f, 10.0f, 57.5f, 171.0f})
    EXPECT_NEAR(gammln(x), std::lgamma(static_cast<double>(x)),
                2e-6 * std::max(1.0, std::fabs(std::lgamma(static_cast<double>(x)))))
        << x;
  // ln 0! and ln 1! are the series values at 1 and 2: close to 0, not 0.
  EXPECT_EQ(factln(0), gammln(1.0f));
  EXPECT_EQ(factln(1), gammln(2.0f));
  EXPECT_NEAR(factln(0), 0.0f, 1e-6f);
  EXPECT_NEAR(factln(1), 0.0f, 1e-6f);
  // The cached value is returned on later calls; 100 is computed directly.
  EXPECT_EQ(factln(50), gammln(51.0f));
  EXPECT_EQ(factln(50), factln(50));
  EXPECT_EQ(factln(100), gammln(101.0f));
  EXPECT_NEAR(factln(100), std::lgamma(101.0), 1e-4);
}

TEST(StatsSpecfun, BinomialCoefficients) {
  EXPECT_EQ(bico(0, 0), 1.0f);
  EXPECT_EQ(bico(7, 0), 1.0f);
  EXPECT_EQ(bico(0, 1), 0.0f);
  EXPECT_EQ(bico(3, 5), 0.0f);
  // Exact integers up to n = 19; from 20 on the single-precision
  // log-factorials may miss by one (C(20, 8) = 125970 comes out 125969).
  for (int n = 1; n <= 19; ++n)
    for (int k = 0; k <= n; ++k) EXPECT_EQ(bico(n, k), binom(n, k)) << n << " " << k;
  EXPECT_NEAR(bico(20, 8), binom(20, 8), 1.0);
  // Beyond 2^23 the value is the exponential itself, unrounded.
  EXPECT_NEAR(bico(40, 20) / binom(40, 20), 1.0, 1e-4);
  EXPECT_TRUE(std::isinf(bico(200, 100)));  // beyond the single-precision range
}

TEST(StatsSpecfun, ErrorFunctionAndNormalDistribution) {
  for (float x : {-3.0f, -1.5f, -0.3f, 0.0f, 0.2f, 1.0f, 2.5f, 4.0f}) {
    EXPECT_NEAR(erfcc(x), std::erfc(static_cast<double>(x)),
                1e-6 * std::erfc(static_cast<double>(x)) + 1e-7)
        << x;
    EXPECT_NEAR(gaussp(x), 0.5 * std::erfc(-x / std::sqrt(2.0)),
                2e-7 + 1e-6 * 0.5 * std::erfc(-x / std::sqrt(2.0)))
        << x;
  }
  EXPECT_NEAR(gaussp(0.0f), 0.5f, 1e-7f);
  EXPECT_EQ(gaussp(0.0f), 0.5f * erfcc(0.0f));
  EXPECT_EQ(cdfexp(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(cdfexp(1.0f), 1.0f - std::exp(-1.0f));
}

// Q(lambda) = 2 sum (-1)^(j-1) exp(-2 j^2 lambda^2), in double.
double qks(double lam) {
  double s = 0;
  for (int j = 1; j <= 200; ++j) s += (j % 2 ? 2.0 : -2.0) * std::exp(-2.0 * j * j * lam * lam);
  return s;
}

TEST(StatsSpecfun, KolmogorovSmirnovSignificance) {
  for (float lam : {0.3f, 0.5f, 0.8f, 1.0f, 1.36f, 2.0f, 3.0f})
    EXPECT_NEAR(probks(lam), qks(lam), 2e-6) << lam;
  // At 0 the partial sums alternate between 2 and 0 and never settle;
  // a NaN never settles either; a large lambda underflows to 0.
  EXPECT_EQ(probks(0.0f), 1.0f);
  EXPECT_EQ(probks(NAN), 1.0f);
  EXPECT_EQ(probks(10.0f), 0.0f);
}

}  // namespace
