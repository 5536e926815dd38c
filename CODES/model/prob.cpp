// Triggering probabilities of the target events and the probabilities that
// each earlier event is the direct parent ("father") of a target event.
//
// Reads the shared records cat (times, magnitudes), backev, tpair and
// r2pair (their rows through pair_rows.h); writes none (results go to the
// caller's arrays).
//
// Single precision throughout.  A target row with zero total intensity gets
// the quotient 0/0 (not a number); the routines check nothing and leave
// that to their callers.
#include "prob.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "etas.h"
#include "pair_rows.h"
#include "powf_many.h"
#include "row_sums.h"

namespace {
// Working arrays, rewritten by every call before they are read.
float int_trigg[nevmax + 1];  // triggered intensity of each target row
float int_tot[nevmax + 1];    // total intensity of each target row
float esp[nevmax + 1];        // e^(alpha*dm) of each row
float esp2[nevmax + 1];       // e^(2*gamma*dm) of each row
float cdq[nevmax + 1];        // spatial kernel normalisation of each row
float rho_w[nevmax + 1];      // triggering probabilities nobody asked for
float base_w[nevmax];         // bases of one row, 0-based
float pow_w[nevmax];          // their powers
float term_w[nevmax + 1];     // pair terms of one row, term_w[m] for pair (i, i - m)
float omori_rows[row_sums::rows_at_once][nevmax];     // Omori terms of rows side by side
float term_rows[row_sums::rows_at_once][nevmax + 1];  // pair terms of rows side by side
float* const term_row_of[row_sums::rows_at_once] = {term_rows[0], term_rows[1], term_rows[2],
                                                    term_rows[3]};

void clear_rho(float* trig_prob) {
  for (int i = 1; i <= nevmax; ++i) trig_prob[i] = 0.0f;
}

// Whether the time-only sums over all slots of cat.t can be taken over the
// earlier rows alone: rows 1..ntot in time order and no later slot that
// could count (time above 0).
bool rows_in_order(int ntot) {
  for (int i = 2; i <= ntot; ++i)
    if (!(cat.t[i - 1] <= cat.t[i])) return false;
  for (int i = ntot + 1; i <= nevmax; ++i)
    if (cat.t[i] > 0.0f) return false;
  return true;
}

// First row of 1..ntot with a time above 0 (ntot + 1 if none); with the
// rows in time order those rows are the ones from it on.
int first_positive(int ntot) {
  int lo = 1;
  while (lo <= ntot && !(cat.t[lo] > 0.0f)) ++lo;
  return lo;
}

// out[l] = (a - x[l]) + c for l = 0..n-1, four at a time where SSE2 is
// there (the same two roundings).
void shifted_differences(float a, const float* x, float c, int n, float* out) {
  int l = 0;
#if defined(__SSE2__)
  const __m128 av = _mm_set1_ps(a), cv = _mm_set1_ps(c);
  for (; l + 4 <= n; l += 4)
    _mm_storeu_ps(out + l, _mm_add_ps(_mm_sub_ps(av, _mm_loadu_ps(x + l)), cv));
#endif
  for (; l < n; ++l) out[l] = a - x[l] + c;
}

// With the rows in time order only rows before target row i can count,
// and those that do are the run from the first positive time (row lo) to
// the last time before t(i).  Their Omori terms k / (t(i) - t(l) + c)^p,
// oldest first, into terms; returns their number.
int omori_terms_in_order(int i, int lo, float k, float p, float c, float* terms) {
  const float tt = cat.t[i];
  int hi = i - 1;
  while (hi >= lo && !(tt > cat.t[hi])) --hi;
  const int n = hi - lo + 1;
  if (n <= 0) return 0;
  shifted_differences(tt, cat.t + lo, c, n, base_w);
  powf_many(base_w, p, terms, n);
  quotients(k, terms, terms, n);
  return n;
}

// Triggered time-only intensity at target rows nlearn+1..ntot into g, the
// slots in order: the sum of each row's terms times e^(alpha*dm) of their
// rows, oldest first, rows_at_once rows side by side.
void trigg_t_targets(int nlearn, int ntot, bool in_order, int lo, const etas_params& e, float* g) {
  if (!in_order) {
    for (int i = nlearn + 1; i <= ntot; ++i) g[i] = trigg_t_rows(cat.t, nevmax, cat.t[i], e, esp);
    return;
  }
  const float k = e.k, p = e.p, c = e.c;
  int i = nlearn + 1;
  for (; i + row_sums::rows_at_once - 1 <= ntot; i += row_sums::rows_at_once) {
    int len[row_sums::rows_at_once];
    for (int r = 0; r < row_sums::rows_at_once; ++r)
      len[r] = omori_terms_in_order(i + r, lo, k, p, c, omori_rows[r]);
    row_sums::sums(
        len, [&](int r, int m) { return omori_rows[r][m - 1] * esp[lo + m - 1]; }, g + i);
  }
  for (; i <= ntot; ++i) {
    const int n = omori_terms_in_order(i, lo, k, p, c, omori_rows[0]);
    g[i] = row_sums::sum(n, [&](int m) { return omori_rows[0][m - 1] * esp[lo + m - 1]; });
  }
}
}  // namespace

