// Conditional intensities of the ETAS model for one parameter set, the
// normalisation of the power-law spatial kernel, and the expected number of
// events in the target period.
//
// Reads the shared records cat (times, magnitudes), tpair, r2pair (the
// space-time trigger; their rows through pair_rows.h), dmag, dtstart, dtend
// (the expected number); writes none.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "etas.h"
#include "pair_rows.h"
#include "powf_many.h"
#include "row_sums.h"

namespace {
constexpr float pi = 3.1415927f;

// Kernel work arrays of the space-time trigger of one call.
float esp_ts[nevmax + 1];
float esp2_ts[nevmax + 1];
float cdq_ts[nevmax + 1];

// Work arrays of one row: slot numbers, bases and powers, 0-based.
int slot_w[nevmax];
float base_w[nevmax];
float pow_w[nevmax];
float pow2_w[nevmax];
// The pair factors of rows side by side, m - 1 for pair m.
float omori_factor_rows[row_sums::rows_at_once][nevmax];
float kernel_rows[row_sums::rows_at_once][nevmax];

// The factors of the pairs (j, j - m), m = 1..j-1, of the space-time
// trigger: omori[m-1] = k / (tpair + c)^p and kernel[m-1] = (r2pair +
// esp2(j - m) d^2)^(-q).
void ts_pair_factors(int j, const etas_params& e, const float* esp2, float* omori, float* kernel) {
  const float k = e.k, p = e.p, c = e.c, d = e.d, q = e.q;
  const float* tp = tpair_row(j);
  const float* r2 = r2pair_row(j);
  powf_shifted(tp + 1, c, p, omori, j - 1);
  quotients(k, omori, omori, j - 1);
  for (int m = 1; m < j; ++m) base_w[m - 1] = r2[m] + esp2[j - m] * (d * d);
  powf_many(base_w, -q, kernel, j - 1);
}

// The term of pair m of row j from its factors.
inline float ts_term(int j, int m, const float* omori, const float* kernel, const float* esp,
                     const float* cdq) {
  const int i = j - m;
  return (omori[m - 1] * esp[i] * cdq[i]) * kernel[m - 1];
}
}  // namespace

namespace {
// The rows 1..nrow of t with 0 < t < tt, in order, into slot_w and their
// Omori powers (tt - t + c)^p into pow_w; returns their number.
int omori_rows(const float* t, int nrow, float tt, float p, float c) {
  int n = 0;
  for (int i = 1; i <= nrow; ++i)
    if (tt > t[i] && t[i] > 0.0f) {
      slot_w[n] = i;
      base_w[n++] = tt - t[i] + c;
    }
  powf_many(base_w, p, pow_w, n);
  return n;
}
}  // namespace

float intensity_trigg_etas_t(const float* t, float tt, const etas_params& e, const float* xmag,
                             float mag0) {
  // The whole capacity is scanned: empty slots hold time 0 and never count,
  // so the routine needs no event count.
  const int n = omori_rows(t, nevmax, tt, e.p, e.c);
  float sum = 0.0f;
  for (int l = 0; l < n; ++l) sum += (e.k / pow_w[l]) * expf((xmag[slot_w[l]] - mag0) * e.alpha);
  return sum;
}

float trigg_t_rows(const float* t, int nrow, float tt, const etas_params& e, const float* esp) {
  const int n = omori_rows(t, nrow, tt, e.p, e.c);
  quotients(e.k, pow_w, pow_w, n);
  float sum = 0.0f;
  for (int l = 0; l < n; ++l) sum += pow_w[l] * esp[slot_w[l]];
  return sum;
}

float intensity_etas_t(const float* t, float tt, const etas_params& e, const float* xmag,
                       float mag0) {
  float trig = intensity_trigg_etas_t(t, tt, e, xmag, mag0);
  return e.mu + trig;
}

