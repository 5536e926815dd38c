// Vector evaluation of the C library's single-precision power (see
// powf_many.h).  The tables and coefficients are those of the published
// algorithm (Szabolcs Nagy, ARM optimized-routines, MIT licence): log2 with
// 16 subintervals of [0x1.6p-1, 0x1.6p0) and a polynomial of order 5,
// exp2 with 32 table entries and a polynomial of order 3.
#include "powf_many.h"

#include "forced_path.h"

// GCC 12's AVX-512 intrinsics pass a deliberately undefined source operand,
// which its own -Wuninitialized reports inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// log2(x) = log2(c) + k + log1p(z/c - 1)/ln2 with z in the subinterval of c.
// invc ~ 1/c and logc = log2(c) for the 16 subintervals.
alignas(64) const double log2_invc[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010b0p+0, 0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0, 0x1.25e227b0b8ea0p+0, 0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0, 0x1.0000000000000p+0, 0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aa0p-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1};
alignas(64) const double log2_logc[16] = {-0x1.efec65b963019p-2, -0x1.b0b6832d4fca4p-2,
                                          -0x1.7418b0a1fb77bp-2, -0x1.39de91a6dcf7bp-2,
                                          -0x1.01d9bf3f2b631p-2, -0x1.97c1d1b3b7af0p-3,
                                          -0x1.2f9e393af3c9fp-3, -0x1.960cbbf788d5cp-4,
                                          -0x1.a6f9db6475fcep-5, 0x0.0p+0,
                                          0x1.338ca9f24f53dp-4,  0x1.476a9543891bap-3,
                                          0x1.e840b4ac4e4d2p-3,  0x1.40645f0c6651cp-2,
                                          0x1.88e9c2c1b9ff8p-2,  0x1.ce0a44eb17bccp-2};
// log1p(r)/ln2 ~ A0 r^5 + A1 r^4 + A2 r^3 + A3 r^2 + A4 r.
constexpr double log2_a0 = 0x1.27616c9496e0bp-2;
constexpr double log2_a1 = -0x1.71969a075c67ap-2;
constexpr double log2_a2 = 0x1.ec70a6ca7baddp-2;
constexpr double log2_a3 = -0x1.7154748bef6c8p-1;
constexpr double log2_a4 = 0x1.71547652ab82bp+0;
constexpr uint32_t log2_off = 0x3f330000;  // start of the first subinterval

// 2^(j/32) with the exponent bits of j/32 taken out, j = 0 .. 31.
alignas(64) const uint64_t exp2_tab[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
// Rounds x to a multiple of 1/32 when added and subtracted again.
constexpr double exp2_shift = 0x1.8p+47;
// 2^r ~ C0 r^3 + C1 r^2 + C2 r + 1 on |r| <= 1/64.
constexpr double exp2_c0 = 0x1.c6af84b912394p-5;
constexpr double exp2_c1 = 0x1.ebfce50fac4f3p-3;
constexpr double exp2_c2 = 0x1.62e42ff0c52d6p-1;
// |y log2 x| from 126 on (bits 47..62 of the double at or above these) may
// overflow or underflow: such elements go to powf.
constexpr long long big_ylogx = 0x80bf;

// An exponent of zero, infinity or not a number never takes the main path.
bool exponent_special(float y) {
  uint32_t iy;
  std::memcpy(&iy, &y, 4);
  return 2 * iy - 1 >= 2u * 0x7f800000 - 1;
}

void plain(const float* x, float y, float* out, int n) {
  for (int m = 0; m < n; ++m) out[m] = powf(x[m], y);
}

void plain_shifted(const float* x, float a, float y, float* out, int n) {
  for (int m = 0; m < n; ++m) out[m] = powf(x[m] + a, y);
}

// ------------------------------------------------------- AVX2 and FMA
// Four lanes of log2 in double: ix holds the bits of four normal positive
// bases.  The fused operations are those of the C library's fused build.
__attribute__((target("avx2,fma"))) inline __m256d log2_4(__m128i ix) {
  const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(static_cast<int>(log2_off)));
  const __m128i i = _mm_and_si128(_mm_srli_epi32(tmp, 23 - 4), _mm_set1_epi32(15));
  const __m128i top = _mm_and_si128(tmp, _mm_set1_epi32(static_cast<int>(0xff800000u)));
  const __m128i iz = _mm_sub_epi32(ix, top);
  const __m128i k = _mm_srai_epi32(top, 23);
  // Masked gathers with every lane on (the plain ones leave their source
  // operand undefined).  Gathers measured faster here than picking the
  // entries out of the table's registers by permutations (3.0 against
  // 3.5 ns per element on a Zen 3).
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d invc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), log2_invc, i, all, 8);
  const __m256d logc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), log2_logc, i, all, 8);
  const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
  const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
  const __m256d y0 = _mm256_add_pd(_mm256_cvtepi32_pd(k), logc);
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(log2_a0), _mm256_set1_pd(log2_a1));
  const __m256d p = _mm256_fmadd_pd(r, _mm256_set1_pd(log2_a2), _mm256_set1_pd(log2_a3));
  const __m256d r4 = _mm256_mul_pd(r2, r2);
  __m256d q = _mm256_fmadd_pd(r, _mm256_set1_pd(log2_a4), y0);
  q = _mm256_fmadd_pd(r2, p, q);
  y = _mm256_fmadd_pd(y, r4, q);
  return y;
}

