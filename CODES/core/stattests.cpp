// The one-sample Kolmogorov-Smirnov test and the runs test of the signs of
// a series about its mean.
#include <cmath>
#include <cstdint>
#include <vector>

#include "sorting.h"
#include "special_functions.h"
#include "stattests.h"

void ksone(float* x, int n, float (*cdf)(float), float& dks, float& prob) {
  sort(n, x);
  const float en = static_cast<float>(n);
  dks = 0.0f;
  float fo = 0.0f;
  for (int j = 1; j <= n; ++j) {
    const float fn = static_cast<float>(j) / en;
    const float ff = cdf(x[j]);
    const float d1 = fabsf(fo - ff), d2 = fabsf(fn - ff);
    const float dt = d2 > d1 ? d2 : d1;
    if (dt > dks) dks = dt;
    fo = fn;
  }
  const float s = sqrtf(en);
  prob = probks(dks * ((0.11f / s + s) + 0.12f));
}

void runs(const float* x, int n, float& prob, float& /*dummy*/) {
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) sum += x[i];
  const float mean = static_cast<float>(static_cast<double>(sum) / n);

  std::vector<float> dev(static_cast<size_t>(n > 0 ? n : 0) + 1);
  int nneg = 0, npos = 0;
  for (int i = 1; i <= n; ++i) {
    dev[i] = x[i] - mean;
    if (dev[i] < 0.0f) ++nneg;
    if (dev[i] >= 0.0f) ++npos;
  }
  // Runs: maximal stretches of deviations of one sign (sign bit set or not).
  int nruns = 1;
  for (int i = 2; i <= n; ++i)
    if (std::signbit(dev[i]) != std::signbit(dev[i - 1])) ++nruns;

  if ((nneg < npos ? nneg : npos) <= 19) {
    // Exact lower tail: probability of nruns runs or fewer.
    prob = 0.0f;
    for (int r = 2; r <= nruns; ++r)
      prob += (r % 2 == 0) ? pari(nneg, npos, r) : dispari(nneg, npos, r);
    return;
  }
  // Normal approximation, no continuity correction.  The counts enter as
  // exact integer products; 64-bit products keep the variance right for
  // series of more than a few hundred values, where 4-byte products would
  // wrap around.
  const std::int64_t a = nneg, b = npos, nab = a + b;
  const std::int64_t two_ab = 2 * a * b;
  const float xmu =
      static_cast<float>(1.0 + static_cast<double>(two_ab) / static_cast<double>(nab));
  const float sig2 = static_cast<float>(static_cast<double>(two_ab * (two_ab - a - b)) /
                                        static_cast<double>(nab * nab * (nab - 1)));
  const float z = static_cast<float>((static_cast<double>(nruns) - static_cast<double>(xmu)) /
                                     static_cast<double>(sqrtf(sig2)));
  prob = gaussp(z);
}
