// Triggering probabilities of the target events and the probabilities that
// each earlier event is the direct parent ("father") of a target event.
//
// Single precision throughout.  A target row with zero total intensity gets
// the quotient 0/0 (not a number); the routines check nothing and leave
// that to their callers.
#include "prob.h"

#include <cmath>

#include "etas.h"

namespace {
// Working arrays, rewritten by every call before they are read.
float int_trigg[nevmax + 1];  // triggered intensity of each target row
float int_tot[nevmax + 1];    // total intensity of each target row
float esp2[nevmax + 1];       // e^(2*gamma*dm) of each row
float cdq[nevmax + 1];        // spatial kernel normalisation of each row

void clear_rho(float* rho) {
  for (int i = 1; i <= nevmax; ++i) rho[i] = 0.0f;
}
}  // namespace

void prob_etas_tms(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                   float d, float q, float gamma, float mag0, float* rho) {
  clear_rho(rho);
  const int ntot = nlearn + ntarget;
  for (int i = nlearn + 1; i <= ntot; ++i)
    int_trigg[i] = intensity_trigg_etas_ts(i, k, p, c, alpha, d, q, gamma, mag0);
  for (int i = nlearn + 1; i <= ntot; ++i) int_tot[i] = mu * backev[i] + int_trigg[i];
  for (int i = nlearn + 1; i <= ntot; ++i) rho[i] = int_trigg[i] / int_tot[i];
}

void prob_etas_tm(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                  float mag0, float* rho) {
  clear_rho(rho);
  const int ntot = nlearn + ntarget;
  for (int i = nlearn + 1; i <= ntot; ++i) {
    const float g = intensity_trigg_etas_t(cat.t, cat.t[i], k, p, c, alpha, cat.xmag, mag0);
    rho[i] = g / (mu + g);
  }
}

void comp_prob_father_etas_tm(int nlearn, int ntarget, float mu, float k, float p, float c,
                              float alpha, float mag0, float* probft) {
  const int ntot = nlearn + ntarget;
  for (int i = nlearn + 1; i <= ntot; ++i) {
    // The total intensity counts only rows strictly earlier in time, while
    // every earlier row gets a numerator (a row at the same time as well).
    const float lambda =
        intensity_etas_t(cat.t, cat.t[i], mu, k, p, c, alpha, cat.xmag, mag0);
    for (int j = 1; j <= i - 1; ++j) {
      const long x = pair_index(i, j);
      const float a = k / powf(c + tpair[x], p);
      probft[x] = (expf(alpha * (cat.xmag[j] - mag0)) * a) / lambda;
    }
  }
}

void comp_prob_father_etas_tms(int nlearn, int ntarget, float /*mu*/, float k, float p, float c,
                               float alpha, float d, float q, float gamma, float mag0,
                               const float* backrate, const int* igr, float* probft) {
  const int ntot = nlearn + ntarget;
  for (int n = 1; n <= ntot; ++n) esp2[n] = expf((cat.xmag[n] - mag0) * (gamma + gamma));
  calc_cdq(ntot, q, d, esp2, cdq);
  // The rate floor below which a father outside the grid is dropped.
  const float floor_rate = 1e-8f;
  for (int i = nlearn + 1; i <= ntot; ++i) {
    const float lambda = intensity_etas_ts(i, k, p, c, alpha, d, q, gamma, mag0, backrate);
    const bool outside = igr[i] == 0;
    for (int j = 1; j <= i - 1; ++j) {
      const long x = pair_index(i, j);
      const float a = k / powf(c + tpair[x], p);
      const float b = expf(alpha * (cat.xmag[j] - mag0)) * a * cdq[j];
      const float r = esp2[j] * (d * d) + r2pair[x];
      probft[x] = powf(r, -q) * b / lambda;
      if (outside && probft[x] * lambda < floor_rate) probft[x] = 0.0f;
    }
  }
}