// 2^xd for four lanes with |xd| < 126, rounded to single precision.
__attribute__((target("avx2,fma"))) inline __m128 exp2_4(__m256d xd) {
  const __m256d shift = _mm256_set1_pd(exp2_shift);
  __m256d kd = _mm256_add_pd(xd, shift);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  const __m256d r = _mm256_sub_pd(xd, kd);
  const __m256i j = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  __m256i t = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(),
                                          reinterpret_cast<const long long*>(exp2_tab), j,
                                          _mm256_set1_epi64x(-1), 8);
  t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 52 - 5));
  const __m256d s = _mm256_castsi256_pd(t);
  const __m256d z = _mm256_fmadd_pd(r, _mm256_set1_pd(exp2_c0), _mm256_set1_pd(exp2_c1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(exp2_c2), _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  y = _mm256_mul_pd(y, s);
  return _mm256_cvtpd_ps(y);
}

// Lanes (bit m of the result) whose |y log2 x| may leave the range.
__attribute__((target("avx2,fma"))) inline int big_lanes(__m256d ylogx) {
  const __m256i e = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(ylogx), 47),
                                     _mm256_set1_epi64x(0xffff));
  const __m256i big = _mm256_cmpgt_epi64(e, _mm256_set1_epi64x(big_ylogx - 1));
  return _mm256_movemask_pd(_mm256_castsi256_pd(big));
}

// Eight powers; lanes outside the main path are recomputed with powf.
__attribute__((target("avx2,fma"))) inline void pow8(const float* x, __m256 xv, float y, __m256d yd,
                                                     float* out) {
  const __m256i ix = _mm256_castps_si256(xv);
  // Normal positive bases: 0x00800000 <= ix < 0x7f800000 as signed integers.
  const __m256i normal = _mm256_and_si256(_mm256_cmpgt_epi32(ix, _mm256_set1_epi32(0x007fffff)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(0x7f800000), ix));
  int slow = ~_mm256_movemask_ps(_mm256_castsi256_ps(normal)) & 0xff;
  const __m256d lo = _mm256_mul_pd(yd, log2_4(_mm256_castsi256_si128(ix)));
  const __m256d hi = _mm256_mul_pd(yd, log2_4(_mm256_extracti128_si256(ix, 1)));
  slow |= big_lanes(lo) | (big_lanes(hi) << 4);
  const __m256 res = _mm256_set_m128(exp2_4(hi), exp2_4(lo));
  _mm256_storeu_ps(out, res);
  if (slow)
    for (int m = 0; m < 8; ++m)
      if (slow >> m & 1) out[m] = powf(x[m], y);
}

template <bool shifted>
__attribute__((target("avx2,fma"))) void vector(const float* x, float a, float y, float* out,
                                                int n) {
  const __m256d yd = _mm256_set1_pd(static_cast<double>(y));
  const __m256 av = _mm256_set1_ps(a);
  alignas(32) float base[8];
  int m = 0;
  for (; m + 8 <= n; m += 8) {
    __m256 xv = _mm256_loadu_ps(x + m);
    if (shifted) xv = _mm256_add_ps(xv, av);
    _mm256_store_ps(base, xv);
    pow8(base, xv, y, yd, out + m);
  }
  if (m < n) {
    // The last few bases, padded with ones.
    alignas(32) float res[8];
    for (int l = 0; l < 8; ++l) base[l] = 1.0f;
    for (int l = 0; m + l < n; ++l) base[l] = shifted ? x[m + l] + a : x[m + l];
    pow8(base, _mm256_load_ps(base), y, yd, res);
    for (int l = 0; m + l < n; ++l) out[m + l] = res[l];
  }
  // pow8 takes vector arguments, so the compiler leaves the upper halves
  // of the registers as they are after it; the scalar code of the caller
  // (expf, logf, acos) would run several times slower on dirty ones.
  _mm256_zeroupper();
}

