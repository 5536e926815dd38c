// Triggering and father probabilities on catalogues small enough to check by
// hand: each value against a double-precision evaluation of the model, the
// rows and pair elements a routine must leave alone, and the rule that the
// background share and the father probabilities of a target row sum to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "etas.h"
#include "prob.h"

namespace {

constexpr float mu = 0.2f, k = 0.05f, p = 1.1f, c = 0.01f, alpha = 1.2f;
constexpr float d = 0.8f, q = 1.6f, gam = 0.7f, mag0 = 3.0f;
constexpr double pi = 3.1415927;
constexpr float sentinel = -7.0f;

// Rows 1..n at the given times, magnitudes and squared distances (r2 of the
// pair (i, j) from a function); every other slot of the catalogue cleared.
struct tiny {
  int n;
  std::vector<float> t, m;
};

void load(const tiny& e, float (*r2)(int, int) = nullptr) {
  std::memset(&cat, 0, sizeof cat);
  std::memset(backev, 0, sizeof backev);
  for (int i = 1; i <= e.n; ++i) {
    cat.t[i] = e.t[i - 1];
    cat.xmag[i] = e.m[i - 1];
  }
  for (int i = 2; i <= e.n; ++i)
    for (int j = 1; j < i; ++j) {
      tpair[pair_index(i, j)] = cat.t[i] - cat.t[j];
      r2pair[pair_index(i, j)] = r2 ? r2(i, j) : 0.0f;
    }
}

// Model terms in double precision.
double omori(int i, int j) {
  return k * std::exp(alpha * (double(cat.xmag[j]) - mag0)) /
         std::pow(double(cat.t[i]) - cat.t[j] + c, double(p));
}
double kernel(int i, int j) {
  const double d2 = double(d) * d * std::exp(2.0 * gam * (double(cat.xmag[j]) - mag0));
  return (q - 1.0) / pi * std::pow(d2, q - 1.0) *
         std::pow(double(r2pair[pair_index(i, j)]) + d2, -double(q));
}
// Triggered intensity: time-only counts rows strictly earlier and positive.
double g_tm(int i) {
  double s = 0;
  for (int j = 1; j <= nevmax; ++j)
    if (cat.t[j] > 0 && cat.t[j] < cat.t[i]) s += omori(i, j);
  return s;
}
double g_tms(int i) {
  double s = 0;
  for (int j = 1; j < i; ++j) s += omori(i, j) * kernel(i, j);
  return s;
}

void expect_close(double got, double want, const char* what, int i, int j = 0) {
  EXPECT_NEAR(got, want, 2e-6 * std::fabs(want) + 1e-30) << what << " row " << i << " j " << j;
}

// Five events, two of them learning rows; distinct positive times.
const tiny five{5, {1.0f, 2.5f, 2.75f, 4.0f, 6.5f}, {4.5f, 3.2f, 5.0f, 3.0f, 3.7f}};
float five_r2(int i, int j) { return 0.5f + 3.0f * float(i) + float(j * j); }

TEST(ProbTimeOnly, RhoAndFatherProbabilitiesFollowTheModel) {
  load(five);
  static float rho[nevmax + 1];
  std::fill(rho, rho + nevmax + 1, sentinel);
  std::vector<float> probft(40, sentinel);
  const int nlearn = 2, ntarget = 3;
  prob_etas_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, rho);
  comp_prob_father_etas_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, probft.data());
  for (int i = 1; i <= nevmax; ++i) {
    if (i <= nlearn || i > nlearn + ntarget) {
      ASSERT_EQ(rho[i], 0.0f) << i;
      continue;
    }
    const double g = g_tm(i);
    expect_close(rho[i], g / (mu + g), "rho", i);
    double sum = 1.0 - rho[i];
    for (int j = 1; j < i; ++j) {
      const float f = probft[pair_index(i, j)];
      expect_close(f, omori(i, j) / (mu + g), "probft", i, j);
      sum += f;
    }
    EXPECT_NEAR(sum, 1.0, 2e-6) << i;
  }
  // Pairs of two learning rows and the elements i(i+1)/2 are left alone.
  std::vector<bool> written(40, false);
  for (int i = nlearn + 1; i <= nlearn + ntarget; ++i)
    for (int j = 1; j < i; ++j) written[pair_index(i, j)] = true;
  for (std::size_t x = 0; x < probft.size(); ++x) {
    if (!written[x]) {
      EXPECT_EQ(probft[x], sentinel) << x;
    }
  }
}

