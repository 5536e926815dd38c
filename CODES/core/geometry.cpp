// Distances and displacements on the Earth.
//
// dist works on an ellipsoidal local radius in double precision and rounds
// the distance to single precision; trainv moves a point on a sphere of
// 6367 km, in single precision.
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>

// GCC 12's AVX-512 intrinsics pass a deliberately undefined source operand,
// which its own -Wuninitialized reports inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "forced_path.h"
#include "geometry.h"

namespace {

// Degrees to radians: the single-precision pi times 1/180, in double.
const double deg2rad = static_cast<double>(3.1415927f) * (1.0 / 180.0);
// Equatorial radius (km) and flattening, single-precision constants.
const double earth_a = static_cast<double>(6378.14f);
const double earth_f = static_cast<double>(static_cast<float>(1.0 / 298.25));

// acos(c) for 0.99 < c <= 1 as 2 asin(sqrt(u)), u = (1 - c)/2 (exact there),
// with the series asin(s)/s = sum of (2n)!/(4^n (n!)^2 (2n+1)) u^n to n = 8:
// within a few units in the last place of the exact value, for the rounding
// test in dist_pre.
double acos_near_one(double c) {
  const double u = (1.0 - c) * 0.5;
  const double u2 = u * u, u4 = u2 * u2;
  const double p = (1.0 + u * (1.0 / 6.0)) + u2 * (3.0 / 40.0 + u * (5.0 / 112.0)) +
                   u4 * ((35.0 / 1152.0 + u * (63.0 / 2816.0)) +
                         u2 * (231.0 / 13312.0 + u * (143.0 / 10240.0)) + u4 * (6435.0 / 557056.0));
  return 2.0 * (std::sqrt(u) * p);
}

}  // namespace

dist_point dist_prepare(float lat, float lon) {
  dist_point p;
  p.lat = lat;
  p.lon = lon;
  const double phi = lat * deg2rad;
  const double lam = lon * deg2rad;
  const double sphi = std::sin(phi);
  const double cphi = std::cos(phi);
  p.r = earth_a * (1.0 - earth_f * (sphi * sphi));
  p.x = p.r * cphi * std::cos(lam);
  p.y = p.r * cphi * std::sin(lam);
  p.z = p.r * sphi;
  p.n2 = p.x * p.x + p.y * p.y + p.z * p.z;
  return p;
}