// ------------------------------------- the same operations, eight wide
// With AVX-512 the same double-precision operations run on eight lanes,
// and the small tables are looked up by permutations.
__attribute__((target("avx512f,avx2,fma"))) inline __m512d log2_8(__m256i ix) {
  const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(static_cast<int>(log2_off)));
  const __m512i i = _mm512_cvtepu32_epi64(
      _mm256_and_si256(_mm256_srli_epi32(tmp, 23 - 4), _mm256_set1_epi32(15)));
  const __m256i top = _mm256_and_si256(tmp, _mm256_set1_epi32(static_cast<int>(0xff800000u)));
  const __m256i iz = _mm256_sub_epi32(ix, top);
  const __m256i k = _mm256_srai_epi32(top, 23);
  const __m512d invc =
      _mm512_permutex2var_pd(_mm512_load_pd(log2_invc), i, _mm512_load_pd(log2_invc + 8));
  const __m512d logc =
      _mm512_permutex2var_pd(_mm512_load_pd(log2_logc), i, _mm512_load_pd(log2_logc + 8));
  const __m512d z = _mm512_cvtps_pd(_mm256_castsi256_ps(iz));
  const __m512d r = _mm512_fmadd_pd(z, invc, _mm512_set1_pd(-1.0));
  const __m512d y0 = _mm512_add_pd(_mm512_cvtepi32_pd(k), logc);
  const __m512d r2 = _mm512_mul_pd(r, r);
  __m512d y = _mm512_fmadd_pd(r, _mm512_set1_pd(log2_a0), _mm512_set1_pd(log2_a1));
  const __m512d p = _mm512_fmadd_pd(r, _mm512_set1_pd(log2_a2), _mm512_set1_pd(log2_a3));
  const __m512d r4 = _mm512_mul_pd(r2, r2);
  __m512d q = _mm512_fmadd_pd(r, _mm512_set1_pd(log2_a4), y0);
  q = _mm512_fmadd_pd(r2, p, q);
  y = _mm512_fmadd_pd(y, r4, q);
  return y;
}

__attribute__((target("avx512f,avx2,fma"))) inline __m256 exp2_8(__m512d xd) {
  const __m512d shift = _mm512_set1_pd(exp2_shift);
  __m512d kd = _mm512_add_pd(xd, shift);
  const __m512i ki = _mm512_castpd_si512(kd);
  kd = _mm512_sub_pd(kd, shift);
  const __m512d r = _mm512_sub_pd(xd, kd);
  const __m512i j = _mm512_and_si512(ki, _mm512_set1_epi64(31));
  const auto* tab = reinterpret_cast<const long long*>(exp2_tab);
  const __m512i t0 =
      _mm512_permutex2var_epi64(_mm512_load_si512(tab), j, _mm512_load_si512(tab + 8));
  const __m512i t1 =
      _mm512_permutex2var_epi64(_mm512_load_si512(tab + 16), j, _mm512_load_si512(tab + 24));
  __m512i t = _mm512_mask_blend_epi64(_mm512_test_epi64_mask(j, _mm512_set1_epi64(16)), t0, t1);
  t = _mm512_add_epi64(t, _mm512_slli_epi64(ki, 52 - 5));
  const __m512d s = _mm512_castsi512_pd(t);
  const __m512d z = _mm512_fmadd_pd(r, _mm512_set1_pd(exp2_c0), _mm512_set1_pd(exp2_c1));
  const __m512d r2 = _mm512_mul_pd(r, r);
  __m512d y = _mm512_fmadd_pd(r, _mm512_set1_pd(exp2_c2), _mm512_set1_pd(1.0));
  y = _mm512_fmadd_pd(z, r2, y);
  y = _mm512_mul_pd(y, s);
  return _mm512_cvtpd_ps(y);
}

__attribute__((target("avx512f,avx2,fma"))) inline unsigned big_lanes8(__m512d ylogx) {
  const __m512i e = _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(ylogx), 47),
                                     _mm512_set1_epi64(0xffff));
  return _mm512_cmpgt_epi64_mask(e, _mm512_set1_epi64(big_ylogx - 1));
}

// Sixteen powers; lanes outside the main path are recomputed with powf.
__attribute__((target("avx512f,avx2,fma"))) inline void pow16(const float* x, __m512 xv, float y,
                                                              __m512d yd, float* out) {
  const __m512i ix = _mm512_castps_si512(xv);
  const unsigned normal = _mm512_cmpgt_epi32_mask(ix, _mm512_set1_epi32(0x007fffff)) &
                          _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(0x7f800000), ix);
  const __m512d lo = _mm512_mul_pd(yd, log2_8(_mm512_castsi512_si256(ix)));
  const __m512d hi = _mm512_mul_pd(yd, log2_8(_mm512_extracti64x4_epi64(ix, 1)));
  const unsigned slow = (~normal & 0xffffu) | big_lanes8(lo) | (big_lanes8(hi) << 8);
  _mm256_storeu_ps(out, exp2_8(lo));
  _mm256_storeu_ps(out + 8, exp2_8(hi));
  if (slow)
    for (int m = 0; m < 16; ++m)
      if (slow >> m & 1) out[m] = powf(x[m], y);
}

