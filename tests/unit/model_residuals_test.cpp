// Residual times: hand-checked values on a tiny catalogue, the compensator
// of a real aftershock sequence against a double-precision integral, and
// the end of the sequence against the expected number of events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "etas.h"
#include "model_testcat.h"
#include "residuals.h"

namespace {

void small_catalogue(int nlearn, int ntot, const float* t, const float* m, float tstart,
                     float mag0) {
  std::memset(&cat, 0, sizeof cat);
  for (int i = 1; i <= ntot; ++i) {
    cat.t[i] = t[i];
    cat.xmag[i] = m[i];
    dmag[i] = m[i] - mag0;
    dtstart[i] = i <= nlearn ? tstart - t[i] : 0.0f;
  }
  for (int i = 2; i <= ntot; ++i)
    for (int j = 1; j < i; ++j) tpair[pair_index(i, j)] = t[i] - t[j];
}

TEST(ModelResiduals, SmallCatalogueByHand) {
  // Two learning events, three target events (the last two at one time).
  const float t[6] = {0, 1.0f, 3.0f, 5.0f, 6.5f, 6.5f};
  const float m[6] = {0, 3.0f, 4.2f, 3.5f, 3.1f, 3.8f};
  const float tstart = 4.0f, mag0 = 3.0f;
  small_catalogue(2, 5, t, m, tstart, mag0);
  const etas_params e{0.2f, 0.05f, 1.15f, 0.01f, 1.3f};
  std::vector<float> tau(nevmax + 1, -7.0f);
  compute_residuals(2, 3, e, tstart, tau.data());
  EXPECT_EQ(tau[1], -7.0f);  // learning rows are not written
  EXPECT_EQ(tau[2], -7.0f);
  EXPECT_EQ(tau[6], -7.0f);  // nor rows beyond ntot

  auto integral = [&](int i, double from, double to) {  // rate of event i over (from, to)
    const double k = e.k, p = e.p, c = e.c, a = e.alpha;
    const double ek = k * std::exp(a * (m[i] - mag0));
    return ek / (p - 1) * (std::pow(from - t[i] + c, 1 - p) - std::pow(to - t[i] + c, 1 - p));
  };
  for (int j = 3; j <= 5; ++j) {
    double want = e.mu * (t[j] - tstart);
    for (int i = 1; i < j; ++i) want += integral(i, std::max<double>(tstart, t[i]), t[j]);
    EXPECT_NEAR(tau[j], want, 2e-6 * want) << j;
  }
  // An earlier event at the same time contributes exactly 0.
  const etas_params xk0{0.2f, 0.0f, 1.15f, 0.01f, 1.3f};
  compute_residuals(2, 3, xk0, tstart, tau.data());
  for (int j = 3; j <= 5; ++j) EXPECT_EQ(tau[j], (t[j] - tstart) * 0.2f) << j;
  EXPECT_EQ(tau[4], tau[5]);
}

TEST(ModelResiduals, NoLearningEventsAndNoTargetEvents) {
  const float t[4] = {0, 0.5f, 2.0f, 2.5f};
  const float m[4] = {0, 4.0f, 3.2f, 3.6f};
  small_catalogue(0, 3, t, m, 0.0f, 3.0f);
  const etas_params e{0.3f, 0.1f, 1.2f, 0.02f, 1.0f};
  std::vector<float> tau(nevmax + 1, -7.0f);
  compute_residuals(0, 3, e, 0.0f, tau.data());
  EXPECT_EQ(tau[1], 0.3f * 0.5f);
  EXPECT_GT(tau[2], 0.3f * 2.0f);
  std::vector<float> untouched(nevmax + 1, -7.0f);
  compute_residuals(3, 0, e, 3.0f, untouched.data());
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(untouched[i], -7.0f);
}

TEST(ModelResiduals, RealSequenceFollowsTheCompensatorAndEndsBelowTheExpectedNumber) {
  // Miyagi 2003 aftershocks of magnitude 2.5 or more, days since 2003;
  // learning: the first day of the sequence.
  model_test::window w;
  const float tlearn = 200.0f, tstart = 207.3f, tend = 216.0f;
  ASSERT_TRUE(model_test::load_window(DATA_DIR "/miyagi2003_aftershocks.txt", 2003, 2.5f, tlearn,
                                      tstart, tend, 1500, false, w));
  ASSERT_GT(w.nlearn, 20);
  ASSERT_GT(w.ntarget, 100);
  const int ntot = w.nlearn + w.ntarget;
  const etas_params e{2.0f, 0.03f, 1.1f, 0.01f, 1.5f};
  std::vector<float> tau(nevmax + 1, 0.0f);
  compute_residuals(w.nlearn, w.ntarget, e, tstart, tau.data());

  const double mu = e.mu, k = e.k, p = e.p, c = e.c, a = e.alpha;
  for (int j = w.nlearn + 1; j <= ntot; ++j) {
    if (j > w.nlearn + 1) {
      EXPECT_GE(tau[j], tau[j - 1]) << j;
    }
    if (j % 37 != 0 && j != ntot) continue;
    double want = mu * (cat.t[j] - tstart);
    for (int i = 1; i < j; ++i) {
      const double from = std::max<double>(tstart, cat.t[i]);
      const double ek = k * std::exp(a * (cat.xmag[i] - 2.5));
      want += ek / (p - 1) *
              (std::pow(from - cat.t[i] + c, 1 - p) - std::pow(cat.t[j] - cat.t[i] + c, 1 - p));
    }
    EXPECT_NEAR(tau[j], want, 2e-4 * want) << j;
  }
  std::vector<float> esp(nevmax + 1);
  const float expn = compute_expectedn(w.nlearn, w.ntarget, e, tend - tstart, esp.data());
  EXPECT_LE(tau[ntot], expn * (1 + 1e-5f));
}

}  // namespace
