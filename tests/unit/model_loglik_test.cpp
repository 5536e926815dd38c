// Log-likelihoods of one vector and of batches: hand-checked values, the
// Poisson window, the batch packing, and agreement with an independent
// double-precision evaluation on a real catalogue window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "etas.h"
#include "model_tables.h"
#include "model_testcat.h"
#include "test_text.h"

namespace {

using testtables::clear_tables;
using testtext::bits;

// n events one day apart, times 1..n, all of magnitude mag0; the first
// nlearn are learning events; tstart = nlearn + 0.5, tend = n + 1.
void regular_catalogue(int n, int nlearn) {
  clear_tables();
  const float tstart = nlearn + 0.5f, tend = n + 1.0f;
  for (int i = 1; i <= n; ++i) {
    cat.t[i] = static_cast<float>(i);
    dtend[i] = tend - cat.t[i];
    dtstart[i] = i <= nlearn ? tstart - cat.t[i] : 0.0f;
    backev[i] = i > nlearn ? 0.001f : 0.0f;
  }
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) {
      tpair[pair_index(i, j)] = cat.t[i] - cat.t[j];
      r2pair[pair_index(i, j)] = static_cast<float>((i - j) * (i - j));
    }
}

TEST(ModelLoglik, TimeOnlyByHand) {
  // One learning event at t = 1 (dmag 0.5), targets at 2 (dmag 0) and 3
  // (dmag 1.2); tstart = 1.5, tend = 4.
  clear_tables();
  const float t[4] = {0, 1.0f, 2.0f, 3.0f}, dm[4] = {0, 0.5f, 0.0f, 1.2f};
  for (int i = 1; i <= 3; ++i) {
    cat.t[i] = t[i];
    dmag[i] = dm[i];
    dtend[i] = 4.0f - t[i];
  }
  dtstart[1] = 0.5f;
  tpair[pair_index(2, 1)] = 1.0f;
  tpair[pair_index(3, 1)] = 2.0f;
  tpair[pair_index(3, 2)] = 1.0f;
  const float mu = 0.2f, k = 0.3f, p = 1.1f, c = 0.02f, alpha = 1.5f;
  const etas_params e{mu, k, p, c, alpha};
  float esp[nevmax + 1];
  const float expn_want = compute_expectedn(1, 2, e, 2.5f, esp);
  const float e1 = expf(0.5f * alpha), e2 = expf(0.0f * alpha);
  const float s2 = 0.0f + powf(1.0f + c, -p) * e1;
  float s3 = 0.0f;
  s3 += powf(1.0f + c, -p) * e2;  // event 2 first
  s3 += powf(2.0f + c, -p) * e1;
  float s = 0.0f;
  s += logf(s2 * k + mu);
  s += logf(s3 * k + mu);
  float expn, loglik;
  fitscore_tm(0, 1, 2, e, 2.5f, expn, loglik);
  EXPECT_EQ(bits(expn), bits(expn_want));
  EXPECT_EQ(bits(loglik), bits(s - expn_want));
  // The float sums above pin the order of the terms; the same
  // log-likelihood in double precision from the formula checks the terms:
  // sum of ln(mu + k sum e^(alpha dm) (t - ti + c)^(-p)) minus mu (tend -
  // tstart) + k sum e^(alpha dm) ((from - ti + c)^(1-p) - (tend - ti + c)^(1-p)) / (p - 1).
  {
    const double m = mu, kk = k, pp = p, cc = c, a = alpha;
    auto g = [&](double dt, double dm) { return std::exp(a * dm) * std::pow(dt + cc, -pp); };
    auto w = [&](double from, double to, double dm) {
      return std::exp(a * dm) * (std::pow(from + cc, 1 - pp) - std::pow(to + cc, 1 - pp)) /
             (pp - 1);
    };
    const double sum_log =
        std::log(m + kk * g(1.0, 0.5)) + std::log(m + kk * (g(1.0, 0.0) + g(2.0, 0.5)));
    const double integral = m * 2.5 + kk * (w(0.5, 3.0, 0.5) + w(0.0, 2.0, 0.0) + w(0.0, 1.0, 1.2));
    EXPECT_NEAR(expn, integral, 1e-5 * integral);
    EXPECT_NEAR(loglik, sum_log - integral, 1e-5 * std::fabs(sum_log - integral));
  }

  // Without learning events the first target event has the background alone.
  dtstart[1] = 0.0f;
  const float expn0 = compute_expectedn(0, 3, e, 2.5f, esp);
  float s0 = 0.0f;
  s0 += logf(0.0f * k + mu);
  s0 += logf(s2 * k + mu);
  s0 += logf(s3 * k + mu);
  fitscore_tm(0, 0, 3, e, 2.5f, expn, loglik);
  EXPECT_EQ(bits(loglik), bits(s0 - expn0));
}