void prob_etas_tms(int nlearn, int ntarget, const etas_params& e, float mag0, float* trig_prob) {
  clear_rho(trig_prob);
  const int ntot = nlearn + ntarget;
  trigg_ts_factors(ntot - 1, e, mag0, esp, esp2, cdq);
  int i = nlearn + 1;
  for (; i + row_sums::rows_at_once - 1 <= ntot; i += row_sums::rows_at_once)
    trigg_ts_rows(i, e, esp, esp2, cdq, int_trigg + i, nullptr);
  for (; i <= ntot; ++i) int_trigg[i] = trigg_ts_row(i, e, esp, esp2, cdq, nullptr);
  for (i = nlearn + 1; i <= ntot; ++i) int_tot[i] = e.mu * backev[i] + int_trigg[i];
  for (i = nlearn + 1; i <= ntot; ++i) trig_prob[i] = int_trigg[i] / int_tot[i];
}

void prob_etas_tm(int nlearn, int ntarget, const etas_params& e, float mag0, float* trig_prob) {
  clear_rho(trig_prob);
  const int ntot = nlearn + ntarget;
  for (int i = 1; i <= nevmax; ++i) esp[i] = expf((cat.xmag[i] - mag0) * e.alpha);
  trigg_t_targets(nlearn, ntot, rows_in_order(ntot), first_positive(ntot), e, int_trigg);
  for (int i = nlearn + 1; i <= ntot; ++i) trig_prob[i] = int_trigg[i] / (e.mu + int_trigg[i]);
}

void father_probs_etas_tm(int nlearn, int ntarget, const etas_params& e, float mag0, float* probft,
                          float* trig_prob) {
  const float mu = e.mu, k = e.k, p = e.p, c = e.c;
  clear_rho(trig_prob);
  const int ntot = nlearn + ntarget;
  for (int i = 1; i <= nevmax; ++i) esp[i] = expf((cat.xmag[i] - mag0) * e.alpha);
  const bool in_order = rows_in_order(ntot);
  const int lo = first_positive(ntot);
  for (int i = nlearn + 1; i <= ntot; ++i) {
    // Every earlier row gets a numerator (a row at the same time as well),
    // while the total intensity counts only rows strictly earlier in time
    // and after time 0, oldest first.
    const long base = static_cast<long>(i) * (i - 1) / 2;
    powf_shifted(tpair_row(i) + 1, c, p, pow_w, i - 1);
    quotients(k, pow_w, pow_w, i - 1);
    for (int m = 1; m < i; ++m) term_w[m] = esp[i - m] * pow_w[m - 1];
    float g = 0.0f;
    if (in_order) {
      const float tt = cat.t[i];
      int hi = i - 1;
      while (hi >= lo && !(tt > cat.t[hi])) --hi;
      for (int j = lo; j <= hi; ++j) g += term_w[i - j];
    } else {
      g = trigg_t_rows(cat.t, nevmax, cat.t[i], e, esp);
    }
    const float lambda = mu + g;
    divided(term_w + 1, lambda, probft + base + 1, i - 1);
    trig_prob[i] = g / (mu + g);
  }
}

void comp_prob_father_etas_tm(int nlearn, int ntarget, const etas_params& e, float mag0,
                              float* probft) {
  father_probs_etas_tm(nlearn, ntarget, e, mag0, probft, rho_w);
}

void father_probs_etas_tms(int nlearn, int ntarget, const etas_params& e, float mag0,
                           const float* backrate, const int* igr_rows, float* probft,
                           float* trig_prob) {
  clear_rho(trig_prob);
  const int ntot = nlearn + ntarget;
  trigg_ts_factors(ntot, e, mag0, esp, esp2, cdq);
  // The rate floor below which a father outside the grid is dropped.
  const float floor_rate = 1e-8f;
  // The terms of the intensity sum are the numerators of the father
  // probabilities of the same pairs.
  auto fathers = [&](int i, float trig, const float* terms) {
    float* pf = probft + static_cast<long>(i) * (i - 1) / 2;
    const float lambda = backrate[i] + trig;
    divided(terms + 1, lambda, pf + 1, i - 1);
    if (igr_rows[i] == 0)
      for (int m = 1; m < i; ++m)
        if (pf[m] * lambda < floor_rate) pf[m] = 0.0f;
    trig_prob[i] = trig / (e.mu * backev[i] + trig);
  };
  int i = nlearn + 1;
  for (; i + row_sums::rows_at_once - 1 <= ntot; i += row_sums::rows_at_once) {
    float trig[row_sums::rows_at_once];
    trigg_ts_rows(i, e, esp, esp2, cdq, trig, term_row_of);
    for (int r = 0; r < row_sums::rows_at_once; ++r) fathers(i + r, trig[r], term_rows[r]);
  }
  for (; i <= ntot; ++i) fathers(i, trigg_ts_row(i, e, esp, esp2, cdq, term_w), term_w);
}

void comp_prob_father_etas_tms(int nlearn, int ntarget, const etas_params& e, float mag0,
                               const float* backrate, const int* igr_rows, float* probft) {
  father_probs_etas_tms(nlearn, ntarget, e, mag0, backrate, igr_rows, probft, rho_w);
}
