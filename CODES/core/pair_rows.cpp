#include "pair_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "geometry.h"
#include "shared.h"

namespace {
pair_source source = pair_source::tables;

dist_point points[nevmax + 1];  // per-event part of the distances, rows 1..ntot
float trow[nevmax];             // computed row of tpair, [1..j-1]
float r2row[nevmax];            // computed row of r2pair, [1..j-1]
float drow[nevmax];             // distances of row j to rows 1..j-1, in row order

// out[m] = a - x[n + 1 - m] for m = 1..n: the values of x[1..n] taken
// from the last one down, four at a time where SSE2 is there (each the same
// single-precision difference).
void differences_reversed(float a, const float* x, int n, float* out) {
  int m = 1;
#if defined(__SSE2__)
  const __m128 av = _mm_set1_ps(a);
  for (; m + 3 <= n; m += 4) {
    const __m128 v = _mm_loadu_ps(x + n - 2 - m);  // x[n+1-m-3 .. n+1-m]
    const __m128 r = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storeu_ps(out + m, _mm_sub_ps(av, r));
  }
#endif
  for (; m <= n; ++m) out[m] = a - x[n + 1 - m];
}

// out[m] = x[n + 1 - m] * x[n + 1 - m] for m = 1..n, as above.
void squares_reversed(const float* x, int n, float* out) {
  int m = 1;
#if defined(__SSE2__)
  for (; m + 3 <= n; m += 4) {
    const __m128 v = _mm_loadu_ps(x + n - 2 - m);
    const __m128 r = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storeu_ps(out + m, _mm_mul_ps(r, r));
  }
#endif
  for (; m <= n; ++m) {
    const float d = x[n + 1 - m];
    out[m] = d * d;
  }
}
}  // namespace

void use_pair_source(pair_source s) { source = s; }

pair_source current_pair_source() { return source; }

void prepare_pair_points(int first, int last) {
  for (int i = first; i <= last; ++i) points[i] = dist_prepare(cat.ylat[i], cat.xlon[i]);
}

const float* tpair_row(long j) {
  if (source == pair_source::tables) return tpair + j * (j - 1) / 2;
  const int n = static_cast<int>(j - 1);
  differences_reversed(cat.t[j], cat.t, n, trow);
  return trow;
}

const float* r2pair_row(long j) {
  if (source == pair_source::tables) return r2pair + j * (j - 1) / 2;
  const int n = static_cast<int>(j - 1);
  dist_row(points[j], &points[1], n, drow + 1);
  squares_reversed(drow, n, r2row);
  return r2row;
}

float tpair_at(long i, long m) {
  if (source == pair_source::tables) return tpair[i * (i - 1) / 2 + m];
  return cat.t[i] - cat.t[i - m];
}

void tpair_lanes(long j, int m0, int count, float* out) {
  constexpr int w = pair_lanes;
  int l = 0;
  if (source == pair_source::computed) {
    // Lane r of pair m: t(j + r) - t(j + r - m), two runs of times.
    const float* t = cat.t;
#if defined(__SSE2__)
    const __m128 t0 = _mm_loadu_ps(t + j), t1 = _mm_loadu_ps(t + j + 4);
    for (; l < count; ++l) {
      const long m = m0 + l;
      _mm_storeu_ps(out + w * l, _mm_sub_ps(t0, _mm_loadu_ps(t + j - m)));
      _mm_storeu_ps(out + w * l + 4, _mm_sub_ps(t1, _mm_loadu_ps(t + j + 4 - m)));
    }
#endif
    for (; l < count; ++l)
      for (int r = 0; r < w; ++r) out[w * l + r] = t[j + r] - t[j + r - (m0 + l)];
    return;
  }
  const float* row[w];
  for (int r = 0; r < w; ++r) row[r] = tpair + (j + r) * (j + r - 1) / 2 + m0;
#if defined(__SSE2__)
  // Four pairs of four rows at a time, turned from rows into lanes.
  for (; l + 4 <= count; l += 4)
    for (int h = 0; h < w; h += 4) {
      __m128 a0 = _mm_loadu_ps(row[h] + l), a1 = _mm_loadu_ps(row[h + 1] + l);
      __m128 a2 = _mm_loadu_ps(row[h + 2] + l), a3 = _mm_loadu_ps(row[h + 3] + l);
      _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
      _mm_storeu_ps(out + w * l + h, a0);
      _mm_storeu_ps(out + w * (l + 1) + h, a1);
      _mm_storeu_ps(out + w * (l + 2) + h, a2);
      _mm_storeu_ps(out + w * (l + 3) + h, a3);
    }
#endif
  for (; l < count; ++l)
    for (int r = 0; r < w; ++r) out[w * l + r] = row[r][l];
}
