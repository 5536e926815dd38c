// Conditional intensities, kernel normalisation and expected number of
// events on catalogues small enough to check by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "etas.h"
#include "model_tables.h"
#include "test_text.h"

namespace {

using testtables::clear_tables;
using testtext::bits;

// Three events: times 1, 2, 3 (days), magnitudes 3.0, 4.0, 3.5, mag0 = 3,
// at squared distances r2(2,1) = 4, r2(3,1) = 9, r2(3,2) = 1 km^2.
void three_events() {
  clear_tables();
  const float t[4] = {0, 1.0f, 2.0f, 3.0f};
  const float m[4] = {0, 3.0f, 4.0f, 3.5f};
  for (int i = 1; i <= 3; ++i) {
    cat.t[i] = t[i];
    cat.xmag[i] = m[i];
    dmag[i] = m[i] - 3.0f;
  }
  tpair[pair_index(2, 1)] = 1.0f;
  tpair[pair_index(3, 1)] = 2.0f;
  tpair[pair_index(3, 2)] = 1.0f;
  r2pair[pair_index(2, 1)] = 4.0f;
  r2pair[pair_index(3, 1)] = 9.0f;
  r2pair[pair_index(3, 2)] = 1.0f;
}

constexpr float k = 0.3f, p = 1.2f, c = 0.05f, alpha = 1.4f, d = 0.8f, q = 1.6f, gam = 0.7f;
constexpr float mag0 = 3.0f;
constexpr float pi = 3.1415927f;
// The same set as a record, without and with a background rate.
constexpr etas_params e0{0.0f, k, p, c, alpha, d, q, gam};
constexpr etas_params with_mu(float mu) { return {mu, k, p, c, alpha, d, q, gam}; }

// The float expressions below repeat the model's operations in its order:
// the results files depend on those bits.  The double-precision terms
// written from the model's formulas check the formulas themselves.
// Omori term k e^(alpha dm) (dt + c)^(-p) and the normalised spatial kernel
// (q - 1)/pi D^(2(q - 1)) (r^2 + D^2)^(-q), D^2 = d^2 e^(2 gamma dm).
double omori_d(double kk, double pp, double cc, double aa, double dt, double dm) {
  return kk * std::exp(aa * dm) * std::pow(dt + cc, -pp);
}
double kernel_d(double dd, double qq, double gg, double r2, double dm) {
  const double d2 = dd * dd * std::exp(2 * gg * dm);
  return (qq - 1) / std::numbers::pi * std::pow(d2, qq - 1) * std::pow(r2 + d2, -qq);
}
// Relative tolerance of a float result against its double-precision value.
constexpr double rel = 1e-5;

TEST(ModelIntensity, TimeOnlyCountsOnlyEarlierPositiveSlots) {
  three_events();
  // A slot with a negative time and a large magnitude never counts.
  cat.t[50] = -1.0f;
  cat.xmag[50] = 9.0f;
  const float e1 = (k / powf(2.5f - 1.0f + c, p)) * expf((3.0f - mag0) * alpha);
  const float e2 = (k / powf(2.5f - 2.0f + c, p)) * expf((4.0f - mag0) * alpha);
  float want = 0.0f;
  want += e1;
  want += e2;
  EXPECT_EQ(bits(intensity_trigg_etas_t(cat.t, 2.5f, e0, cat.xmag, mag0)), bits(want));
  const double ref = omori_d(k, p, c, alpha, 1.5, 0.0) + omori_d(k, p, c, alpha, 0.5, 1.0);
  EXPECT_NEAR(want, ref, rel * ref);
  EXPECT_EQ(bits(intensity_etas_t(cat.t, 2.5f, with_mu(0.2f), cat.xmag, mag0)), bits(0.2f + want));
  // The event at tt itself is left out; nothing precedes the first event.
  const float only1 = (k / powf(2.0f - 1.0f + c, p)) * expf(0.0f * alpha);
  EXPECT_EQ(bits(intensity_trigg_etas_t(cat.t, 2.0f, e0, cat.xmag, mag0)), bits(only1));
  EXPECT_EQ(intensity_trigg_etas_t(cat.t, 1.0f, e0, cat.xmag, mag0), 0.0f);
  EXPECT_EQ(intensity_etas_t(cat.t, 0.5f, with_mu(0.2f), cat.xmag, mag0), 0.2f);
}

TEST(ModelIntensity, SpaceTimeAtAnEvent) {
  three_events();
  auto term = [](float tp, float r2, float m) {
    const float esp2 = expf((m - mag0) * (gam + gam));
    const float cdq = powf(esp2 * (d * d), q - 1.0f) * ((q - 1.0f) / pi);
    return ((k / powf(tp + c, p)) * expf((m - mag0) * alpha) * cdq) * powf(r2 + esp2 * (d * d), -q);
  };
  // Event 3: event 2 first (packed index 4), then event 1 (index 5).
  float want = 0.0f;
  want += term(1.0f, 1.0f, 4.0f);
  want += term(2.0f, 9.0f, 3.0f);
  EXPECT_EQ(bits(intensity_trigg_etas_ts(3, e0, mag0)), bits(want));
  const double ref = omori_d(k, p, c, alpha, 1.0, 1.0) * kernel_d(d, q, gam, 1.0, 1.0) +
                     omori_d(k, p, c, alpha, 2.0, 0.0) * kernel_d(d, q, gam, 9.0, 0.0);
  EXPECT_NEAR(want, ref, rel * ref);
  float backrate[nevmax + 1] = {};
  backrate[3] = 0.01f;
  EXPECT_EQ(bits(intensity_etas_ts(3, e0, mag0, backrate)), bits(0.01f + want));
  EXPECT_EQ(intensity_trigg_etas_ts(1, e0, mag0), 0.0f);
  // An earlier event at the same time counts with c^(-p).
  tpair[pair_index(2, 1)] = 0.0f;
  EXPECT_EQ(bits(intensity_trigg_etas_ts(2, e0, mag0)), bits(0.0f + term(0.0f, 4.0f, 3.0f)));
}

TEST(ModelIntensity, KernelNormalisationIntegratesToOne) {
  // The integral over the plane of cdq (r^2 + D^2)^(-q) is
  // cdq * pi * D^(2(1-q)) / (q - 1).
  for (float qq : {1.001f, 1.2f, 1.5f, 2.5f}) {
    float esp2[3] = {0, 1.0f, 7.5f};
    float cdq[3] = {};
    calc_cdq(2, qq, 1.7f, esp2, cdq);
    for (int i = 1; i <= 2; ++i) {
      const double d2 = double(esp2[i]) * 1.7 * 1.7;
      const double integral =
          double(cdq[i]) * std::numbers::pi * std::pow(d2, 1.0 - qq) / (qq - 1.0);
      EXPECT_NEAR(integral, 1.0, 2e-5) << "q " << qq << " event " << i;
    }
  }
}

TEST(ModelIntensity, BatchedSpaceTimeColumns) {
  three_events();
  backev[1] = 0.002f;
  backev[2] = 0.003f;
  backev[3] = 0.004f;
  const float mu[3] = {0, 0.5f, 0.9f}, kk[3] = {0, 0.3f, 0.1f}, pp[3] = {0, 1.2f, 1.05f};
  const float cc[3] = {0, 0.05f, 0.01f}, aa[3] = {0, 1.4f, 2.0f}, dd[3] = {0, 0.8f, 2.0f};
  const float qq[3] = {0, 1.6f, 1.3f}, gg[3] = {0, 0.7f, 0.2f};
  const etas_params sets[3] = {{},
                               {mu[1], kk[1], pp[1], cc[1], aa[1], dd[1], qq[1], gg[1]},
                               {mu[2], kk[2], pp[2], cc[2], aa[2], dd[2], qq[2], gg[2]}};
  static float xlam[2 * nevmax + 1];
  xlam[1] = xlam[nevmax + 1] = -7.0f;  // row 1 is outside j1..j2 and stays
  intensity_etas_ts_matrix(sets, 2, 3, 2, backev, xlam);
  for (int s = 1; s <= 2; ++s) {
    auto term = [&](float tp, float r2, float dm) {
      const float esp2 = expf(dm * (gg[s] + gg[s]));
      const float d2 = esp2 * (dd[s] * dd[s]);
      const float cdq = powf(d2, qq[s] - 1.0f) * ((qq[s] - 1.0f) / pi);
      const float esp = expf(dm * aa[s]);
      return ((esp * powf(tp + cc[s], -pp[s])) * cdq) * powf(r2 + d2, -qq[s]);
    };
    const float sum2 = 0.0f + term(1.0f, 4.0f, 0.0f);
    float sum3 = 0.0f;
    sum3 += term(1.0f, 1.0f, 1.0f);
    sum3 += term(2.0f, 9.0f, 0.0f);
    const float* col = xlam + (s - 1) * nevmax;
    EXPECT_EQ(bits(col[2]), bits(kk[s] * sum2 + backev[2] * mu[s])) << "vector " << s;
    EXPECT_EQ(bits(col[3]), bits(kk[s] * sum3 + backev[3] * mu[s])) << "vector " << s;
    const double ref2 =
        omori_d(kk[s], pp[s], cc[s], aa[s], 1.0, 0.0) * kernel_d(dd[s], qq[s], gg[s], 4.0, 0.0) +
        double(backev[2]) * mu[s];
    const double ref3 =
        omori_d(kk[s], pp[s], cc[s], aa[s], 1.0, 1.0) * kernel_d(dd[s], qq[s], gg[s], 1.0, 1.0) +
        omori_d(kk[s], pp[s], cc[s], aa[s], 2.0, 0.0) * kernel_d(dd[s], qq[s], gg[s], 9.0, 0.0) +
        double(backev[3]) * mu[s];
    EXPECT_NEAR(col[2], ref2, rel * ref2) << "vector " << s;
    EXPECT_NEAR(col[3], ref3, rel * ref3) << "vector " << s;
    EXPECT_EQ(col[1], -7.0f);
  }
  // j1 = j2 = 1: the background alone.
  intensity_etas_ts_matrix(sets, 1, 1, 2, backev, xlam);
  EXPECT_EQ(bits(xlam[1]), bits(0.002f * 0.5f));
  EXPECT_EQ(bits(xlam[nevmax + 1]), bits(0.002f * 0.9f));
}

TEST(ModelIntensity, BatchedTimeOnlyColumns) {
  three_events();
  const float mu[3] = {0, 0.5f, 0.9f}, kk[3] = {0, 0.3f, 0.1f}, pp[3] = {0, 1.2f, 1.05f};
  const float cc[3] = {0, 0.05f, 0.01f}, aa[3] = {0, 1.4f, 2.0f};
  const etas_params sets[3] = {
      {}, {mu[1], kk[1], pp[1], cc[1], aa[1]}, {mu[2], kk[2], pp[2], cc[2], aa[2]}};
  static float xlam[2 * nevmax + 1];
  intensity_etas_t_matrix(sets, 1, 3, 2, xlam);
  for (int s = 1; s <= 2; ++s) {
    const float* col = xlam + (s - 1) * nevmax;
    float sum3 = 0.0f;
    sum3 += expf(1.0f * aa[s]) * powf(1.0f + cc[s], -pp[s]);
    sum3 += expf(0.0f * aa[s]) * powf(2.0f + cc[s], -pp[s]);
    EXPECT_EQ(bits(col[1]), bits(0.0f * kk[s] + mu[s]));
    EXPECT_EQ(bits(col[3]), bits(sum3 * kk[s] + mu[s]));
    const double ref3 = omori_d(kk[s], pp[s], cc[s], aa[s], 1.0, 1.0) +
                        omori_d(kk[s], pp[s], cc[s], aa[s], 2.0, 0.0) + mu[s];
    EXPECT_NEAR(col[3], ref3, rel * ref3) << "vector " << s;
  }
}

TEST(ModelIntensity, ExpectedNumber) {
  three_events();
  // Event 1 learns, events 2 and 3 are targets; tstart = 1.5, tend = 4.
  const float tstart = 1.5f, tend = 4.0f;
  for (int i = 1; i <= 3; ++i) dtend[i] = tend - cat.t[i];
  dtstart[1] = tstart - cat.t[1];
  const etas_params e{0.2f, k, p, c, alpha};
  float esp[nevmax + 1];
  float want = 0.0f;
  want += (expf(0.0f * alpha) / (p - 1.0f)) * (powf(0.5f + c, 1.0f - p) - powf(3.0f + c, 1.0f - p));
  want += (expf(1.0f * alpha) / (p - 1.0f)) * (powf(c, 1.0f - p) - powf(2.0f + c, 1.0f - p));
  want += (expf(0.5f * alpha) / (p - 1.0f)) * (powf(c, 1.0f - p) - powf(1.0f + c, 1.0f - p));
  const float tlength = tend - tstart;
  EXPECT_EQ(bits(compute_expectedn(1, 2, e, tlength, esp)), bits(want * k + tlength * 0.2f));
  EXPECT_EQ(bits(esp[2]), bits(expf(1.0f * alpha)));
  // The integral of the intensity over (tstart, tend] by the midpoint rule
  // in u = ln(t - ti + c), where the Omori term is smooth.
  auto omori_integral = [](double from, double to, double ti, double dm) {
    const double u0 = std::log(from - ti + c), u1 = std::log(to - ti + c);
    const int n = 4000;
    double sum = 0;
    for (int l = 0; l < n; ++l) {
      const double u = u0 + (l + 0.5) * (u1 - u0) / n;
      sum += std::exp(u) * omori_d(k, p, c, alpha, std::exp(u) - c, dm);
    }
    return sum * (u1 - u0) / n;
  };
  const double integral = 0.2 * (tend - tstart) + omori_integral(tstart, tend, 1.0, 0.0) +
                          omori_integral(2.0, tend, 2.0, 1.0) + omori_integral(3.0, tend, 3.0, 0.5);
  EXPECT_NEAR(compute_expectedn(1, 2, e, tlength, esp), integral, rel * integral);
  // No events, or no triggering: the background alone.
  EXPECT_EQ(compute_expectedn(0, 0, e, tlength, esp), tlength * 0.2f);
  const etas_params nok{0.2f, 0.0f, p, c, alpha};
  EXPECT_EQ(compute_expectedn(1, 2, nok, tlength, esp), tlength * 0.2f);
}

}  // namespace
