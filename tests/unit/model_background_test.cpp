// Adaptive bandwidths and the kernel-smoothed background map.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "etas.h"
#include "model_testcat.h"
#include "test_text.h"

namespace {

using testtext::bits;

// The bandwidth growth exactly as the model defines it: grow by dpmin and
// recount every other event until np of them lie in the closed disc.
void compute_dp_literal(int np, int nlearn, int ntarget, float dpmin, float* dp) {
  const int ntot = nlearn + ntarget;
  for (int i = nlearn + 1; i <= ntot; ++i) dp[i] = dpmin;
  for (int i = nlearn + 1; i <= ntot; ++i) {
    for (;;) {
      int n1 = 0, n2 = 0;
      for (int j = 1; j <= i - 1; ++j)
        if (rpair[pair_index(i, j)] <= dp[i]) ++n1;
      for (int l = i + 1; l <= ntot; ++l)
        if (rpair[pair_index(l, i)] <= dp[i]) ++n2;
      if (n1 + n2 >= np) break;
      dp[i] = dpmin + dp[i];
    }
  }
}

// Events on a line: event i at distance x(i) km from the origin.
void line_events(const float* x, int n) {
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) rpair[pair_index(i, j)] = std::fabs(x[i] - x[j]);
}

TEST(ModelBandwidth, SmallestRepeatedSumHoldingNpNeighbours) {
  // Event 1 is a learning event at the origin; targets: 2 at 0.4 km, 3 at
  // 7.6 km (7.2 km from event 2), 4 at 10.6 km, set to exactly 3 km from
  // event 3.
  const float x[5] = {0, 0.0f, 0.4f, 7.6f, 10.6f};
  line_events(x, 4);
  rpair[pair_index(4, 3)] = 3.0f;
  float dp[nevmax + 1] = {};
  compute_dp(1, 1, 3, 1.0f, dp);
  EXPECT_EQ(dp[2], 1.0f);  // neighbour within 0.4 km
  EXPECT_EQ(dp[3], 3.0f);  // a neighbour at exactly 3 km counts
  EXPECT_EQ(dp[4], 3.0f);
  EXPECT_EQ(dp[1], 0.0f);  // learning rows get no bandwidth
  compute_dp(2, 1, 3, 1.0f, dp);
  EXPECT_EQ(dp[2], 8.0f);  // second neighbour at 7.2 km
  // A distance that is not a number never counts.
  rpair[pair_index(4, 3)] = std::numeric_limits<float>::quiet_NaN();
  compute_dp(1, 1, 3, 1.0f, dp);
  EXPECT_EQ(dp[4], 11.0f);
  for (int np : {0, -3}) {
    compute_dp(np, 1, 3, 0.5f, dp);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(dp[i], 0.5f);
  }
}

TEST(ModelBandwidth, FewerEventsThanNeighboursStops) {
  const float x[4] = {0, 0.0f, 1.0f, 2.0f};
  line_events(x, 3);
  float dp[nevmax + 1] = {};
  EXPECT_EXIT(compute_dp(3, 0, 3, 1.0f, dp), ::testing::ExitedWithCode(2), "np must not exceed");
  EXPECT_EXIT(compute_dp(1, 0, 3, 0.0f, dp), ::testing::ExitedWithCode(2), "stops growing");
}

TEST(ModelBandwidth, FastEqualsLiteralOnRealCatalogue) {
  // HORUS Mw >= 2.5, 2016-08-24 .. 2016-10-01, the first 600 events
  // learning; a step that is not a power of two makes the repeated sums
  // drift from the multiples.
  model_test::window w;
  const float tlearn = static_cast<float>(model_test::days_since(2016, 2016, 8, 24, 0, 0, 0));
  ASSERT_TRUE(model_test::load_window(DATA_DIR "/horus_central_italy_2015_m20.txt", 2016, 2.5f,
                                      tlearn, 1e9f, 1e9f, 1500, true, w));
  ASSERT_EQ(w.nlearn, 1500);
  const int nl = 600, nt = 900;
  static float fast[nevmax + 1], slow[nevmax + 1];
  for (int np : {1, 5, 40}) {
    for (float dpmin : {1.0f, 0.3f}) {
      compute_dp(np, nl, nt, dpmin, fast);
      compute_dp_literal(np, nl, nt, dpmin, slow);
      for (int i = nl + 1; i <= nl + nt; ++i)
        ASSERT_EQ(bits(fast[i]), bits(slow[i]))
            << "np " << np << " dpmin " << dpmin << " row " << i;
    }
  }
}

TEST(ModelBackground, GaussianKernelPerCell) {
  // One cell of 25 km^2, one learning and two target events at 1 and 3 km.
  const int nlearn = 1, ntarget = 2, ntot = 3;
  dcell[1] = 100.0f;  // learning event: ignored
  dcell[2] = 1.0f;
  dcell[3] = 3.0f;
  grid.areacell[1] = 25.0f;
  grid.valcell[2] = -5.0f;  // beyond ncells: untouched
  float r[nevmax + 1] = {}, dp[nevmax + 1] = {};
  r[1] = 0.9f;
  r[2] = 0.25f;
  r[3] = 0.5f;
  dp[2] = 2.0f;
  dp[3] = 1.5f;
  const float tl = 10.0f;
  compute_grid_background(r, dp, nlearn, ntarget, 1, tl);
  const float s2 = 2.0f * 2.0f, s3 = 1.5f * 1.5f;
  float sum = 0.0f;
  sum = sum + expf(-((1.0f * 1.0f) / (s2 + s2))) * (1.0f - 0.25f) / (6.2831855f * s2);
  sum = sum + expf(-((3.0f * 3.0f) / (s3 + s3))) * (1.0f - 0.5f) / (6.2831855f * s3);
  EXPECT_EQ(bits(grid.valcell[1]), bits(25.0f * (sum / tl)));
  // By hand: area / T * sum of (1 - rho) e^(-r^2 / 2 s^2) / (2 pi s^2).
  const double by_hand = 25.0 / 10.0 *
                         (0.75 * std::exp(-1.0 / 8.0) / (2 * std::numbers::pi * 4.0) +
                          0.5 * std::exp(-9.0 / 4.5) / (2 * std::numbers::pi * 2.25));
  EXPECT_NEAR(grid.valcell[1], by_hand, 1e-6 * by_hand);
  EXPECT_EQ(grid.valcell[2], -5.0f);
  // A triggered event (rho = 1) adds nothing.
  r[3] = 1.0f;
  compute_grid_background(r, dp, nlearn, ntarget, 1, tl);
  const float only2 =
      0.0f + expf(-((1.0f * 1.0f) / (s2 + s2))) * (1.0f - 0.25f) / (6.2831855f * s2);
  EXPECT_EQ(bits(grid.valcell[1]), bits(25.0f * (only2 / tl)));
  // Second cell: index (j - 1) * ntot + i.
  dcell[ntot + 2] = 1.0f;
  dcell[ntot + 3] = 3.0f;
  grid.areacell[2] = 25.0f;
  compute_grid_background(r, dp, nlearn, ntarget, 2, tl);
  EXPECT_EQ(bits(grid.valcell[2]), bits(grid.valcell[1]));
  // No target events: every cell becomes 0.
  grid.valcell[1] = grid.valcell[2] = 3.0f;
  compute_grid_background(r, dp, 3, 0, 2, tl);
  EXPECT_EQ(grid.valcell[1], 0.0f);
  EXPECT_EQ(grid.valcell[2], 0.0f);
}

}  // namespace