TEST(ProbTimeOnly, TiedTimeCountsInTheFatherNumeratorOnly) {
  // Rows 2 and 3 share one time: row 3's lambda ignores row 2, yet row 2
  // gets the full numerator k c^-p e^(alpha dm) and the sum passes 1.
  load(tiny{3, {1.0f, 2.0f, 2.0f}, {4.0f, 4.5f, 3.3f}});
  static float rho[nevmax + 1];
  std::vector<float> probft(10, 0.0f);
  prob_etas_tm(2, 1, {mu, k, p, c, alpha}, mag0, rho);
  comp_prob_father_etas_tm(2, 1, {mu, k, p, c, alpha}, mag0, probft.data());
  const double lambda = mu + omori(3, 1);
  expect_close(rho[3], omori(3, 1) / lambda, "rho", 3);
  expect_close(probft[pair_index(3, 2)], omori(3, 2) / lambda, "tied", 3, 2);
  expect_close(probft[pair_index(3, 1)], omori(3, 1) / lambda, "earlier", 3, 1);
  EXPECT_GT(1.0 - rho[3] + probft[pair_index(3, 1)] + probft[pair_index(3, 2)], 1.01);
}

TEST(ProbTimeOnly, NoTargetRowsLeavesEverythingZeroOrUntouched) {
  load(five);
  static float rho[nevmax + 1];
  std::fill(rho, rho + nevmax + 1, sentinel);
  std::vector<float> probft(40, sentinel);
  prob_etas_tm(5, 0, {mu, k, p, c, alpha}, mag0, rho);
  comp_prob_father_etas_tm(5, 0, {mu, k, p, c, alpha}, mag0, probft.data());
  for (int i = 1; i <= nevmax; ++i) ASSERT_EQ(rho[i], 0.0f);
  for (float f : probft) EXPECT_EQ(f, sentinel);
}

TEST(ProbTimeOnly, ZeroTotalIntensityGivesNotANumber) {
  // mu = 0 and the first row as a target: 0/0.
  load(five);
  static float rho[nevmax + 1];
  prob_etas_tm(0, 2, {0.0f, k, p, c, alpha}, mag0, rho);
  EXPECT_TRUE(std::isnan(rho[1]));
  expect_close(rho[2], 1.0, "rho", 2);
}

TEST(ProbSpaceTime, RhoAndFatherProbabilitiesFollowTheModel) {
  load(five, five_r2);
  const int nlearn = 2, ntarget = 3;
  static float rho[nevmax + 1], backrate[nevmax + 1];
  static int cell[nevmax + 1];
  std::fill(rho, rho + nevmax + 1, sentinel);
  std::fill(backrate, backrate + nevmax + 1, 0.0f);
  std::fill(cell, cell + nevmax + 1, 0);
  for (int i = nlearn + 1; i <= 5; ++i) {
    backev[i] = 0.01f * float(i);
    backrate[i] = mu * backev[i];
    cell[i] = 1;
  }
  std::vector<float> probft(40, sentinel);
  prob_etas_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, rho);
  comp_prob_father_etas_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate, cell,
                            probft.data());
  std::vector<bool> written(40, false);
  for (int i = 1; i <= nevmax; ++i) {
    if (i <= nlearn || i > nlearn + ntarget) {
      ASSERT_EQ(rho[i], 0.0f) << i;
      continue;
    }
    const double g = g_tms(i);
    const double lambda = double(mu) * backev[i] + g;
    expect_close(rho[i], g / lambda, "rho", i);
    double sum = 1.0 - rho[i];
    for (int j = 1; j < i; ++j) {
      const float f = probft[pair_index(i, j)];
      written[pair_index(i, j)] = true;
      expect_close(f, omori(i, j) * kernel(i, j) / lambda, "probft", i, j);
      sum += f;
    }
    EXPECT_NEAR(sum, 1.0, 2e-6) << i;
  }
  for (std::size_t x = 0; x < probft.size(); ++x) {
    if (!written[x]) {
      EXPECT_EQ(probft[x], sentinel) << x;
    }
  }
  // mu is not read: the background comes in through backrate alone.
  std::vector<float> again(40, sentinel);
  comp_prob_father_etas_tms(nlearn, ntarget, {99.0f, k, p, c, alpha, d, q, gam}, mag0, backrate,
                            cell, again.data());
  EXPECT_EQ(again, probft);
}

