// The runs test and the one-sample Kolmogorov-Smirnov test against
// independent double-precision computations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "sorting.h"
#include "special_functions.h"
#include "stattests.h"

namespace {

double lbinom(int n, int k) {
  return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}
double cbinom(int n, int k) { return k < 0 || k > n ? 0.0 : std::exp(lbinom(n, k)); }

// Exact P(R <= r) for a random arrangement of n1 negatives and n2 positives.
double runs_cdf(int n1, int n2, int r) {
  double s = 0;
  for (int x = 2; x <= r; ++x) {
    if (x % 2 == 0) {
      const int k = x / 2;
      s += 2 * cbinom(n1 - 1, k - 1) * cbinom(n2 - 1, k - 1);
    } else {
      const int k = (x - 1) / 2;
      s += cbinom(n1 - 1, k) * cbinom(n2 - 1, k - 1) + cbinom(n1 - 1, k - 1) * cbinom(n2 - 1, k);
    }
  }
  return s / cbinom(n1 + n2, n1);
}

struct signs_of {
  int nneg = 0, npos = 0, r = 1;
};
signs_of count(const std::vector<float>& x) {
  double mean = 0;
  for (float v : x) mean += v;
  mean /= x.size();
  signs_of s;
  for (size_t i = 0; i < x.size(); ++i) {
    (x[i] < mean ? s.nneg : s.npos)++;
    if (i > 0 && (x[i] < mean) != (x[i - 1] < mean)) ++s.r;
  }
  return s;
}

float runs_of(std::vector<float> x) {
  x.insert(x.begin(), 0.0f);
  float prob = -1, dummy = 0;
  runs(x.data(), static_cast<int>(x.size()) - 1, prob, dummy);
  return prob;
}

TEST(StatsRuns, EmptySeriesHasNoProbability) { EXPECT_EQ(runs_of({}), 0.0f); }

TEST(StatsRuns, AlternatingSignsReachTheTopOfTheExactTail) {
  // 10 below the mean, 11 above, alternating: 21 runs, the most possible.
  std::vector<float> x;
  for (int i = 0; i < 21; ++i) x.push_back(i % 2 ? 0.0f : 2.0f);
  EXPECT_NEAR(runs_of(x), 1.0f, 2e-6f);
}

TEST(StatsRuns, ExactTailAgreesWithDoublePrecision) {
  std::mt19937 gen(3);
  std::exponential_distribution<float> ex(1.0f);
  for (int n : {5, 12, 30, 38}) {
    for (int rep = 0; rep < 5; ++rep) {
      std::vector<float> x(n);
      for (float& v : x) v = ex(gen);
      const signs_of s = count(x);
      if (std::min(s.nneg, s.npos) > 19) continue;
      EXPECT_NEAR(runs_of(x), runs_cdf(s.nneg, s.npos, s.r), 2e-5) << n << " " << rep;
    }
  }
  // Clustered signs: two long runs give a tiny probability.
  std::vector<float> x(30, 0.0f);
  std::fill(x.begin() + 15, x.end(), 1.0f);
  EXPECT_NEAR(runs_of(x), runs_cdf(15, 15, 2), 1e-12);
}

TEST(StatsRuns, NormalApproximationAgreesWithDoublePrecisionForLongSeries) {
  // Up to 12000 values: both counts far above 19, and products of the
  // counts far beyond the range of 4-byte integers.
  std::mt19937 gen(5);
  std::exponential_distribution<float> ex(1.0f);
  for (int n : {60, 500, 12000}) {
    std::vector<float> x(n);
    for (float& v : x) v = ex(gen);
    const signs_of s = count(x);
    ASSERT_GE(std::min(s.nneg, s.npos), 20);
    const double a = s.nneg, b = s.npos, m = a + b;
    const double mu = 1 + 2 * a * b / m;
    const double var = 2 * a * b * (2 * a * b - a - b) / (m * m * (m - 1));
    const double z = (s.r - mu) / std::sqrt(var);
    const double want = 0.5 * std::erfc(-z / std::sqrt(2.0));
    EXPECT_NEAR(runs_of(x), want, 1e-5) << n;
    EXPECT_GT(runs_of(x), 0.0f);
  }
}

TEST(StatsKsone, EmptySampleAndExponentialSampleAgainstDoublePrecision) {
  {
    float x[1] = {0};
    float dks = -1, prob = -1;
    ksone(x, 0, cdfexp, dks, prob);
    EXPECT_EQ(dks, 0.0f);
    EXPECT_EQ(prob, 1.0f);
  }
  std::mt19937 gen(9);
  std::exponential_distribution<float> ex(1.0f);
  for (int n : {1, 10, 200}) {
    for (float scale : {1.0f, 1.5f}) {
      std::vector<float> x(n + 1);
      for (int i = 1; i <= n; ++i) x[i] = ex(gen) * scale;
      std::vector<double> ref(x.begin() + 1, x.end());
      std::sort(ref.begin(), ref.end());
      double d = 0;
      for (int j = 0; j < n; ++j) {
        const double f = 1 - std::exp(-ref[j]);
        d = std::max({d, std::fabs(static_cast<double>(j) / n - f), std::fabs((j + 1.0) / n - f)});
      }
      const double s = std::sqrt(static_cast<double>(n)), lam = d * (s + 0.12 + 0.11 / s);
      double q = 0;
      for (int j = 1; j <= 200; ++j) q += (j % 2 ? 2.0 : -2.0) * std::exp(-2.0 * j * j * lam * lam);
      float dks = 0, prob = 0;
      ksone(x.data(), n, cdfexp, dks, prob);
      EXPECT_TRUE(std::is_sorted(x.begin() + 1, x.end()));
      EXPECT_NEAR(dks, d, 1e-6) << n;
      // The single-precision series stops at a relative term of 1e-3 of the
      // previous one, so a few 1e-4 are within its reach.
      if (lam > 0.3) {
        EXPECT_NEAR(prob, q, 5e-4) << n << " " << scale;
      }
    }
  }
}

}  // namespace
