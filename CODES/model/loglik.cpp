// Log-likelihood of the time-only model for one parameter vector.
#include <cmath>

#include "etas.h"

namespace {
// Expected number of events (exp(alpha * dmag) per event) and intensity sum
// of each target event.
float esp[nevmax + 1];
float sumj[nevmax + 1];

// Poisson window on the number of target events.  With iflag = 1 the
// observed number must lie strictly within width * sqrt(expn) of expn; with
// iflag = 0 the bounds are ntarget -+ 1 and only a non-finite or negative
// expn fails (its bounds are not numbers).
bool in_window(int iflag, int ntarget, float expn, float width) {
  const float f = static_cast<float>(iflag);
  const float lo =
      (expn - width * sqrtf(expn)) * f + static_cast<float>((1 - iflag) * (ntarget - 1));
  const float hi =
      (width * sqrtf(expn) + expn) * f + static_cast<float>((1 - iflag) * (ntarget + 1));
  const float n = static_cast<float>(ntarget);
  return n > lo && n < hi;
}
}  // namespace

void fitscore_tm(int iflag, int nlearn, int ntarget, const float* xpar, float tlength, float& expn,
                 float& loglik) {
  loglik = rejection;
  expn = compute_expectedn(nlearn, ntarget, xpar, tlength, esp);
  if (!in_window(iflag, ntarget, expn, 2.0f)) return;

  const float mu = xpar[1], k = xpar[2], c = xpar[4];
  const float mp = -xpar[3];
  const int ntot = nlearn + ntarget;
  omori_sums_t(nlearn + 1, ntot, c, mp, esp, sumj);
  float s = 0.0f;
  for (int j = nlearn + 1; j <= ntot; ++j) s += logf(sumj[j] * k + mu);
  loglik = s - expn;
}
