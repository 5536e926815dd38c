// Expected direct offspring of events in a forecast window, checked against
// the integral of the Omori rate done numerically in double precision.
#include <gtest/gtest.h>

#include <cmath>

#include "etas.h"

namespace {

// k e^(alpha (m - mag0)) times the integral of (s - t + c)^-p over
// (t0, tend], by the midpoint rule in double precision.
double numeric_offspring(double t, double m, double t0, double tend) {
  const int steps = 200000;
  const double h = (tend - t0) / steps;
  double s = 0;
  for (int i = 0; i < steps; ++i) s += std::pow(t0 + (i + 0.5) * h - t + par.c, -par.p);
  return par.k * std::exp(par.alpha * (m - par.mag0)) * s * h;
}

TEST(OmoriWindow, MatchesTheIntegralOfTheRate) {
  par.k = 0.02f;
  par.p = 1.1f;
  par.c = 0.01f;
  par.alpha = 1.2f;
  par.mag0 = 3.0f;
  // Two learning events before the window (10, 20] and two inside it.
  const float t[] = {0, 2.5f, 9.9f, 12.0f, 19.5f};
  const float m[] = {0, 6.2f, 3.0f, 4.1f, 5.0f};
  for (int i = 1; i <= 4; ++i) {
    cat.t[i] = t[i];
    cat.xmag[i] = m[i];
  }
  float out[5] = {};
  omori_window_offspring(1, 2, 10.0f, 20.0f, false, out);
  omori_window_offspring(3, 4, 10.0f, 20.0f, true, out);
  for (int i = 1; i <= 4; ++i) {
    const double t0 = i <= 2 ? 10.0 : t[i];
    const double want = numeric_offspring(t[i], m[i], t0, 20.0);
    EXPECT_NEAR(out[i], want, 1e-4 * want) << "row " << i;
  }
}

}  // namespace
