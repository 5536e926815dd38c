// Adaptive kernel bandwidths and the kernel-smoothed background map.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "etas.h"
#include "fio.h"

namespace {
float dnear[nevmax + 1];  // distances from one event to all others
float sq[nevmax + 1];     // squared bandwidths
float ex[nevmax + 1];     // kernel exponents at one cell
}  // namespace

// The bandwidth of an event is the first of dpmin, dpmin + dpmin, ... (a
// running single-precision sum) whose closed disc holds np other events,
// that is the first repeated sum not below the np-th smallest distance to
// the other events.  Distances that are not numbers never count.  The
// repeated sums are the same for every event, so they are kept in a table
// grown as far as the farthest bandwidth needs.
void compute_dp(int np, int nlearn, int ntarget, float dpmin, float* dp) {
  const int ntot = nlearn + ntarget;
  for (int i = nlearn + 1; i <= ntot; ++i) dp[i] = dpmin;
  if (np <= 0) return;
  std::vector<float> steps{dpmin};
  for (int i = nlearn + 1; i <= ntot; ++i) {
    int n = 0;
    const long base = static_cast<long>(i) * (i - 1) / 2;
    for (int j = 1; j < i; ++j) {
      const float r = rpair[base + (i - j)];
      if (!std::isnan(r)) dnear[n++] = r;
    }
    for (int l = i + 1; l <= ntot; ++l) {
      const float r = rpair[static_cast<long>(l) * (l - 1) / 2 + (l - i)];
      if (!std::isnan(r)) dnear[n++] = r;
    }
    if (n < np)
      fatal("compute_dp: event " + std::to_string(i) + " has " + std::to_string(n) +
            " other events with a distance, fewer than the " + std::to_string(np) +
            " neighbours a bandwidth must hold (np must not exceed ntot - 1 = " +
            std::to_string(ntot - 1) + ")");
    std::nth_element(dnear, dnear + (np - 1), dnear + n);
    const float need = dnear[np - 1];
    while (!(steps.back() >= need)) {
      const float next = dpmin + steps.back();
      if (!(next > steps.back()))
        fatal("compute_dp: the bandwidth of event " + std::to_string(i) + " stops growing at " +
              std::to_string(steps.back()) + " km before reaching " + std::to_string(need) +
              " km (bandwidth step " + std::to_string(dpmin) +
              " km; it must be positive and not too small)");
      steps.push_back(next);
    }
    dp[i] = *std::lower_bound(steps.begin(), steps.end(), need);
  }
}

void compute_grid_background(const float* trig_prob, const float* dp, int nlearn, int ntarget,
                             int ncells, float tlength) {
  const int ntot = nlearn + ntarget;
  for (int i = nlearn + 1; i <= ntot; ++i) sq[i] = dp[i] * dp[i];
  for (int j = 1; j <= ncells; ++j) {
    const float* dc = dcell + static_cast<long>(j - 1) * ntot;
    for (int i = nlearn + 1; i <= ntot; ++i) {
      const float d = dc[i];
      ex[i] = (d * d) / (sq[i] + sq[i]);
    }
    float sum = 0.0f;
    for (int i = nlearn + 1; i <= ntot; ++i)
      sum = sum + expf(-ex[i]) * (1.0f - trig_prob[i]) / (6.2831855f * sq[i]);
    grid.valcell[j] = grid.areacell[j] * (sum / tlength);
  }
}
