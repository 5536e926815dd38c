// Residual (transformed) times: the compensator of the time-only model
// from tstart to each target event.
#include "residuals.h"

#include <cmath>

#include "shared.h"

namespace {
float eprod[nevmax + 1];  // productivity of each event, k included
}  // namespace

void compute_residuals(int nlearn, int ntarget, const float* xpar, float tstart, float* tau) {
  const float mu = xpar[1], k = xpar[2], p = xpar[3], c = xpar[4], alpha = xpar[5];
  const int ntot = nlearn + ntarget;
  for (int i = 1; i <= ntot; ++i) eprod[i] = expf(dmag[i] * alpha) * k;
  const float pm1 = p - 1.0f;
  const float p1 = 1.0f - p;
  const float cpow = powf(c, p1);

  for (long j = nlearn + 1; j <= ntot; ++j) {
    const long base = j * (j - 1) / 2;
    // Learning events: the integral of each one's rate from tstart to t(j).
    float s1 = 0.0f;
    for (long i = nlearn; i >= 1; --i) {
      const float tp = tpair[base + j - i];
      s1 += (eprod[i] / pm1) * (powf(dtstart[i] + c, p1) - powf(tp + c, p1));
    }
    // Earlier target events: the integral from t(i) to t(j).
    float s2 = 0.0f;
    for (long i = j - 1; i >= nlearn + 1; --i) {
      const float tp = tpair[base + j - i];
      s2 += (eprod[i] / pm1) * (cpow - powf(tp + c, p1));
    }
    tau[j] = (cat.t[j] - tstart) * mu + (s1 + s2);
  }
}