TEST(ModelLoglik, SpaceTimeSkipsEventsWithoutIntensity) {
  // Three target events, no learning: event 1 lies outside the grid
  // (backev 0) and has nothing before it, so it adds nothing.
  regular_catalogue(3, 0);
  backev[1] = 0.0f;
  dmag[2] = 0.4f;
  const etas_params e{0.5f, 0.2f, 1.1f, 0.01f, 1.3f, 0.9f, 1.7f, 0.6f};
  const etas_params one[2] = {{}, e};
  // The intensities are checked against their formula in the intensity
  // tests; here the point is the skip and the order of the sum.
  static float lam[nevmax + 1];
  intensity_etas_ts_matrix(one, 1, 3, 1, backev, lam);
  ASSERT_EQ(lam[1], 0.0f);
  float esp[nevmax + 1];
  const float expn_want = compute_expectedn(0, 3, e, 3.0f, esp);
  float s = 0.0f;
  s += logf(lam[2]);
  s += logf(lam[3]);
  float expn, loglik;
  fitscore_tms(0, 0, 3, e, 3.0f, expn, loglik);
  EXPECT_EQ(bits(loglik), bits(s - expn_want));
}

// The window: k = 0 makes expn = tlength * mu exactly and every intensity mu
// = 1, so a scored vector has loglik = -expn.  expn = 16 puts the 2 sqrt
// bounds at 8 and 24 and the 4 sqrt bounds at 0 and 32.
TEST(ModelLoglik, PoissonWindowBoundsAreStrict) {
  struct row {
    int ntarget;
    bool tm, tms, batch;  // scored by fitscore_tm, fitscore_tms, the batched pair
  };
  const row rows[] = {
      {0, false, false, false}, {1, false, true, true},    {8, false, true, true},
      {9, true, true, true},    {23, true, true, true},    {24, false, true, true},
      {31, false, true, true},  {32, false, false, false},
  };
  for (const row& r : rows) {
    regular_catalogue(r.ntarget + 2, 2);
    const float x[9] = {0, 1.0f, 0.0f, 1.1f, 0.01f, 1.0f, 1.0f, 1.5f, 0.5f};
    const etas_params e = params_from_xpar(x, npar_space);
    float expn, loglik;
    fitscore_tm(1, 2, r.ntarget, e, 16.0f, expn, loglik);
    ASSERT_EQ(expn, 16.0f);
    EXPECT_EQ(loglik, r.tm ? -16.0f : rejection) << "fitscore_tm ntarget " << r.ntarget;
    fitscore_tms(1, 2, r.ntarget, e, 16.0f, expn, loglik);
    // Space-time intensity is mu * backev: log(0.001) per event.
    float want = 0.0f;
    for (int j = 0; j < r.ntarget; ++j) want += logf(0.001f * 1.0f);
    EXPECT_EQ(loglik, r.tms ? want - 16.0f : rejection) << "fitscore_tms ntarget " << r.ntarget;
    float ex[2], ll[2];
    fitscore_tms_mpi(1, 2, r.ntarget, x, 16.0f, 1, ex, ll);
    EXPECT_EQ(ll[1], r.batch ? want - 16.0f : rejection) << "tms_mpi ntarget " << r.ntarget;
    fitscore_tm_mpi(1, 2, r.ntarget, x, 16.0f, 1, ex, ll);
    EXPECT_EQ(ll[1], r.batch ? -16.0f : rejection) << "tm_mpi ntarget " << r.ntarget;
    EXPECT_EQ(ex[1], 16.0f);
  }
}

