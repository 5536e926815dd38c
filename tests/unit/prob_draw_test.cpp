// Random father draws: one uniform number per target row in row order, the
// walk over the background share and then the earlier rows nearest first,
// and the frequencies of the draws against their probabilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "alias.h"
#include "prob.h"
#include "rnd.h"
#include "shared.h"

namespace {

constexpr float mu = 0.2f, k = 0.05f, p = 1.1f, c = 0.01f, alpha = 1.2f;
constexpr float d = 0.8f, q = 1.6f, gam = 0.7f, mag0 = 3.0f;

float rho_[nevmax + 1];
int father_[nevmax + 1];
std::vector<float> probft(200, 0.0f);

// Rows 1..n at the given times and magnitudes, r2 = 1 + i + j km^2.
void load(const std::vector<float>& t, const std::vector<float>& m) {
  std::memset(&cat, 0, sizeof cat);
  std::memset(backev, 0, sizeof backev);
  const int n = static_cast<int>(t.size());
  for (int i = 1; i <= n; ++i) {
    cat.t[i] = t[i - 1];
    cat.xmag[i] = m[i - 1];
  }
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) {
      tpair[pair_index(i, j)] = cat.t[i] - cat.t[j];
      r2pair[pair_index(i, j)] = 1.0f + float(i + j);
    }
}

const std::vector<float> times{1.0f, 1.5f, 2.0f, 2.2f, 3.0f, 3.1f, 4.0f};
const std::vector<float> mags{5.0f, 3.4f, 4.1f, 3.0f, 3.6f, 3.2f, 3.9f};

std::vector<float> uniforms(int n) {
  std::vector<float> u(n + 1);
  for (int i = 1; i <= n; ++i) u[i] = ranf();
  return u;
}

// The walk of the draw, written out: background share first, then rows
// i-1, i-2, ..., ending at row 1 when the sum never reaches u.
int walk(int i, float u) {
  int j = i;
  float s = 1.0f - rho_[i];
  while (u > s && j > 1) {
    --j;
    s += probft[pair_index(i, j)];
  }
  return j < i ? j : 0;
}

TEST(ProbDraw, OneDrawPerTargetRowInRowOrderWalkingNearestFirst) {
  load(times, mags);
  const int nlearn = 2, ntarget = 5;
  comp_prob_father_etas_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, probft.data());
  setall(12345, 67890);
  const std::vector<float> u = uniforms(ntarget + 1);
  setall(12345, 67890);
  std::fill(father_, father_ + nevmax + 1, -1);
  parentdraw_tm(nlearn, ntarget, {mu, k, p, c, alpha}, mag0, probft.data(), father_, rho_);
  // Exactly ntarget numbers were drawn.
  EXPECT_EQ(ranf(), u[ntarget + 1]);
  for (int i = 1; i <= nevmax; ++i) {
    if (i <= nlearn || i > nlearn + ntarget) {
      ASSERT_EQ(father_[i], 0) << i;
      ASSERT_EQ(rho_[i], 0.0f) << i;
    } else {
      EXPECT_EQ(father_[i], walk(i, u[i - nlearn])) << i;
    }
  }
}

TEST(ProbDraw, NoTargetRowDrawsNothing) {
  load(times, mags);
  setall(11, 22);
  const float first = ranf();
  setall(11, 22);
  std::fill(father_, father_ + nevmax + 1, -1);
  parentdraw_tms(7, 0, {mu, k, p, c, alpha, d, q, gam}, mag0, probft.data(), father_, rho_);
  EXPECT_EQ(ranf(), first);
  for (int i = 1; i <= nevmax; ++i) ASSERT_EQ(father_[i], 0);
}

TEST(ProbDraw, UndefinedRhoIsBackgroundAndStillConsumesItsDraw) {
  // mu = 0 with the first row as a target: rho(1) = 0/0.
  load(times, mags);
  comp_prob_father_etas_tm(0, 3, {0.0f, k, p, c, alpha}, mag0, probft.data());
  setall(5, 6);
  const std::vector<float> u = uniforms(3);
  setall(5, 6);
  parentdraw_tm(0, 3, {0.0f, k, p, c, alpha}, mag0, probft.data(), father_, rho_);
  ASSERT_TRUE(std::isnan(rho_[1]));
  EXPECT_EQ(father_[1], 0);
  // With mu = 0 row 2 is certainly triggered, by row 1.
  EXPECT_EQ(father_[2], 1);
  EXPECT_EQ(father_[3], walk(3, u[3]));
}

TEST(ProbDraw, WalksPastTheLastProbabilityEndAtRowOne) {
  load(times, mags);
  comp_prob_father_etas_tm(2, 5, {mu, k, p, c, alpha}, mag0, probft.data());
  std::vector<float> kept = probft;
  std::fill(probft.begin(), probft.end(), 0.0f);
  setall(3, 4);
  for (int n = 0; n < 200; ++n) {
    parentdraw_tm(2, 5, {mu, k, p, c, alpha}, mag0, probft.data(), father_, rho_);
    for (int i = 3; i <= 7; ++i) ASSERT_TRUE(father_[i] == 0 || father_[i] == 1) << i;
  }
  probft = kept;
}

// Space-time model, 40000 draws: the background and every father appear with
// their probabilities; two calls give the same rho and, as a rule, other
// fathers.
TEST(ProbDraw, FrequenciesFollowTheProbabilities) {
  load(times, mags);
  const int nlearn = 3, ntarget = 4, ntot = 7;
  static float backrate[nevmax + 1];
  static int cell[nevmax + 1];
  for (int i = nlearn + 1; i <= ntot; ++i) {
    backev[i] = 0.05f;
    backrate[i] = mu * backev[i];
    cell[i] = 1;
  }
  comp_prob_father_etas_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, backrate, cell,
                            probft.data());
  setall(777, 888);
  const int ndraw = 40000;
  std::map<std::pair<int, int>, int> count;
  std::vector<float> rho_first;
  std::vector<int> fathers_first;
  bool differ = false;
  for (int n = 0; n < ndraw; ++n) {
    parentdraw_tms(nlearn, ntarget, {mu, k, p, c, alpha, d, q, gam}, mag0, probft.data(), father_,
                   rho_);
    std::vector<int> f(father_ + nlearn + 1, father_ + ntot + 1);
    if (n == 0) {
      rho_first.assign(rho_ + 1, rho_ + ntot + 1);
      fathers_first = f;
    } else {
      ASSERT_TRUE(std::equal(rho_first.begin(), rho_first.end(), rho_ + 1));
      differ = differ || f != fathers_first;
    }
    for (int i = nlearn + 1; i <= ntot; ++i) ++count[{i, father_[i]}];
  }
  EXPECT_TRUE(differ);
  for (int i = nlearn + 1; i <= ntot; ++i) {
    for (int j = 0; j < i; ++j) {
      const double pr = j == 0 ? 1.0 - rho_first[i - 1] : probft[pair_index(i, j)];
      const double sd = std::sqrt(pr * (1 - pr) / ndraw);
      EXPECT_NEAR(double(count[{i, j}]) / ndraw, pr, 5 * sd + 1e-4) << "row " << i << " j " << j;
    }
  }
}

}  // namespace