// The father probabilities are reproducible to the bit only with the
// association of their products and quotients kept: (e^(alpha dm) a) / lambda
// in time, and r^-q b / lambda with b = (e^(alpha dm) a) cdq in space-time.
TEST(ProbBits, FatherProbabilitiesKeepTheirOrderOfOperations) {
  load(five, five_r2);
  const int nlearn = 2, ntarget = 3;
  static float backrate[nevmax + 1], esp2[nevmax + 1], cdq[nevmax + 1];
  static int cell[nevmax + 1];
  std::fill(backrate, backrate + nevmax + 1, 0.0f);
  std::fill(cell, cell + nevmax + 1, 0);
  for (int i = nlearn + 1; i <= 5; ++i) {
    backrate[i] = mu * (0.013f * float(i));
    cell[i] = 1;
  }
  std::vector<float> tm(40, 0.0f), tms(40, 0.0f);
  comp_prob_father_etas_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, tm.data());
  comp_prob_father_etas_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate, cell,
                            tms.data());
  for (int n = 1; n <= 5; ++n) esp2[n] = expf((cat.xmag[n] - mag0) * (gam + gam));
  calc_cdq(5, q, d, esp2, cdq);
  for (int i = nlearn + 1; i <= 5; ++i) {
    const float lt = intensity_etas_t(cat.t, cat.t[i], {mu, k, p, c, alpha}, cat.xmag, mag0);
    const float ls = intensity_etas_ts(i, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate);
    // Whatever the order, a row's father shares and its background share
    // add up to one.
    double sum_t = mu / double(lt), sum_s = backrate[i] / double(ls);
    for (int j = 1; j < i; ++j) {
      sum_t += tm[pair_index(i, j)];
      sum_s += tms[pair_index(i, j)];
    }
    EXPECT_NEAR(sum_t, 1.0, 1e-5) << i;
    EXPECT_NEAR(sum_s, 1.0, 1e-5) << i;
    for (int j = 1; j < i; ++j) {
      const long x = pair_index(i, j);
      const float e = expf(alpha * (cat.xmag[j] - mag0));
      const float a = k / powf(c + tpair[x], p);
      EXPECT_EQ(tm[x], (e * a) / lt) << i << " " << j;
      const float b = e * a * cdq[j];
      const float r = esp2[j] * (d * d) + r2pair[x];
      EXPECT_EQ(tms[x], powf(r, -q) * b / ls) << i << " " << j;
    }
  }
}