float dist_pre(const dist_point& a, const dist_point& b) {
  if (a.lat == b.lat && a.lon == b.lon) return 0.0f;
  double c = (a.x * b.x + a.y * b.y + a.z * b.z) / std::sqrt(a.n2 * b.n2);
  // Rounding can push the cosine of two very close points to 1 or above,
  // and that of two nearly antipodal points below -1.
  if (c >= 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double rr = std::sqrt(a.r * b.r);
  // Near points: the single-precision distance from a close approximation
  // of acos wherever all values within 2^-40 of it (far more than the two
  // can differ) round to the same float; the library's acos otherwise.
  if (c > 0.99) {
    const double approx = rr * acos_near_one(c);
    const float f = static_cast<float>(approx);
    if (static_cast<float>(approx * (1.0 - 0x1p-40)) == f &&
        static_cast<float>(approx * (1.0 + 0x1p-40)) == f)
      return f;
  }
  return static_cast<float>(rr * std::acos(c));
}

namespace {
// c0 + u c1 in eight lanes.
__attribute__((target("avx512f"))) inline __m512d lin(__m512d u, double c0, double c1) {
  return _mm512_add_pd(_mm512_set1_pd(c0), _mm512_mul_pd(u, _mm512_set1_pd(c1)));
}

// Eight distances from a at once, the lanes the rounding test of dist_pre
// decides for the near-point series (bit m of the result); the others are
// left to dist_pre.  Every operation is the one of dist_pre, in its order.
// (Kept out of line: inlined, the undefined source operands of the
// gathers would draw -Wmaybe-uninitialized at the caller.)
__attribute__((target("avx512f"), noinline)) unsigned dist8(const dist_point& a,
                                                            const dist_point* b, float* out) {
  constexpr int stride = sizeof(dist_point) / sizeof(double);
  const __m256i idx =
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(stride));
  const double* base = reinterpret_cast<const double*>(b);
  const __m512d bx = _mm512_i32gather_pd(idx, base + offsetof(dist_point, x) / 8, 8);
  const __m512d by = _mm512_i32gather_pd(idx, base + offsetof(dist_point, y) / 8, 8);
  const __m512d bz = _mm512_i32gather_pd(idx, base + offsetof(dist_point, z) / 8, 8);
  const __m512d bn2 = _mm512_i32gather_pd(idx, base + offsetof(dist_point, n2) / 8, 8);
  const __m512d br = _mm512_i32gather_pd(idx, base + offsetof(dist_point, r) / 8, 8);
  // Points at the same coordinates are left to dist_pre (a distance of 0).
  const __m256i idxf =
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(2 * stride));
  const float* basef = reinterpret_cast<const float*>(b);
  const __m256 blat =
      _mm256_i32gather_ps(basef + offsetof(dist_point, lat) / sizeof(float), idxf, 4);
  const __m256 blon =
      _mm256_i32gather_ps(basef + offsetof(dist_point, lon) / sizeof(float), idxf, 4);
  // (Floats compared as the doubles they convert to exactly.)
  const __mmask8 same =
      _mm512_cmp_pd_mask(_mm512_cvtps_pd(blat), _mm512_set1_pd(a.lat), _CMP_EQ_OQ) &
      _mm512_cmp_pd_mask(_mm512_cvtps_pd(blon), _mm512_set1_pd(a.lon), _CMP_EQ_OQ);
  const __m512d dot = _mm512_add_pd(
      _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(a.x), bx), _mm512_mul_pd(_mm512_set1_pd(a.y), by)),
      _mm512_mul_pd(_mm512_set1_pd(a.z), bz));
  const __m512d c = _mm512_div_pd(dot, _mm512_sqrt_pd(_mm512_mul_pd(_mm512_set1_pd(a.n2), bn2)));
  const __mmask8 near = _mm512_cmp_pd_mask(c, _mm512_set1_pd(0.99), _CMP_GT_OQ) &
                        _mm512_cmp_pd_mask(c, _mm512_set1_pd(1.0), _CMP_LT_OQ);
  const __m512d rr = _mm512_sqrt_pd(_mm512_mul_pd(_mm512_set1_pd(a.r), br));
  const __m512d u = _mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), c), _mm512_set1_pd(0.5));
  const __m512d u2 = _mm512_mul_pd(u, u), u4 = _mm512_mul_pd(u2, u2);
  const __m512d p = _mm512_add_pd(
      _mm512_add_pd(lin(u, 1.0, 1.0 / 6.0), _mm512_mul_pd(u2, lin(u, 3.0 / 40.0, 5.0 / 112.0))),
      _mm512_mul_pd(
          u4,
          _mm512_add_pd(_mm512_add_pd(lin(u, 35.0 / 1152.0, 63.0 / 2816.0),
                                      _mm512_mul_pd(u2, lin(u, 231.0 / 13312.0, 143.0 / 10240.0))),
                        _mm512_mul_pd(u4, _mm512_set1_pd(6435.0 / 557056.0)))));
  const __m512d acos_c = _mm512_mul_pd(_mm512_set1_pd(2.0), _mm512_mul_pd(_mm512_sqrt_pd(u), p));
  const __m512d approx = _mm512_mul_pd(rr, acos_c);
  const __m256 f = _mm512_cvtpd_ps(approx);
  const __m256 flo = _mm512_cvtpd_ps(_mm512_mul_pd(approx, _mm512_set1_pd(1.0 - 0x1p-40)));
  const __m256 fhi = _mm512_cvtpd_ps(_mm512_mul_pd(approx, _mm512_set1_pd(1.0 + 0x1p-40)));
  const __m512d fd = _mm512_cvtps_pd(f);
  const __mmask8 sure = _mm512_cmp_pd_mask(_mm512_cvtps_pd(flo), fd, _CMP_EQ_OQ) &
                        _mm512_cmp_pd_mask(_mm512_cvtps_pd(fhi), fd, _CMP_EQ_OQ);
  _mm256_storeu_ps(out, f);
  return static_cast<unsigned>(near & sure & static_cast<__mmask8>(~same));
}

// The eight-lane rows; undecided lanes go to dist_pre.
__attribute__((target("avx512f"))) void row8(const dist_point& a, const dist_point* b, int n,
                                             float* out) {
  int m = 0;
  for (; m + 8 <= n; m += 8) {
    const unsigned done = dist8(a, b + m, out + m);
    if (done != 0xffu)
      for (int l = 0; l < 8; ++l)
        if (!(done >> l & 1)) out[m + l] = dist_pre(a, b[m + l]);
  }
  for (; m < n; ++m) out[m] = dist_pre(a, b[m]);
  _mm256_zeroupper();
}

