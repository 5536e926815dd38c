// Batched intensities: the conditional intensity at events j1..j2 of the
// working catalogue for nset parameter vectors, one column of xlam each.
//
// The per-event factors are formed once per vector; the Omori factor
// (tpair + c)^(-p) of each pair is formed once per vector inside the sum over
// the earlier events, so no pair-sized table is needed.  The earlier events
// of row j are read from i = j-1 down to 1, which is the ascending run
// base+1 .. base+j-1 of the packed pair tables (base = j(j-1)/2).
#include <cmath>
#include <vector>

#include "etas.h"
#include "pair_rows.h"
#include "powf_many.h"
#include "row_sums.h"

namespace {
constexpr float pi = 3.1415927f;

// Per-event factors of the current vector.
float esp2[nevmax + 1];  // exp(2 gamma dmag)
float d2[nevmax + 1];    // squared kernel scale, km^2
float cdq[nevmax + 1];   // kernel normalisation
float esp[nevmax + 1];   // exp(alpha dmag)
float back[nevmax + 1];  // background rate at the event
// Pair factors of one row, m - 1 for pair m.
float omori[nevmax];                               // (tpair + c)^(-p)
float omori_rows[row_sums::rows_at_once][nevmax];  // the same, rows side by side
float sum_rows[row_sums::rows_at_once];
float r2d2[nevmax];                                 // r2pair + d2 of the earlier event
float kernel[nevmax];                               // (r2pair + d2)^(-q)
float kernel_rows[row_sums::rows_at_once][nevmax];  // the same, rows side by side
}  // namespace

void intensity_etas_ts_matrix(const etas_params* sets, int j1, int j2, int nset,
                              const float* backev_rows, float* xlam) {
  for (int s = 1; s <= nset; ++s) {
    const etas_params& e = sets[s];
    const float gg = e.gamma + e.gamma;
    const float ds = e.d * e.d;
    const float qm1 = e.q - 1.0f;
    const float cq = qm1 / pi;
    const float as = e.alpha;
    for (int i = 1; i <= j2; ++i) esp2[i] = expf(dmag[i] * gg);
    for (int i = 1; i <= j2; ++i) d2[i] = esp2[i] * ds;
    for (int i = 1; i <= j2; ++i) cdq[i] = powf(d2[i], qm1) * cq;
    for (int i = 1; i <= j2; ++i) esp[i] = expf(dmag[i] * as);
    for (int j = j1; j <= j2; ++j) back[j] = backev_rows[j] * e.mu;

    const float cs = e.c;
    const float mp = -e.p;
    const float mq = -e.q;
    const float ks = e.k;
    float* col = xlam + static_cast<long>(s - 1) * nevmax;
    // The Omori factors and the kernels of the pairs of row j, m - 1 for
    // the pair (j, j - m), and the pair's term from them.
    auto factors = [&](int j, float* om, float* ker) {
      const float* r2 = r2pair_row(j);
      powf_shifted(tpair_row(j) + 1, cs, mp, om, j - 1);
      for (int m = 1; m < j; ++m) r2d2[m - 1] = r2[m] + d2[j - m];
      powf_many(r2d2, mq, ker, j - 1);
    };
    auto term = [&](int j, int m, const float* om, const float* ker) {
      return ((esp[j - m] * om[m - 1]) * cdq[j - m]) * ker[m - 1];
    };
    int j = j1;
    for (; j + row_sums::rows_at_once - 1 <= j2; j += row_sums::rows_at_once) {
      int len[row_sums::rows_at_once];
      for (int r = 0; r < row_sums::rows_at_once; ++r) {
        len[r] = j + r - 1;
        factors(j + r, omori_rows[r], kernel_rows[r]);
      }
      row_sums::sums(
          len, [&](int r, int m) { return term(j + r, m, omori_rows[r], kernel_rows[r]); },
          sum_rows);
      for (int r = 0; r < row_sums::rows_at_once; ++r) col[j + r] = ks * sum_rows[r] + back[j + r];
    }
    for (; j <= j2; ++j) {
      factors(j, omori, kernel);
      const float sum = row_sums::sum(j - 1, [&](int m) { return term(j, m, omori, kernel); });
      col[j] = ks * sum + back[j];
    }
  }
}

void intensity_etas_t_matrix(const etas_params* sets, int j1, int j2, int nset, float* xlam) {
  // The sums of every vector in one pass over the pairs; each vector's own
  // factors exp(alpha dmag) and sums.
  const size_t rows = static_cast<size_t>(j2) + 1;
  std::vector<float> esp_sets(rows * nset), sum_sets(rows * nset);
  std::vector<omori_sum_job> jobs(nset);
  for (int s = 1; s <= nset; ++s) {
    const etas_params& e = sets[s];
    float* es = esp_sets.data() + (s - 1) * rows;
    for (int i = 1; i <= j2; ++i) es[i] = expf(dmag[i] * e.alpha);
    jobs[s - 1] = {e.c, -e.p, es, sum_sets.data() + (s - 1) * rows};
  }
  omori_sums_t(j1, j2, jobs.data(), nset);
  for (int s = 1; s <= nset; ++s) {
    const etas_params& e = sets[s];
    const float* sum = jobs[s - 1].sums;
    float* col = xlam + static_cast<long>(s - 1) * nevmax;
    for (int j = j1; j <= j2; ++j) col[j] = sum[j] * e.k + e.mu;
  }
}
