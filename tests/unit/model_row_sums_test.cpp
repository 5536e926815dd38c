// Rows summed side by side keep the bits of each row summed alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "row_sums.h"

namespace {

// Terms whose sum depends on the order of the additions: magnitudes from
// 1e-4 to 1e4, so that every reordering loses different low bits.
float term_of(int r, int m) {
  const unsigned h = (static_cast<unsigned>(r) * 2654435761u) ^ (static_cast<unsigned>(m) * 40503u);
  const float scale[] = {1e-4f, 1e-2f, 1.0f, 1e2f, 1e4f};
  return static_cast<float>(h % 1000 + 1) * scale[(h >> 10) % 5];
}

TEST(RowSums, EachRowKeepsTheBitsOfItsOwnSum) {
  // Equal lengths, the lengths of consecutive rows (j - 1, j, ...), empty
  // rows, and the longest row first or last.
  const std::vector<std::vector<int>> lengths = {
      {0, 0, 0, 0}, {5, 5, 5, 5}, {1000, 1001, 1002, 1003}, {7, 0, 3, 12}, {999, 3, 3, 1}};
  for (const auto& len : lengths) {
    float got[row_sums::rows_at_once];
    row_sums::sums(len.data(), term_of, got);
    for (int r = 0; r < row_sums::rows_at_once; ++r) {
      float want = 0.0f;
      for (int m = 1; m <= len[r]; ++m) want += term_of(r, m);
      EXPECT_EQ(std::memcmp(&got[r], &want, sizeof want), 0)
          << "row " << r << " of length " << len[r] << ": " << got[r] << " against " << want;
      const float alone = row_sums::sum(len[r], [&](int m) { return term_of(r, m); });
      EXPECT_EQ(std::memcmp(&alone, &want, sizeof want), 0);
    }
  }
}

}  // namespace
