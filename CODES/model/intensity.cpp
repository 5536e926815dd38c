// Conditional intensities of the ETAS model for one parameter set, the
// normalisation of the power-law spatial kernel, and the expected number of
// events in the target period.
#include <cmath>

#include "etas.h"

namespace {
constexpr float pi = 3.1415927f;

// Kernel work arrays of the space-time trigger, rebuilt at every call.
float esp2_ts[nevmax + 1];
float cdq_ts[nevmax + 1];
}  // namespace

float intensity_trigg_etas_t(const float* t, float tt, float k, float p, float c, float alpha,
                             const float* xmag, float mag0) {
  float sum = 0.0f;
  // The whole capacity is scanned: empty slots hold time 0 and never count,
  // so the routine needs no event count (the simulation calls it while it
  // appends events).
  for (int i = 1; i <= nevmax; ++i) {
    if (tt > t[i] && t[i] > 0.0f) {
      sum += (k / powf(tt - t[i] + c, p)) * expf((xmag[i] - mag0) * alpha);
    }
  }
  return sum;
}

float intensity_etas_t(const float* t, float tt, float mu, float k, float p, float c, float alpha,
                       const float* xmag, float mag0) {
  float trig = intensity_trigg_etas_t(t, tt, k, p, c, alpha, xmag, mag0);
  return mu + trig;
}

void calc_cdq(int n, float q, float d, const float* esp2, float* cdq) {
  for (int i = 1; i <= n; ++i) {
    float d2 = esp2[i] * (d * d);
    cdq[i] = powf(d2, q - 1.0f) * ((q - 1.0f) / pi);
  }
}

float intensity_trigg_etas_ts(int j, float k, float p, float c, float alpha, float d, float q,
                              float gamma, float mag0) {
  for (int i = 1; i <= j - 1; ++i) esp2_ts[i] = expf((cat.xmag[i] - mag0) * (gamma + gamma));
  calc_cdq(j - 1, q, d, esp2_ts, cdq_ts);
  float sum = 0.0f;
  const long base = static_cast<long>(j) * (j - 1) / 2;
  for (int i = j - 1; i >= 1; --i) {
    const long l = base + (j - i);
    float term = ((k / powf(tpair[l] + c, p)) * expf((cat.xmag[i] - mag0) * alpha) * cdq_ts[i]) *
                 powf(r2pair[l] + esp2_ts[i] * (d * d), -q);
    sum += term;
  }
  return sum;
}

float intensity_etas_ts(int j, float k, float p, float c, float alpha, float d, float q,
                        float gamma, float mag0, const float* backrate) {
  float trig = intensity_trigg_etas_ts(j, k, p, c, alpha, d, q, gamma, mag0);
  return backrate[j] + trig;
}

float compute_expectedn(int nlearn, int ntarget, const float* xpar, float tlength, float* esp) {
  const float mu = xpar[1], k = xpar[2], p = xpar[3], c = xpar[4], alpha = xpar[5];
  const int ntot = nlearn + ntarget;
  const float pm1 = p - 1.0f;
  const float om = 1.0f - p;
  for (int i = 1; i <= ntot; ++i) esp[i] = expf(dmag[i] * alpha);
  // Omori integral of each event over its part of the target period: from
  // tstart for a learning event, from its own time for a target event.
  float s = 0.0f;
  for (int i = 1; i <= nlearn; ++i) {
    float w = (esp[i] / pm1) * (powf(dtstart[i] + c, om) - powf(dtend[i] + c, om));
    s += w;
  }
  const float c_om = powf(c, om);
  for (int i = nlearn + 1; i <= ntot; ++i) {
    float w = (esp[i] / pm1) * (c_om - powf(dtend[i] + c, om));
    s += w;
  }
  return s * k + tlength * mu;
}
