// Space-time log-likelihood of one vector, the batched log-likelihoods of
// many vectors, and the triggering probabilities at one vector, all built on
// the batched intensities.
#include <cmath>
#include <limits>
#include <vector>

#include "etas.h"

namespace {
float esp[nevmax + 1];      // work array of compute_expectedn
float sumj[nevmax + 1];     // total intensity at each target event, one vector
float int_tot[nevmax + 1];  // total intensity (triggering probabilities)
float int_trigg[nevmax + 1];

// Sum of the logarithms of the positive intensities at rows j1..j2: an
// event with no intensity at all (0: outside the grid, nothing earlier)
// adds nothing.  An intensity that is not a finite number (parameters that
// carry the kernels beyond single precision) makes the sum not a number:
// the vector cannot be scored.
float sum_log_positive(const float* col, int j1, int j2) {
  float s = 0.0f;
  for (int j = j1; j <= j2; ++j) {
    if (col[j] > 0.0f && col[j] <= std::numeric_limits<float>::max())
      s += logf(col[j]);
    else if (!(col[j] <= 0.0f))
      return std::numeric_limits<float>::quiet_NaN();
  }
  return s;
}

// Common body of the batched log-likelihoods; npar = 5 (time-only) or 8.
void fitscore_batch(int npar, int iflag, int nlearn, int ntarget, const float* xpar, float tlength,
                    int nset, float* expn, float* loglik) {
  std::vector<etas_params> sets(nset + 1);
  for (int s = 1; s <= nset; ++s)
    sets[s] = params_from_xpar(xpar + static_cast<long>(s - 1) * npar, npar);
  for (int s = 1; s <= nset; ++s) loglik[s] = rejection;
  for (int s = 1; s <= nset; ++s)
    expn[s] = compute_expectedn(nlearn, ntarget, sets[s], tlength, esp);

  // Valid vectors, in ascending order, packed into a batch of their own.
  std::vector<int> ivalid(1);
  for (int s = 1; s <= nset; ++s)
    if (in_window(iflag, ntarget, expn[s], 4.0f) && sets[s].mu > 0.0f && params_finite(sets[s]))
      ivalid.push_back(s);
  const int nvalid = static_cast<int>(ivalid.size()) - 1;
  if (nvalid == 0) return;
  std::vector<etas_params> valid(nvalid + 1);
  for (int v = 1; v <= nvalid; ++v) valid[v] = sets[ivalid[v]];

  const int j1 = nlearn + 1;
  const int j2 = nlearn + ntarget;
  std::vector<float> xlam(static_cast<size_t>(nevmax) * nvalid + 1);
  if (npar == npar_space)
    intensity_etas_ts_matrix(valid.data(), j1, j2, nvalid, backev, xlam.data());
  else
    intensity_etas_t_matrix(valid.data(), j1, j2, nvalid, xlam.data());
  for (int v = 1; v <= nvalid; ++v) {
    const float s = sum_log_positive(xlam.data() + static_cast<long>(v - 1) * nevmax, j1, j2);
    if (!std::isnan(s)) loglik[ivalid[v]] = s - expn[ivalid[v]];
  }
}
}  // namespace

void fitscore_tms(int iflag, int nlearn, int ntarget, const etas_params& e, float tlength,
                  float& expn, float& loglik) {
  loglik = rejection;
  expn = compute_expectedn(nlearn, ntarget, e, tlength, esp);
  if (!in_window(iflag, ntarget, expn, 4.0f) || !params_finite(e)) return;
  const int ntot = nlearn + ntarget;
  const etas_params one[2] = {{}, e};  // a batch of one set
  intensity_etas_ts_matrix(one, nlearn + 1, ntot, 1, backev, sumj);
  // Events with no intensity (outside the grid, nothing earlier) are left
  // out of the sum; one that is not a finite number leaves it NaN.
  loglik = sum_log_positive(sumj, nlearn + 1, ntot) - expn;
}

void fitscore_tms_mpi(int iflag, int nlearn, int ntarget, const float* xpar, float tlength,
                      int nset, float* expn, float* loglik) {
  fitscore_batch(npar_space, iflag, nlearn, ntarget, xpar, tlength, nset, expn, loglik);
}

void fitscore_tm_mpi(int iflag, int nlearn, int ntarget, const float* xpar, float tlength, int nset,
                     float* expn, float* loglik) {
  fitscore_batch(npar_time, iflag, nlearn, ntarget, xpar, tlength, nset, expn, loglik);
}

void prob_etas_tms_mpi(int nlearn, int ntarget, const etas_params& e, float* trig_prob) {
  const etas_params one[2] = {{}, e};  // a batch of one set
  const int ntot = nlearn + ntarget;
  intensity_etas_ts_matrix(one, nlearn + 1, ntot, 1, backev, int_tot);
  for (int j = nlearn + 1; j <= ntot; ++j) int_trigg[j] = int_tot[j] - backev[j] * e.mu;
  // An event with zero total intensity gets 0/0; the caller deals with it.
  for (int j = nlearn + 1; j <= ntot; ++j) trig_prob[j] = int_trigg[j] / int_tot[j];
}