// The four scorers of one vector: the time-only and space-time routines and
// their batched forms with a batch of one.
enum class scorer { tm, tms, tm_mpi, tms_mpi };
const char* name_of(scorer s) {
  const char* names[] = {"fitscore_tm", "fitscore_tms", "fitscore_tm_mpi", "fitscore_tms_mpi"};
  return names[static_cast<int>(s)];
}
struct score {
  float expn, loglik;
};
score scored_by(scorer s, int iflag, int nlearn, int ntarget, const float* x, float tlength) {
  float expn = 0, loglik = 0, ex[2] = {0, 0}, ll[2] = {0, 0};
  switch (s) {
    case scorer::tm:
      fitscore_tm(iflag, nlearn, ntarget, params_from_xpar(x, npar_time), tlength, expn, loglik);
      break;
    case scorer::tms:
      fitscore_tms(iflag, nlearn, ntarget, params_from_xpar(x, npar_space), tlength, expn, loglik);
      break;
    case scorer::tm_mpi:
      fitscore_tm_mpi(iflag, nlearn, ntarget, x, tlength, 1, ex, ll);
      break;
    case scorer::tms_mpi:
      fitscore_tms_mpi(iflag, nlearn, ntarget, x, tlength, 1, ex, ll);
      break;
  }
  if (s == scorer::tm_mpi || s == scorer::tms_mpi) return {ex[1], ll[1]};
  return {expn, loglik};
}
constexpr scorer all_scorers[] = {scorer::tm, scorer::tms, scorer::tm_mpi, scorer::tms_mpi};

// No score (the rejection value) for a vector whose expected number is not
// a finite number or negative, nor for one that holds a parameter that is
// not a finite number (the expected number does not depend on d, q and
// gamma).  A vector whose intensities are carried beyond single precision
// (a d of 1e30 makes the kernel 0 * infinity, which the sum must not pass
// over as an event without intensity) is rejected by the batches and gets
// a log-likelihood that is not a number from the single scorer, whose
// callers stop on it.
TEST(ModelLoglik, NonFiniteParametersExpectedNumberOrIntensityAreRejected) {
  regular_catalogue(6, 2);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    int i;  // x[i] = v (xpar order, 1 mu .. 8 gamma) in a vector with k = 0,
    float v;
    float tlength;  // so that expn = tlength * mu
    bool spatial;   // only the space-time scorers read it
    bool single_nan;
  };
  const row rows[] = {
      {1, 1.0f, inf, false, false}, {1, 1.0f, nan, false, false}, {1, -1.0f, 4.0f, false, false},
      {6, nan, 5.5f, true, false},  {6, inf, 5.5f, true, false},  {7, inf, 5.5f, true, false},
      {8, nan, 5.5f, true, false},  {6, 1e30f, 5.5f, true, true},
  };
  for (const row& r : rows) {
    float x[9] = {0, 1.0f, 0.0f, 1.1f, 0.01f, 1.0f, 1.0f, 1.5f, 0.5f};
    x[r.i] = r.v;
    for (int iflag : {0, 1})
      for (scorer s : all_scorers) {
        if (r.spatial && (s == scorer::tm || s == scorer::tm_mpi)) continue;
        const float loglik = scored_by(s, iflag, 2, 4, x, r.tlength).loglik;
        const std::string where = std::string(name_of(s)) + " iflag " + std::to_string(iflag) +
                                  " x[" + std::to_string(r.i) + "] = " + std::to_string(r.v);
        if (r.single_nan && s == scorer::tms)
          EXPECT_TRUE(std::isnan(loglik)) << where;
        else
          EXPECT_EQ(loglik, rejection) << where;
      }
  }
}

TEST(ModelLoglik, ZeroBackgroundScoredOnlyBySingleVectorRoutines) {
  regular_catalogue(6, 2);
  const float x[9] = {0, 0.0f, 0.5f, 1.1f, 0.01f, 1.0f, 1.0f, 1.5f, 0.5f};
  for (scorer s : all_scorers) {
    const float loglik = scored_by(s, 0, 2, 4, x, 5.5f).loglik;
    if (s == scorer::tm || s == scorer::tms) {
      EXPECT_TRUE(std::isfinite(loglik)) << name_of(s);
      EXPECT_NE(loglik, rejection) << name_of(s);
    } else {
      EXPECT_EQ(loglik, rejection) << name_of(s);
    }
  }
  // The batch keeps the expected number of the vector it rejects.
  EXPECT_EQ(bits(scored_by(scorer::tm_mpi, 0, 2, 4, x, 5.5f).expn),
            bits(scored_by(scorer::tms, 0, 2, 4, x, 5.5f).expn));
}

TEST(ModelLoglik, NoTargetEventsGivesMinusExpectedNumber) {
  regular_catalogue(5, 5);
  const float x[9] = {0, 0.3f, 0.5f, 1.1f, 0.01f, 1.0f, 1.0f, 1.5f, 0.5f};
  const float expn = scored_by(scorer::tm, 0, 5, 0, x, 5.5f).expn;
  EXPECT_GT(expn, 0.0f);
  for (scorer s : {scorer::tm, scorer::tms, scorer::tms_mpi}) {
    const score r = scored_by(s, 0, 5, 0, x, 5.5f);
    EXPECT_EQ(r.expn, expn) << name_of(s);
    EXPECT_EQ(r.loglik, -expn) << name_of(s);
  }
}

