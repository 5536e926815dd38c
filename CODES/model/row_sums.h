// Running single-precision sums of several rows at once.
//
// A running sum is one chain of dependent additions: each waits for the one
// before, so a long sum runs at the latency of the adder, not at its rate.
// The rows of the model's sums (one per target event) are independent of
// one another, so their chains can run side by side: the sums here take
// rows_at_once rows together, each row still summed on its own, from its
// first term to its last, exactly as the one-row loop
//
//     float s = 0.0f;
//     for (int m = 1; m <= len; ++m) s += term(m);
//
// sums it, so every sum keeps its bits.
#pragma once

#include <algorithm>

namespace row_sums {

constexpr int rows_at_once = 4;

// out[r] = term(r, 1) + term(r, 2) + ... + term(r, len[r]), summed in that
// order from 0, for r = 0 .. rows_at_once - 1.
template <class Term>
inline void sums(const int* len, Term term, float* out) {
  const int common = std::min(std::min(len[0], len[1]), std::min(len[2], len[3]));
  float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
  for (int m = 1; m <= common; ++m) {
    s0 += term(0, m);
    s1 += term(1, m);
    s2 += term(2, m);
    s3 += term(3, m);
  }
  for (int m = common + 1; m <= len[0]; ++m) s0 += term(0, m);
  for (int m = common + 1; m <= len[1]; ++m) s1 += term(1, m);
  for (int m = common + 1; m <= len[2]; ++m) s2 += term(2, m);
  for (int m = common + 1; m <= len[3]; ++m) s3 += term(3, m);
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

// The same for one row.
template <class Term>
inline float sum(int len, Term term) {
  float s = 0.0f;
  for (int m = 1; m <= len; ++m) s += term(m);
  return s;
}

}  // namespace row_sums
