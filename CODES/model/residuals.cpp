// Residual (transformed) times: the compensator of the time-only model
// from tstart to each target event.
//
// Reads the shared records cat (times), tpair, dmag and dtstart; writes
// none (results go to tau).
#include "residuals.h"

#include <cmath>

#include "pair_rows.h"
#include "powf_many.h"
#include "shared.h"

namespace {
float eprod[nevmax + 1];   // productivity of each event, k included
float eshare[nevmax + 1];  // eprod / (p - 1)
float cstart[nevmax + 1];  // (dtstart + c)^(1-p) of each learning event
float cpair[nevmax];       // (tpair + c)^(1-p) of one row, m - 1 for pair m
}  // namespace

void compute_residuals(int nlearn, int ntarget, const float* xpar, float tstart, float* tau) {
  const float mu = xpar[1], k = xpar[2], p = xpar[3], c = xpar[4], alpha = xpar[5];
  const int ntot = nlearn + ntarget;
  for (int i = 1; i <= ntot; ++i) eprod[i] = expf(dmag[i] * alpha) * k;
  const float pm1 = p - 1.0f;
  const float p1 = 1.0f - p;
  const float cpow = powf(c, p1);
  for (int i = 1; i <= ntot; ++i) eshare[i] = eprod[i] / pm1;
  powf_shifted(dtstart + 1, c, p1, cstart + 1, nlearn);

  for (long j = nlearn + 1; j <= ntot; ++j) {
    // Pair m is (j, j - m).
    powf_shifted(tpair_row(j) + 1, c, p1, cpair, static_cast<int>(j - 1));
    // Learning events: the integral of each one's rate from tstart to t(j).
    float s1 = 0.0f;
    for (long i = nlearn; i >= 1; --i) s1 += eshare[i] * (cstart[i] - cpair[j - i - 1]);
    // Earlier target events: the integral from t(i) to t(j).
    float s2 = 0.0f;
    for (long i = j - 1; i >= nlearn + 1; --i) s2 += eshare[i] * (cpow - cpair[j - i - 1]);
    tau[j] = (cat.t[j] - tstart) * mu + (s1 + s2);
  }
}