void calc_cdq(int n, float q, float d, const float* esp2, float* cdq) {
  for (int i = 1; i <= n; ++i) base_w[i - 1] = esp2[i] * (d * d);
  powf_many(base_w, q - 1.0f, pow_w, n);
  for (int i = 1; i <= n; ++i) cdq[i] = pow_w[i - 1] * ((q - 1.0f) / pi);
}

void trigg_ts_factors(int n, const etas_params& e, float mag0, float* esp, float* esp2,
                      float* cdq) {
  for (int i = 1; i <= n; ++i) esp2[i] = expf((cat.xmag[i] - mag0) * (e.gamma + e.gamma));
  calc_cdq(n, e.q, e.d, esp2, cdq);
  for (int i = 1; i <= n; ++i) esp[i] = expf((cat.xmag[i] - mag0) * e.alpha);
}

float trigg_ts_row(int j, const etas_params& e, const float* esp, const float* esp2,
                   const float* cdq, float* terms) {
  // Pair m is (j, j - m); its factors sit at m - 1 of the work arrays.
  ts_pair_factors(j, e, esp2, pow_w, pow2_w);
  return row_sums::sum(j - 1, [&](int m) {
    const float term = ts_term(j, m, pow_w, pow2_w, esp, cdq);
    if (terms) terms[m] = term;
    return term;
  });
}

void trigg_ts_rows(int j, const etas_params& e, const float* esp, const float* esp2,
                   const float* cdq, float* sums, float* const* terms) {
  int len[row_sums::rows_at_once];
  for (int r = 0; r < row_sums::rows_at_once; ++r) {
    len[r] = j + r - 1;
    ts_pair_factors(j + r, e, esp2, omori_factor_rows[r], kernel_rows[r]);
  }
  row_sums::sums(
      len,
      [&](int r, int m) {
        const float term = ts_term(j + r, m, omori_factor_rows[r], kernel_rows[r], esp, cdq);
        if (terms) terms[r][m] = term;
        return term;
      },
      sums);
}

float intensity_trigg_etas_ts(int j, const etas_params& e, float mag0) {
  trigg_ts_factors(j - 1, e, mag0, esp_ts, esp2_ts, cdq_ts);
  return trigg_ts_row(j, e, esp_ts, esp2_ts, cdq_ts, nullptr);
}

float intensity_etas_ts(int j, const etas_params& e, float mag0, const float* backrate) {
  float trig = intensity_trigg_etas_ts(j, e, mag0);
  return backrate[j] + trig;
}