// ------------------------------------------------------------- AVX2
// c0 + u c1 in four lanes.
__attribute__((target("avx2"))) inline __m256d lin4(__m256d u, double c0, double c1) {
  return _mm256_add_pd(_mm256_set1_pd(c0), _mm256_mul_pd(u, _mm256_set1_pd(c1)));
}

// k[0] + z k[1] + z^2 k[2] + ... by Horner's rule, in four lanes.
__attribute__((target("avx2"))) inline __m256d horner4(__m256d z, std::initializer_list<double> k) {
  const double* c = std::data(k) + k.size() - 1;
  __m256d r = _mm256_set1_pd(*c);
  while (c-- != std::data(k)) r = _mm256_add_pd(_mm256_set1_pd(*c), _mm256_mul_pd(z, r));
  return r;
}

// asin(s) = s + s R(z) for |s| <= 0.5, z = s*s: the rational approximation
// of R of Sun's fdlibm (error below 2^-58 on that range).
__attribute__((target("avx2"))) inline __m256d asin_small(__m256d s, __m256d z) {
  const __m256d num =
      _mm256_mul_pd(z, horner4(z, {1.66666666666666657415e-01, -3.25565818622400915405e-01,
                                   2.01212532134862925881e-01, -4.00555345006794114027e-02,
                                   7.91534994289814532176e-04, 3.47933107596021167570e-05}));
  const __m256d den = horner4(z, {1.0, -2.40339491173441421878e+00, 2.02094576023350569471e+00,
                                  -6.88283971605453293030e-01, 7.70381505559019352791e-02});
  return _mm256_add_pd(s, _mm256_mul_pd(s, _mm256_div_pd(num, den)));
}

// acos(c) for -1 <= c <= 1 in four lanes: pi/2 - asin(c) for |c| <= 1/2,
// 2 asin(sqrt((1 - c)/2)) above, pi - 2 asin(sqrt((1 + c)/2)) below (1 - |c|
// exact there).  Relative error a few units in the last place: for the
// rounding test of dist_pre, never for a value kept as it is.
__attribute__((target("avx2"))) inline __m256d acos4(__m256d c) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d ac = _mm256_andnot_pd(_mm256_set1_pd(-0.0), c);
  const __m256d big = _mm256_cmp_pd(ac, half, _CMP_GT_OQ);
  const __m256d zb = _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), ac), half);
  const __m256d z = _mm256_blendv_pd(_mm256_mul_pd(c, c), zb, big);
  const __m256d s = _mm256_blendv_pd(c, _mm256_sqrt_pd(zb), big);
  const __m256d as = asin_small(s, z);
  const double pi = 3.141592653589793, pi2 = 1.5707963267948966;
  const __m256d twice = _mm256_add_pd(as, as);
  const __m256d far_side = _mm256_blendv_pd(twice, _mm256_sub_pd(_mm256_set1_pd(pi), twice),
                                            _mm256_cmp_pd(c, _mm256_setzero_pd(), _CMP_LT_OQ));
  return _mm256_blendv_pd(_mm256_sub_pd(_mm256_set1_pd(pi2), as), far_side, big);
}

// The point as six doubles: the two float coordinates, r, x, y, z, n2.
static_assert(sizeof(dist_point) == 6 * sizeof(double) && offsetof(dist_point, lat) == 0 &&
                  offsetof(dist_point, lon) == 4 && offsetof(dist_point, r) == 8 &&
                  offsetof(dist_point, x) == 16 && offsetof(dist_point, y) == 24 &&
                  offsetof(dist_point, z) == 32 && offsetof(dist_point, n2) == 40,
              "the four-lane distances read dist_point as six doubles");

// Four lanes of everything dist_pre computes for the points b[0..3]:
// the cosine, the mean radius, the single-precision near-point distance,
// and (bit m) the lanes the rounding test decides for that distance.
// Every operation is the one of dist_pre, in its order (no fused
// multiply-adds).  The points are read with four plain loads and put in
// lanes by permutations.
struct lanes4 {
  __m256d c, rr;
  __m128 f;
  unsigned done;
};