// ------------------------------------------------------------ real window
// HORUS, Mw >= 2.5: learning 2015-01-01 .. 2016-10-01, target
// 2016-10-01 .. 2016-12-01 (days since 2015-01-01).
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const float tstart = static_cast<float>(model_test::days_since(2015, 2016, 10, 1, 0, 0, 0));
    const float tend = static_cast<float>(model_test::days_since(2015, 2016, 12, 1, 0, 0, 0));
    ok_ = model_test::load_window(DATA_DIR "/horus_central_italy_2015_m20.txt", 2015, 2.5f, 0.0f,
                                  tstart, tend, 11999, true, w_);
    for (int i = w_.nlearn + 1; i <= w_.nlearn + w_.ntarget; ++i)
      backev[i] = 1.0f / 9000.0f;  // a uniform density over about 9000 km^2
    ASSERT_TRUE(ok_) << "cannot read the HORUS catalogue";
    ASSERT_GT(w_.nlearn, 500);
    ASSERT_GT(w_.ntarget, 1500);
  }
  bool ok_ = false;
  model_test::window w_;
};

// mu, k, p, c, alpha, d, q, gamma (days, km)
constexpr float good[9] = {0, 0.2f, 0.036f, 1.08f, 0.01f, 1.6f, 0.7f, 1.8f, 0.5f};

TEST_F(RealWindow, TimeOnlyAgreesWithDoublePrecision) {
  const int nl = w_.nlearn, nt = w_.ntarget, ntot = nl + nt;
  const double mu = good[1], k = good[2], p = good[3], c = good[4], alpha = good[5];
  // Sum of log lambda at the target events, learning events as history.
  double slog = 0;
  for (int j = nl + 1; j <= ntot; ++j) {
    double lam = 0;
    for (int i = 1; i < j; ++i)
      lam += std::exp(alpha * dmag[i]) * std::pow(double(cat.t[j]) - cat.t[i] + c, -p);
    slog += std::log(mu + k * lam);
  }
  // Integral of lambda over (tstart, tend].
  double integ = mu * (double(w_.tend) - w_.tstart);
  for (int i = 1; i <= ntot; ++i) {
    const double from = std::max(double(w_.tstart), double(cat.t[i]));
    integ +=
        k * std::exp(alpha * dmag[i]) / (p - 1) *
        (std::pow(from - cat.t[i] + c, 1 - p) - std::pow(double(w_.tend) - cat.t[i] + c, 1 - p));
  }
  const double ref = slog - integ;
  float expn, loglik;
  fitscore_tm(0, nl, nt, params_from_xpar(good, npar_time), w_.tend - w_.tstart, expn, loglik);
  EXPECT_NEAR(expn, integ, 1e-5 * std::fabs(integ));
  EXPECT_NEAR(loglik, ref, 1e-5 * std::fabs(ref)) << "events " << ntot;
  // The batched routine gives the very same number for a vector it scores.
  float ex[2], ll[2];
  fitscore_tm_mpi(0, nl, nt, good, w_.tend - w_.tstart, 1, ex, ll);
  EXPECT_EQ(bits(ll[1]), bits(loglik));
  EXPECT_EQ(bits(ex[1]), bits(expn));
}

TEST_F(RealWindow, SpaceTimeAgreesWithDoublePrecision) {
  const int nl = w_.nlearn, nt = w_.ntarget, ntot = nl + nt;
  const double mu = good[1], k = good[2], p = good[3], c = good[4], alpha = good[5];
  const double d = good[6], q = good[7], gam = good[8];
  double slog = 0;
  for (int j = nl + 1; j <= ntot; ++j) {
    double lam = 0;
    for (int i = 1; i < j; ++i) {
      const double dd2 = d * d * std::exp(2 * gam * dmag[i]);
      const double kern = (q - 1) / std::numbers::pi * std::pow(dd2, q - 1) *
                          std::pow(double(r2pair[pair_index(j, i)]) + dd2, -q);
      lam += std::exp(alpha * dmag[i]) * std::pow(double(cat.t[j]) - cat.t[i] + c, -p) * kern;
    }
    slog += std::log(mu * backev[j] + k * lam);
  }
  float expn, loglik;
  fitscore_tms(0, nl, nt, params_from_xpar(good, npar_space), w_.tend - w_.tstart, expn, loglik);
  const double ref = slog - expn;
  EXPECT_NEAR(loglik, ref, 1e-5 * std::fabs(ref));
  float ex[2], ll[2];
  fitscore_tms_mpi(0, nl, nt, good, w_.tend - w_.tstart, 1, ex, ll);
  EXPECT_EQ(bits(ll[1]), bits(loglik));
}

