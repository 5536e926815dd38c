// Maximum-likelihood b-value above a cut-off magnitude (Aki's estimator
// with the correction for binned magnitudes) and its Shi-Bolt error.
#include <cmath>
#include <cstdint>
#include <vector>

void mle_bvalue(int n, const float* mag, float xmc, float dm, float& b, float& sig1, float& sig2) {
  static std::vector<float> mag2;
  if (mag2.size() < static_cast<size_t>(n) + 1) mag2.resize(static_cast<size_t>(n) + 1);
  // Magnitudes at or above the lower edge of the cut-off bin.
  const double edge = static_cast<double>(xmc) - static_cast<double>(dm) * 0.5;
  int nn = 0;
  float s = 0.0f;
  for (int i = 1; i <= n; ++i) {
    if (static_cast<double>(mag[i]) >= edge) {
      mag2[++nn] = mag[i];
      s += mag[i];
    }
  }
  const float mean = s / static_cast<float>(nn);
  const float num = static_cast<float>(nn) * 0.43429446f;  // N log10(e)
  b = static_cast<float>(static_cast<double>(num) /
                         (static_cast<double>(s) - edge * static_cast<double>(nn)));
  sig1 = b / sqrtf(static_cast<float>(nn));
  float v = 0.0f;
  for (int i = 1; i <= nn; ++i) {
    const float d = mag2[i] - mean;
    v += d * d;
  }
  // N(N - 1) in 64 bits: beyond 46341 magnitudes it leaves 4-byte range.
  const std::int64_t nn1 = static_cast<std::int64_t>(nn - 1) * nn;
  const float var = static_cast<float>(static_cast<double>(v) / static_cast<double>(nn1));
  sig2 = static_cast<float>(static_cast<double>(b * b) * static_cast<double>(sqrtf(var)) *
                            2.302585092994046);
}
