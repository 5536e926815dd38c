// Special functions in single precision: log-gamma, log-factorial with a
// cache, binomial coefficients, the complementary error function, the
// standard normal distribution function and the Kolmogorov-Smirnov
// significance.
#include <cmath>
#include <limits>

#include "fio.h"
#include "special_functions.h"

namespace {
// ln(n!) for n = 0..99, computed on demand; a negative entry is one not
// yet computed.  Kept for the life of the process.
struct factln_cache {
  float a[100];
  factln_cache() {
    for (float& v : a) v = -1.0f;
  }
} cache;
}  // namespace

float gammln(float x) {
  static const float cof[6] = {76.18009f,   -86.50532f,  24.0141f,
                               -1.2317395f, 0.00120858f, -5.36382e-6f};
  float y = x - 1.0f;
  float tmp = y + 5.5f;
  tmp = (y + 0.5f) * logf(tmp) - tmp;
  float ser = 1.0f;
  for (int j = 0; j < 6; ++j) {
    y = y + 1.0f;
    ser = ser + cof[j] / y;
  }
  return tmp + logf(2.5066283f * ser);
}

float factln(int n) {
  if (n < 0) {
    // ln(n!) has no value for a negative n.
    wfree(screen, "negative factorial");
    return std::numeric_limits<float>::quiet_NaN();
  }
  if (n > 99) return gammln(static_cast<float>(n) + 1.0f);
  if (cache.a[n] < 0.0f) cache.a[n] = gammln(static_cast<float>(n) + 1.0f);
  return cache.a[n];
}

float bico(int n, int k) {
  if (k < 0 || k > n) return 0.0f;
  // roundf takes halves away from zero and returns values of 2^23 and
  // above (already integers) and infinity unchanged.
  return roundf(expf(factln(n) - factln(k) - factln(n - k)));
}

float pari(int nneg, int npos, int nruns) {
  const int k1 = nruns / 2 - 1;
  return 2.0f * (bico(nneg - 1, k1) * bico(npos - 1, k1)) / bico(nneg + npos, nneg);
}

float dispari(int nneg, int npos, int nruns) {
  const int k1 = (nruns - 1) / 2;
  const int k2 = (nruns - 3) / 2;
  return (bico(nneg - 1, k2) * bico(npos - 1, k1) + bico(nneg - 1, k1) * bico(npos - 1, k2)) /
         bico(nneg + npos, nneg);
}

float erfcc(float x) {
  const float z = fabsf(x);
  const float t = 1.0f / (1.0f + 0.5f * z);
  // Chebyshev fit, nested from the highest coefficient down.
  float p = 0.17087277f * t - 0.82215223f;
  p = p * t + 1.48851587f;
  p = p * t - 1.13520398f;
  p = p * t + 0.27886807f;
  p = p * t - 0.18628806f;
  p = p * t + 0.09678418f;
  p = p * t + 0.37409196f;
  p = p * t + 1.00002368f;
  p = p * t;
  const float r = t * expf(p - z * z - 1.26551223f);
  return x >= 0.0f ? r : 2.0f - r;
}

float gaussp(float x) { return 0.5f * erfcc(-(x / 1.4142135f)); }

float probks(float alam) {
  constexpr float eps1 = 0.001f, eps2 = 1.0e-8f;
  const float a2 = -2.0f * (alam * alam);
  float fac = 2.0f, sum = 0.0f, termbf = 0.0f;
  for (int j = 1; j <= 100; ++j) {
    const float term = fac * expf(a2 * static_cast<float>(j * j));
    sum = sum + term;
    if (fabsf(term) <= eps1 * termbf || fabsf(term) <= eps2 * sum) return sum;
    fac = -fac;
    termbf = fabsf(term);
  }
  // The series did not settle (alam near 0, or not a number).
  return 1.0f;
}

float cdfexp(float x) { return 1.0f - expf(-x); }