namespace {
// Eight rows in the lanes of two four-lane vectors: lane r of a vector
// holds row j + r (or j + 4 + r), and each lane is summed on its own.
typedef float lanes4 __attribute__((vector_size(16)));
constexpr int lane_chunk = 256;  // pairs of each row taken at once
float lane_x[pair_lanes * lane_chunk];
float lane_pow[pair_lanes * lane_chunk];
float tail_x[pair_lanes * pair_lanes];
float tail_pow[pair_lanes * pair_lanes];

inline lanes4 load4(const float* p) {
  lanes4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// omori_sums_t for the rows j .. j + pair_lanes - 1: the pairs of the
// rows are taken once for every job.
void omori_sums_lanes(int j, const omori_sum_job* jobs, int njobs, lanes4* acc) {
  static_assert(pair_lanes == 8, "two vectors of four lanes");
  constexpr int w = pair_lanes;
  // The pairs m = 1 .. j-1 that every row has, a chunk at a time: lane r
  // of pair m is (t(j+r) - t(j+r-m) + c)^mp times esp(j + r - m).
  for (int n = 0; n < 2 * njobs; ++n) acc[n] = lanes4{0.0f, 0.0f, 0.0f, 0.0f};
  for (int m0 = 1; m0 <= j - 1; m0 += lane_chunk) {
    const int count = std::min(lane_chunk, j - m0);
    tpair_lanes(j, m0, count, lane_x);
    for (int n = 0; n < njobs; ++n) {
      const float* esp = jobs[n].esp;
      powf_shifted(lane_x, jobs[n].c, jobs[n].mp, lane_pow, w * count);
      lanes4 s0 = acc[2 * n], s1 = acc[2 * n + 1];
      for (int l = 0; l < count; ++l) {
        const int m = m0 + l;
        s0 += load4(lane_pow + w * l) * load4(esp + j - m);
        s1 += load4(lane_pow + w * l + 4) * load4(esp + j + 4 - m);
      }
      acc[2 * n] = s0;
      acc[2 * n + 1] = s1;
    }
  }
  // Row j + r has r pairs more, m = j .. j + r - 1, summed after the others.
  int nt = 0;
  for (int r = 1; r < w; ++r)
    for (int m = j; m < j + r; ++m) tail_x[nt++] = tpair_at(j + r, m);
  for (int n = 0; n < njobs; ++n) {
    const float* esp = jobs[n].esp;
    powf_shifted(tail_x, jobs[n].c, jobs[n].mp, tail_pow, nt);
    float s[w];
    std::memcpy(s, &acc[2 * n], sizeof(lanes4));
    std::memcpy(s + 4, &acc[2 * n + 1], sizeof(lanes4));
    int k = 0;
    for (int r = 1; r < w; ++r)
      for (int m = j; m < j + r; ++m) s[r] += tail_pow[k++] * esp[j + r - m];
    for (int r = 0; r < w; ++r) jobs[n].sums[j + r] = s[r];
  }
}
}  // namespace

void omori_sums_t(int j1, int j2, const omori_sum_job* jobs, int njobs) {
  // Row j: the pairs (j, j - m), m = 1 .. j-1, summed in that order, the
  // rows side by side: pair_lanes in vector lanes, the last few
  // rows_at_once at a time.
  std::vector<lanes4> acc(2 * static_cast<size_t>(njobs));
  int j = j1;
  for (; j + pair_lanes - 1 <= j2; j += pair_lanes) omori_sums_lanes(j, jobs, njobs, acc.data());
  for (int n = 0; n < njobs; ++n) {
    const float c = jobs[n].c, mp = jobs[n].mp;
    const float* esp = jobs[n].esp;
    float* sums = jobs[n].sums;
    int i = j;
    for (; i + row_sums::rows_at_once - 1 <= j2; i += row_sums::rows_at_once) {
      int len[row_sums::rows_at_once];
      for (int r = 0; r < row_sums::rows_at_once; ++r) {
        len[r] = i + r - 1;
        powf_shifted(tpair_row(i + r) + 1, c, mp, omori_factor_rows[r], len[r]);
      }
      row_sums::sums(
          len, [&](int r, int m) { return omori_factor_rows[r][m - 1] * esp[i + r - m]; },
          sums + i);
    }
    for (; i <= j2; ++i) {
      powf_shifted(tpair_row(i) + 1, c, mp, pow_w, i - 1);
      sums[i] = row_sums::sum(i - 1, [&](int m) { return pow_w[m - 1] * esp[i - m]; });
    }
  }
}

float compute_expectedn(int nlearn, int ntarget, const etas_params& e, float tlength, float* esp) {
  const float mu = e.mu, k = e.k, p = e.p, c = e.c, alpha = e.alpha;
  const int ntot = nlearn + ntarget;
  const float pm1 = p - 1.0f;
  const float om = 1.0f - p;
  for (int i = 1; i <= ntot; ++i) esp[i] = expf(dmag[i] * alpha);
  // Omori integral of each event over its part of the target period: from
  // tstart for a learning event, from its own time for a target event.
  powf_shifted(dtstart + 1, c, om, pow_w, nlearn);
  powf_shifted(dtend + 1, c, om, pow2_w, ntot);
  float s = 0.0f;
  for (int i = 1; i <= nlearn; ++i) {
    float w = (esp[i] / pm1) * (pow_w[i - 1] - pow2_w[i - 1]);
    s += w;
  }
  const float c_om = powf(c, om);
  for (int i = nlearn + 1; i <= ntot; ++i) {
    float w = (esp[i] / pm1) * (c_om - pow2_w[i - 1]);
    s += w;
  }
  return s * k + tlength * mu;
}
