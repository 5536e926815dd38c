// Residual (transformed) times: the compensator of the time-only model
// from tstart to each target event.
//
// Reads the shared records cat (times), tpair (its rows through
// pair_rows.h), dmag and dtstart; writes none (results go to tau).
#include "residuals.h"

#include <cmath>

#include "pair_rows.h"
#include "powf_many.h"
#include "row_sums.h"
#include "shared.h"

namespace {
float eprod[nevmax + 1];   // productivity of each event, k included
float eshare[nevmax + 1];  // eprod / (p - 1)
float cstart[nevmax + 1];  // (dtstart + c)^(1-p) of each learning event
// (tpair + c)^(1-p) of a row, m - 1 for pair m; rows side by side.
float cpair[row_sums::rows_at_once][nevmax];
float s1_rows[row_sums::rows_at_once];
float s2_rows[row_sums::rows_at_once];
}  // namespace

void compute_residuals(int nlearn, int ntarget, const etas_params& e, float tstart, float* tau) {
  const float mu = e.mu, k = e.k, p = e.p, c = e.c, alpha = e.alpha;
  const int ntot = nlearn + ntarget;
  for (int i = 1; i <= ntot; ++i) eprod[i] = expf(dmag[i] * alpha) * k;
  const float pm1 = p - 1.0f;
  const float p1 = 1.0f - p;
  const float cpow = powf(c, p1);
  for (int i = 1; i <= ntot; ++i) eshare[i] = eprod[i] / pm1;
  powf_shifted(dtstart + 1, c, p1, cstart + 1, nlearn);

  // Row j + r of a group, pair m is (j + r, j + r - m).  Learning events:
  // the integral of each one's rate from tstart to t(j + r), from event
  // nlearn down to event 1 (term m for event nlearn + 1 - m).
  auto learning = [&](int r, long j, int m) {
    const long i = nlearn + 1 - m;
    return eshare[i] * (cstart[i] - cpair[r][j + r - i - 1]);
  };
  // Earlier target events: the integral from t(i) to t(j + r), from event
  // j + r - 1 down to event nlearn + 1 (term m for event j + r - m).
  auto target = [&](int r, long j, int m) { return eshare[j + r - m] * (cpow - cpair[r][m - 1]); };
  long j = nlearn + 1;
  for (; j + row_sums::rows_at_once - 1 <= ntot; j += row_sums::rows_at_once) {
    int len1[row_sums::rows_at_once], len2[row_sums::rows_at_once];
    for (int r = 0; r < row_sums::rows_at_once; ++r) {
      powf_shifted(tpair_row(j + r) + 1, c, p1, cpair[r], static_cast<int>(j + r - 1));
      len1[r] = nlearn;
      len2[r] = static_cast<int>(j + r - 1 - nlearn);
    }
    row_sums::sums(
        len1, [&](int r, int m) { return learning(r, j, m); }, s1_rows);
    row_sums::sums(
        len2, [&](int r, int m) { return target(r, j, m); }, s2_rows);
    for (int r = 0; r < row_sums::rows_at_once; ++r)
      tau[j + r] = (cat.t[j + r] - tstart) * mu + (s1_rows[r] + s2_rows[r]);
  }
  for (; j <= ntot; ++j) {
    powf_shifted(tpair_row(j) + 1, c, p1, cpair[0], static_cast<int>(j - 1));
    const float s1 = row_sums::sum(nlearn, [&](int m) { return learning(0, j, m); });
    const float s2 =
        row_sums::sum(static_cast<int>(j - 1 - nlearn), [&](int m) { return target(0, j, m); });
    tau[j] = (cat.t[j] - tstart) * mu + (s1 + s2);
  }
}
