// Batched intensities: the conditional intensity at events j1..j2 of the
// working catalogue for nset parameter vectors, one column of xlam each.
//
// The per-event factors are formed once per vector; the Omori factor
// (tpair + c)^(-p) of each pair is formed once per vector inside the sum over
// the earlier events, so no pair-sized table is needed.  The earlier events
// of row j are read from i = j-1 down to 1, which is the ascending run
// base+1 .. base+j-1 of the packed pair tables (base = j(j-1)/2), and the
// order of the computed rows (pair_rows.h).
#include <cmath>
#include <vector>

#include "etas.h"
#include "pair_rows.h"
#include "powf_many.h"
#include "row_sums.h"

namespace {
constexpr float pi = 3.1415927f;

// Pair factors of one row, m - 1 for pair m.
float omori[nevmax];                               // (tpair + c)^(-p)
float omori_rows[row_sums::rows_at_once][nevmax];  // the same, rows side by side
float sum_rows[row_sums::rows_at_once];
float r2d2[nevmax];                                 // r2pair + d2 of the earlier event
float kernel[nevmax];                               // (r2pair + d2)^(-q)
float kernel_rows[row_sums::rows_at_once][nevmax];  // the same, rows side by side

// Per-event factors of one vector, rows 1..j2.
struct ts_vector {
  float c, mp, mq, k;
  float* d2;    // squared kernel scale, km^2
  float* cdq;   // kernel normalisation
  float* esp;   // exp(alpha dmag)
  float* back;  // background rate at the event
};

// The factors of every set of the batch, vec(1..nset), their arrays in
// store.
void vector_factors(const etas_params* sets, int j1, int j2, int nset, const float* backev_rows,
                    std::vector<float>& store, std::vector<ts_vector>& vec) {
  const size_t rows = static_cast<size_t>(j2) + 1;
  std::vector<float> esp2(rows);
  store.assign(4 * rows * nset, 0.0f);
  vec.assign(nset + 1, ts_vector{});
  for (int s = 1; s <= nset; ++s) {
    const etas_params& e = sets[s];
    float* f = store.data() + 4 * rows * (s - 1);
    ts_vector& v = vec[s];
    v = {e.c, -e.p, -e.q, e.k, f, f + rows, f + 2 * rows, f + 3 * rows};
    const float gg = e.gamma + e.gamma;
    const float ds = e.d * e.d;
    const float qm1 = e.q - 1.0f;
    const float cq = qm1 / pi;
    const float as = e.alpha;
    for (int i = 1; i <= j2; ++i) esp2[i] = expf(dmag[i] * gg);
    for (int i = 1; i <= j2; ++i) v.d2[i] = esp2[i] * ds;
    for (int i = 1; i <= j2; ++i) v.cdq[i] = powf(v.d2[i], qm1) * cq;
    for (int i = 1; i <= j2; ++i) v.esp[i] = expf(dmag[i] * as);
    for (int j = j1; j <= j2; ++j) v.back[j] = backev_rows[j] * e.mu;
  }
}
}  // namespace

void intensity_etas_ts_matrix(const etas_params* sets, int j1, int j2, int nset,
                              const float* backev_rows, float* xlam) {
  std::vector<float> store;
  std::vector<ts_vector> vec;
  vector_factors(sets, j1, j2, nset, backev_rows, store, vec);

  // The Omori factors and the kernels of the pairs of row j, m - 1 for the
  // pair (j, j - m), and the pair's term from them.
  auto factors = [&](const ts_vector& v, int j, float* om, float* ker) {
    const float* r2 = r2pair_row(j);
    powf_shifted(tpair_row(j) + 1, v.c, v.mp, om, j - 1);
    for (int m = 1; m < j; ++m) r2d2[m - 1] = r2[m] + v.d2[j - m];
    powf_many(r2d2, v.mq, ker, j - 1);
  };
  auto term = [&](const ts_vector& v, int j, int m, const float* om, const float* ker) {
    return ((v.esp[j - m] * om[m - 1]) * v.cdq[j - m]) * ker[m - 1];
  };
  auto column = [&](int s) { return xlam + static_cast<long>(s - 1) * nevmax; };
  // Each group of rows for every vector in turn, while its pairs are at
  // hand.
  int j = j1;
  for (; j + row_sums::rows_at_once - 1 <= j2; j += row_sums::rows_at_once)
    for (int s = 1; s <= nset; ++s) {
      const ts_vector& v = vec[s];
      int len[row_sums::rows_at_once];
      for (int r = 0; r < row_sums::rows_at_once; ++r) {
        len[r] = j + r - 1;
        factors(v, j + r, omori_rows[r], kernel_rows[r]);
      }
      row_sums::sums(
          len, [&](int r, int m) { return term(v, j + r, m, omori_rows[r], kernel_rows[r]); },
          sum_rows);
      float* col = column(s);
      for (int r = 0; r < row_sums::rows_at_once; ++r)
        col[j + r] = v.k * sum_rows[r] + v.back[j + r];
    }
  for (; j <= j2; ++j)
    for (int s = 1; s <= nset; ++s) {
      const ts_vector& v = vec[s];
      factors(v, j, omori, kernel);
      const float sum = row_sums::sum(j - 1, [&](int m) { return term(v, j, m, omori, kernel); });
      column(s)[j] = v.k * sum + v.back[j];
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