__attribute__((target("avx2"))) inline lanes4 dist4(const dist_point& a, const dist_point* b) {
  const double* q = reinterpret_cast<const double*>(b);
  const __m256d p0 = _mm256_loadu_pd(q), p1 = _mm256_loadu_pd(q + 6);
  const __m256d p2 = _mm256_loadu_pd(q + 12), p3 = _mm256_loadu_pd(q + 18);
  const __m256d t0 = _mm256_unpacklo_pd(p0, p1), t1 = _mm256_unpackhi_pd(p0, p1);
  const __m256d t2 = _mm256_unpacklo_pd(p2, p3), t3 = _mm256_unpackhi_pd(p2, p3);
  const __m256d latlon = _mm256_permute2f128_pd(t0, t2, 0x20);
  const __m256d br = _mm256_permute2f128_pd(t1, t3, 0x20);
  const __m256d bx = _mm256_permute2f128_pd(t0, t2, 0x31);
  const __m256d by = _mm256_permute2f128_pd(t1, t3, 0x31);
  const __m256d zn02 =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(q + 4)), _mm_loadu_pd(q + 16), 1);
  const __m256d zn13 =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(q + 10)), _mm_loadu_pd(q + 22), 1);
  const __m256d bz = _mm256_unpacklo_pd(zn02, zn13);
  const __m256d bn2 = _mm256_unpackhi_pd(zn02, zn13);
  // Points at the same coordinates (compared as floats, as dist_pre does)
  // are left to dist_pre: a distance of 0.
  const __m256 eq = _mm256_cmp_ps(
      _mm256_castpd_ps(latlon),
      _mm256_setr_ps(a.lat, a.lon, a.lat, a.lon, a.lat, a.lon, a.lat, a.lon), _CMP_EQ_OQ);
  const unsigned same = static_cast<unsigned>(
      _mm256_movemask_pd(_mm256_castps_pd(_mm256_and_ps(eq, _mm256_permute_ps(eq, 0xb1)))));
  const __m256d dot = _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(a.x), bx), _mm256_mul_pd(_mm256_set1_pd(a.y), by)),
      _mm256_mul_pd(_mm256_set1_pd(a.z), bz));
  lanes4 v;
  v.c = _mm256_div_pd(dot, _mm256_sqrt_pd(_mm256_mul_pd(_mm256_set1_pd(a.n2), bn2)));
  const unsigned near = static_cast<unsigned>(
      _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(v.c, _mm256_set1_pd(0.99), _CMP_GT_OQ),
                                       _mm256_cmp_pd(v.c, _mm256_set1_pd(1.0), _CMP_LT_OQ))));
  v.rr = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_set1_pd(a.r), br));
  const __m256d u = _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), v.c), _mm256_set1_pd(0.5));
  const __m256d u2 = _mm256_mul_pd(u, u), u4 = _mm256_mul_pd(u2, u2);
  const __m256d p = _mm256_add_pd(
      _mm256_add_pd(lin4(u, 1.0, 1.0 / 6.0), _mm256_mul_pd(u2, lin4(u, 3.0 / 40.0, 5.0 / 112.0))),
      _mm256_mul_pd(
          u4,
          _mm256_add_pd(_mm256_add_pd(lin4(u, 35.0 / 1152.0, 63.0 / 2816.0),
                                      _mm256_mul_pd(u2, lin4(u, 231.0 / 13312.0, 143.0 / 10240.0))),
                        _mm256_mul_pd(u4, _mm256_set1_pd(6435.0 / 557056.0)))));
  __m256d acos_c = _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_mul_pd(_mm256_sqrt_pd(u), p));
  // Far points (-1 <= c <= 0.99), where dist_pre takes the library's acos:
  // an approximation within a few units in the last place under the same
  // rounding test, so that only the pairs the test cannot vouch for pay
  // for the library's acos.
  const __m256d farv = _mm256_and_pd(_mm256_cmp_pd(v.c, _mm256_set1_pd(0.99), _CMP_LE_OQ),
                                     _mm256_cmp_pd(v.c, _mm256_set1_pd(-1.0), _CMP_GE_OQ));
  const unsigned far = static_cast<unsigned>(_mm256_movemask_pd(farv));
  if (far) acos_c = _mm256_blendv_pd(acos_c, acos4(v.c), farv);
  const __m256d approx = _mm256_mul_pd(v.rr, acos_c);
  v.f = _mm256_cvtpd_ps(approx);
  const __m128 flo = _mm256_cvtpd_ps(_mm256_mul_pd(approx, _mm256_set1_pd(1.0 - 0x1p-40)));
  const __m128 fhi = _mm256_cvtpd_ps(_mm256_mul_pd(approx, _mm256_set1_pd(1.0 + 0x1p-40)));
  const unsigned sure = static_cast<unsigned>(
      _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(flo, v.f), _mm_cmpeq_ps(fhi, v.f))));
  v.done = (near | far) & sure & ~same & 0xfu;
  return v;
}

