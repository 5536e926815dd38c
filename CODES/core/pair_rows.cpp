#include "pair_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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