TEST_F(RealWindow, BatchMatchesVectorsAlone) {
  const int nl = w_.nlearn, nt = w_.ntarget;
  const float tl = w_.tend - w_.tstart;
  // Five vectors: the middle one has mu = 0 and the fourth misses the window
  // (k ten times too large), so only 1, 2 and 5 are scored.
  float v[6][9];
  for (int s = 1; s <= 5; ++s) std::memcpy(v[s], good, sizeof good);
  v[2][2] = 0.0336f;
  v[2][3] = 1.15f;
  v[2][6] = 1.1f;
  v[3][1] = 0.0f;
  v[4][2] = 0.3f;
  v[5][2] = 0.056f;
  v[5][5] = 1.2f;
  v[5][7] = 1.5f;
  for (int npar : {5, 8}) {
    auto run = [&](int nset, const float* xpar, float* ex, float* ll) {
      if (npar == 5)
        fitscore_tm_mpi(1, nl, nt, xpar, tl, nset, ex, ll);
      else
        fitscore_tms_mpi(1, nl, nt, xpar, tl, nset, ex, ll);
    };
    std::vector<float> xpar(5 * npar + 1);
    for (int s = 1; s <= 5; ++s)
      for (int ip = 1; ip <= npar; ++ip) xpar[(s - 1) * npar + ip] = v[s][ip];
    float ex[6], ll[6];
    run(5, xpar.data(), ex, ll);
    for (int s = 1; s <= 5; ++s) {
      std::vector<float> one(npar + 1);
      for (int ip = 1; ip <= npar; ++ip) one[ip] = v[s][ip];
      float ex1[2], ll1[2];
      run(1, one.data(), ex1, ll1);
      EXPECT_EQ(bits(ex[s]), bits(ex1[1])) << "npar " << npar << " vector " << s;
      EXPECT_EQ(bits(ll[s]), bits(ll1[1])) << "npar " << npar << " vector " << s;
      const bool scored = s != 3 && s != 4;
      EXPECT_EQ(ll[s] != rejection, scored) << "npar " << npar << " vector " << s;
    }
    // All invalid: nothing is scored, every vector keeps its expected number.
    for (int s = 1; s <= 5; ++s) xpar[(s - 1) * npar + 1] = 0.0f;
    run(5, xpar.data(), ex, ll);
    for (int s = 1; s <= 5; ++s) {
      EXPECT_EQ(ll[s], rejection);
      EXPECT_GT(ex[s], 0.0f);
    }
  }
}

TEST(ModelProb, TriggeringShareAtTargetRows) {
  regular_catalogue(4, 1);
  backev[2] = 0.0f;  // target row 2 outside the grid: 1 is all triggered
  dmag[1] = 1.0f;
  float r[nevmax + 1];
  for (float& x : r) x = 7.0f;
  const etas_params e{0.4f, 0.2f, 1.1f, 0.01f, 1.3f, 0.9f, 1.7f, 0.6f};
  prob_etas_tms_mpi(1, 3, e, r);
  const etas_params one[2] = {{}, e};
  static float lam[nevmax + 1];
  intensity_etas_ts_matrix(one, 2, 4, 1, backev, lam);
  EXPECT_EQ(r[1], 7.0f);
  EXPECT_EQ(r[5], 7.0f);
  EXPECT_EQ(r[2], 1.0f);
  // The share is (lambda - background) / lambda with the model's own
  // intensities (checked against their formula in the intensity tests):
  // the bits of that quotient are what the probability files hold.
  for (int j = 2; j <= 4; ++j) EXPECT_EQ(bits(r[j]), bits((lam[j] - backev[j] * 0.4f) / lam[j]));
  // One target event, nothing earlier, outside the grid: 0/0 stays NaN.
  regular_catalogue(1, 0);
  backev[1] = 0.0f;
  prob_etas_tms_mpi(0, 1, e, r);
  EXPECT_TRUE(std::isnan(r[1]));
}

}  // namespace