template <bool shifted>
__attribute__((target("avx512f,avx2,fma"))) void vector16(const float* x, float a, float y,
                                                          float* out, int n) {
  const __m512d yd = _mm512_set1_pd(static_cast<double>(y));
  const __m512 av = _mm512_set1_ps(a);
  alignas(64) float base[16];
  int m = 0;
  for (; m + 16 <= n; m += 16) {
    __m512 xv = _mm512_loadu_ps(x + m);
    if (shifted) xv = _mm512_add_ps(xv, av);
    _mm512_store_ps(base, xv);
    pow16(base, xv, y, yd, out + m);
  }
  if (m < n) vector<shifted>(x + m, a, y, out + m, n - m);
  _mm256_zeroupper();
}

// The C library's choice: the fused build where AVX2 and FMA are usable.
bool cpu_has_unit() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Eight lanes where the processor has AVX-512 as well.
bool cpu_has_wide_unit() { return cpu_has_unit() && __builtin_cpu_supports("avx512f"); }

const bool has_unit = cpu_has_unit();
const bool has_wide_unit = cpu_has_wide_unit();
bool use_vector = has_unit;
bool use_wide = has_wide_unit;

bool available(powf_path path) {
  switch (path) {
    case powf_path::sixteen:
      return has_wide_unit;
    case powf_path::eight:
      return has_unit;
    default:
      return true;
  }
}

bool take(powf_path path) {
  if (!available(path)) return false;
  use_vector = path != powf_path::plain && has_unit;
  use_wide = (path == powf_path::automatic || path == powf_path::sixteen) && has_wide_unit;
  return true;
}

// ETAS_POWF_PATH=plain, eight or sixteen in the environment starts a
// program on that path, so that a whole run can be compared with the path
// of another processor.  A path this processor does not have stops the
// program: a comparison must not pass on a path that never ran.
const path_name<powf_path> path_names[] = {{"automatic", powf_path::automatic},
                                           {"sixteen", powf_path::sixteen},
                                           {"eight", powf_path::eight},
                                           {"plain", powf_path::plain}};
const bool path_from_environment = [] {
  take_path_from_environment("ETAS_POWF_PATH", path_names, take);
  return true;
}();

}  // namespace

void powf_many(const float* x, float y, float* out, int n) {
  if (use_wide && !exponent_special(y))
    vector16<false>(x, 0.0f, y, out, n);
  else if (use_vector && !exponent_special(y))
    vector<false>(x, 0.0f, y, out, n);
  else
    plain(x, y, out, n);
}

void powf_shifted(const float* x, float a, float y, float* out, int n) {
  if (use_wide && !exponent_special(y))
    vector16<true>(x, a, y, out, n);
  else if (use_vector && !exponent_special(y))
    vector<true>(x, a, y, out, n);
  else
    plain_shifted(x, a, y, out, n);
}

namespace {
const bool has_avx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

__attribute__((target("avx2"))) void quotients8(float a, const float* x, float* out, int n) {
  const __m256 av = _mm256_set1_ps(a);
  int m = 0;
  for (; m + 8 <= n; m += 8) _mm256_storeu_ps(out + m, _mm256_div_ps(av, _mm256_loadu_ps(x + m)));
  for (; m < n; ++m) out[m] = a / x[m];
  _mm256_zeroupper();
}

__attribute__((target("avx2"))) void divided8(const float* x, float a, float* out, int n) {
  const __m256 av = _mm256_set1_ps(a);
  int m = 0;
  for (; m + 8 <= n; m += 8) _mm256_storeu_ps(out + m, _mm256_div_ps(_mm256_loadu_ps(x + m), av));
  for (; m < n; ++m) out[m] = x[m] / a;
  _mm256_zeroupper();
}
}  // namespace

void quotients(float a, const float* x, float* out, int n) {
  if (has_avx2) {
    quotients8(a, x, out, n);
    return;
  }
  for (int m = 0; m < n; ++m) out[m] = a / x[m];
}

void divided(const float* x, float a, float* out, int n) {
  if (has_avx2) {
    divided8(x, a, out, n);
    return;
  }
  for (int m = 0; m < n; ++m) out[m] = x[m] / a;
}

bool powf_many_use(powf_path path) { return take(path); }

bool powf_path_available(powf_path path) { return available(path); }

bool powf_many_vector() { return use_vector; }
