// Median by successive binning: the values are binned over one standard
// deviation on each side of the mean; the bin holding the median is then
// binned again, 1000 times finer, until its values are all equal or few
// enough to be sorted.
#include "mapmedian_median.h"

#include <cmath>

#include "shared.h"

namespace {

constexpr int nbins = 1000;  // bins 0..1000
constexpr int nsort = 20;    // a group of at most this many values is sorted

struct bins {
  float scale, lo, hi;
  int bottom;
  int count[nbins + 1];

  void clear() {
    bottom = 0;
    for (int& c : count) c = 0;
  }
  // Values below lo count in the bottom, those from hi up are not counted.
  // Rounding of lo and hi can put a value just below hi beyond the last
  // bin; it is not counted either.
  void add(float v) {
    if (v < lo) {
      ++bottom;
    } else if (v < hi) {
      const float b = truncf((v - lo) * scale);
      if (b <= static_cast<float>(nbins)) ++count[static_cast<int>(b)];
    }
  }
};

bins h;

// Ascending insertion sort of x(r..n): each value moves left past every
// earlier value that is not smaller than it.
void insertion_sort(float* x, int r, int n) {
  for (int i = r + 1; i <= n; ++i) {
    const float v = x[i];
    int j = i - 1;
    while (j >= r && x[j] >= v) {
      x[j + 1] = x[j];
      --j;
    }
    x[j + 1] = v;
  }
}

// The k-th value of the group x(r..n) by sorting it.
float sorted_pick(float* x, int r, int n, int k) {
  insertion_sort(x, r, n);
  int m = r - 1 + k;
  if (m > n) m = n;
  if (m < r) m = r;
  imed = m;
  return x[m];
}

}  // namespace

float bmedian(int n, float* x) {
  if (n < 1) return 0.0f;
  const float fn = static_cast<float>(n);
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) sum += x[i];
  const float mean = sum / fn;
  float ss = 0.0f;
  for (int i = 1; i <= n; ++i) ss += (x[i] - mean) * (x[i] - mean);
  const float sd = sqrtf(ss / fn);

  h.scale = 1000.0f / (sd + sd);
  h.lo = mean - sd;
  h.hi = mean + sd;
  h.clear();
  for (int i = 1; i <= n; ++i) h.add(x[i]);

  if (n % 2 == 0) return 0.0f;
  if (sd == 0.0f) return x[1];

  int k = (n + 1) / 2;  // rank sought within the group x(r..n)
  int r = 1;
  for (;;) {
    // The median bin: the first at which the running count reaches k.  In
    // exact arithmetic it always exists and lies above the bottom; should
    // rounding leave the count short, the group is sorted instead.
    int running = h.bottom;
    int b = -1;
    if (running < k) {
      for (int bin = 0; bin <= nbins; ++bin) {
        running += h.count[bin];
        if (running >= k) {
          b = bin;
          break;
        }
      }
    }
    if (b < 0 || !std::isfinite(h.scale)) return sorted_pick(x, r, n, k);
    const int k_group = k;
    k = k + h.count[b] - running;

    const float old_scale = h.scale, old_lo = h.lo;
    const float fb = static_cast<float>(b);
    h.scale = 1000.0f * old_scale;
    h.lo = fb / old_scale + old_lo;
    h.hi = (fb + 1.0f) / old_scale + old_lo;
    h.clear();

    // Move the values of the median bin to the end, binning each at the
    // finer scale.
    const int r_old = r;
    int i = r;
    r = n + 1;
    while (i < r) {
      if (truncf((x[i] - old_lo) * old_scale) == fb) {
        --r;
        const float v = x[i];
        x[i] = x[r];
        x[r] = v;
        imed = i;
        h.add(x[r]);
      } else {
        ++i;
      }
    }
    if (r > n) {  // no value left in the bin (only rounding can do this)
      return sorted_pick(x, r_old, n, k_group);
    }

    bool equal = true;
    for (int j = r + 1; j <= n; ++j)
      if (x[j] != x[r]) {
        equal = false;
        break;
      }
    if (equal) return x[r];
    if (n + 1 - r <= nsort) break;
  }
  return sorted_pick(x, r, n, k);
}
