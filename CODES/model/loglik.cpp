// Log-likelihood of the time-only model for one parameter vector, and the
// Poisson window on the number of target events of every log-likelihood.
#include <cmath>
#include <initializer_list>

#include "etas.h"

namespace {
// Expected number of events (exp(alpha * dmag) per event) and intensity sum
// of each target event.
float esp[nevmax + 1];
float sumj[nevmax + 1];
}  // namespace

bool in_window(int iflag, int ntarget, float expn, float width) {
  const float f = static_cast<float>(iflag);
  const float lo =
      (expn - width * sqrtf(expn)) * f + static_cast<float>((1 - iflag) * (ntarget - 1));
  const float hi =
      (width * sqrtf(expn) + expn) * f + static_cast<float>((1 - iflag) * (ntarget + 1));
  const float n = static_cast<float>(ntarget);
  return n > lo && n < hi;
}

bool params_finite(const etas_params& e) {
  for (const float v : {e.mu, e.k, e.p, e.c, e.alpha, e.d, e.q, e.gamma})
    if (!std::isfinite(v)) return false;
  return true;
}

void fitscore_tm(int iflag, int nlearn, int ntarget, const etas_params& e, float tlength,
                 float& expn, float& loglik) {
  loglik = rejection;
  expn = compute_expectedn(nlearn, ntarget, e, tlength, esp);
  if (!in_window(iflag, ntarget, expn, 2.0f) || !params_finite(e)) return;

  const float mu = e.mu, k = e.k, c = e.c;
  const float mp = -e.p;
  const int ntot = nlearn + ntarget;
  const omori_sum_job job{c, mp, esp, sumj};
  omori_sums_t(nlearn + 1, ntot, &job, 1);
  float s = 0.0f;
  for (int j = nlearn + 1; j <= ntot; ++j) s += logf(sumj[j] * k + mu);
  loglik = s - expn;
}