// The four-lane rows.  A lane the test leaves undecided takes the
// library's acos of its cosine, as dist_pre does there; a lane at the
// same coordinates, or whose cosine dist_pre clamps, goes to dist_pre.
__attribute__((target("avx2"))) void row4(const dist_point& a, const dist_point* b, int n,
                                          float* out) {
  int m = 0;
  for (; m + 4 <= n; m += 4) {
    const lanes4 v = dist4(a, b + m);
    _mm_storeu_ps(out + m, v.f);
    if (v.done != 0xfu) {
      alignas(32) double c[4], rr[4];
      _mm256_store_pd(c, v.c);
      _mm256_store_pd(rr, v.rr);
      for (int l = 0; l < 4; ++l)
        if (!(v.done >> l & 1)) {
          const dist_point& q = b[m + l];
          const bool same = a.lat == q.lat && a.lon == q.lon;
          out[m + l] = !same && c[l] >= -1.0 && c[l] < 1.0
                           ? static_cast<float>(rr[l] * std::acos(c[l]))
                           : dist_pre(a, q);
        }
    }
  }
  for (; m < n; ++m) out[m] = dist_pre(a, b[m]);
  _mm256_zeroupper();
}

bool cpu_has(dist_path path) {
  __builtin_cpu_init();
  switch (path) {
    case dist_path::avx512:
      return __builtin_cpu_supports("avx512f") != 0;
    case dist_path::avx2:
      return __builtin_cpu_supports("avx2") != 0;
    default:
      return true;
  }
}

// The widest path the processor has: the one a program starts on.
dist_path widest_path() {
  return cpu_has(dist_path::avx512) ? dist_path::avx512
         : cpu_has(dist_path::avx2) ? dist_path::avx2
                                    : dist_path::plain;
}

dist_path row_path = widest_path();

bool take(dist_path path) {
  if (!cpu_has(path)) return false;
  row_path = path != dist_path::automatic ? path : widest_path();
  return true;
}

// ETAS_DIST_PATH=avx512, avx2 or plain in the environment starts a program
// on that path, so that a whole run can be compared with the path of
// another processor.  A path this processor does not have stops the
// program: a comparison must not pass on a path that never ran.
const path_name<dist_path> path_names[] = {{"automatic", dist_path::automatic},
                                           {"avx512", dist_path::avx512},
                                           {"avx2", dist_path::avx2},
                                           {"plain", dist_path::plain}};
const bool path_from_environment = [] {
  take_path_from_environment("ETAS_DIST_PATH", path_names, take);
  return true;
}();
}  // namespace

void dist_row(const dist_point& a, const dist_point* b, int n, float* out) {
  switch (row_path) {
    case dist_path::avx512:
      row8(a, b, n, out);
      return;
    case dist_path::avx2:
      row4(a, b, n, out);
      return;
    default:
      for (int m = 0; m < n; ++m) out[m] = dist_pre(a, b[m]);
  }
}

bool dist_row_use(dist_path path) { return take(path); }

bool dist_path_available(dist_path path) { return cpu_has(path); }

float dist(float lat1, float lon1, float lat2, float lon2) {
  return dist_pre(dist_prepare(lat1, lon1), dist_prepare(lat2, lon2));
}

void trainv(float lon0, float lat0, float& lon, float& lat, float dx, float dy) {
  const float r = 6367.0f;
  const float deg_per_rad = 57.29578f;  // degrees per radian
  const float lat1 = (dy * deg_per_rad) / r + lat0;
  const float phi1 = lat1 / deg_per_rad;
  lat = lat1 - tanf(lat0 / deg_per_rad) * (dx * (dx * deg_per_rad)) / (r * r + r * r);
  const float tphi1 = tanf(phi1);
  const float cphi1 = cosf(phi1);
  lon = lon0 + (dx * deg_per_rad) / (cphi1 * r) -
        ((dx * (dx * deg_per_rad * dx)) / (3.0f * r * r * r)) * (tphi1 * tphi1) / cphi1;
}