TEST(ProbSpaceTime, OutsideTheGridRhoIsOneAndTinyFatherRatesAreCleared) {
  // Row 3 lies outside the grid (no background); row 1 is so far away that
  // its pair rate falls below 1e-8, row 2 is near.
  load(tiny{3, {1.0f, 2.0f, 2.5f}, {3.5f, 3.2f, 3.1f}},
       [](int, int j) { return j == 1 ? 4.0e6f : 2.0f; });
  static float rho[nevmax + 1], backrate[nevmax + 1];
  static int cell[nevmax + 1];
  std::fill(backrate, backrate + nevmax + 1, 0.0f);
  std::fill(cell, cell + nevmax + 1, 0);
  std::vector<float> probft(10, sentinel);
  prob_etas_tms(2, 1, {mu, k, p, c, alpha, d, q, gam}, mag0, rho);
  comp_prob_father_etas_tms(2, 1, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate, cell,
                            probft.data());
  EXPECT_EQ(rho[3], 1.0f);
  ASSERT_LT(omori(3, 1) * kernel(3, 1), 1e-8);
  ASSERT_GT(omori(3, 1) * kernel(3, 1), 0.0);
  EXPECT_EQ(probft[pair_index(3, 1)], 0.0f);
  // The near row keeps its share, which is then nearly all of it.
  expect_close(probft[pair_index(3, 2)], omori(3, 2) * kernel(3, 2) / g_tms(3), "near", 3, 2);
  EXPECT_LE(probft[pair_index(3, 2)], 1.0f);

  // Inside the grid the same pair is kept.
  cell[3] = 1;
  comp_prob_father_etas_tms(2, 1, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate, cell,
                            probft.data());
  EXPECT_GT(probft[pair_index(3, 1)], 0.0f);
}

}  // namespace

namespace {

// The one-pass routines of parentdraw give the father probabilities of
// comp_prob_father_* and the triggering probabilities of prob_etas_*, bit
// for bit.
TEST(ProbOnePass, FatherAndTriggeringProbabilitiesOfOnePass) {
  load(five, five_r2);
  const int nlearn = 2, ntarget = 3;
  static float rho_a[nevmax + 1], rho_b[nevmax + 1], backrate[nevmax + 1];
  static int cell[nevmax + 1];
  for (int i = nlearn + 1; i <= 5; ++i) {
    backev[i] = 0.01f * float(i);
    backrate[i] = mu * backev[i];
    cell[i] = i % 2;
  }
  std::vector<float> pf_a(40, sentinel), pf_b(40, sentinel);
  prob_etas_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, rho_a);
  comp_prob_father_etas_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, pf_a.data());
  father_probs_etas_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, pf_b.data(), rho_b);
  EXPECT_EQ(pf_a, pf_b);
  EXPECT_EQ(std::memcmp(rho_a, rho_b, sizeof rho_a), 0);
  prob_etas_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, rho_a);
  comp_prob_father_etas_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate, cell,
                            pf_a.data());
  father_probs_etas_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate, cell,
                        pf_b.data(), rho_b);
  EXPECT_EQ(pf_a, pf_b);
  EXPECT_EQ(std::memcmp(rho_a, rho_b, sizeof rho_a), 0);
}

// Rows out of time order, a row at time 0 and a slot beyond the rows with a
// positive time: every slot with 0 < t < t(i) counts in the time-only
// intensity, wherever it sits.
TEST(ProbTimeOnly, EverySlotBeforeTheTargetCountsWhereverItSits) {
  struct order_case {
    tiny e;
    float beyond;  // time of slot 9, beyond the five rows
  };
  const std::vector<float> m{4.5f, 3.2f, 5.0f, 3.0f, 3.7f};
  for (const order_case& oc : {order_case{tiny{5, {0.0f, 2.5f, 1.0f, 4.0f, 6.5f}, m}, 0.0f},
                               order_case{tiny{5, {0.0f, 1.0f, 2.5f, 4.0f, 6.5f}, m}, 3.0f},
                               order_case{tiny{5, {-1.0f, 0.0f, 2.5f, 2.5f, 6.5f}, m}, 0.0f}}) {
    load(oc.e);
    cat.t[9] = oc.beyond;
    cat.xmag[9] = 4.0f;
    static float rho[nevmax + 1];
    prob_etas_tm(1, 4, {mu, k, p, c, alpha}, mag0, rho);
    for (int i = 2; i <= 5; ++i) {
      const double g = g_tm(i);
      expect_close(rho[i], g / (mu + g), "rho", i);
    }
  }
  cat.t[9] = cat.xmag[9] = 0.0f;
}

}  // namespace
