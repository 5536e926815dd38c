// The quicksort with median of three: order of ties and NaNs, every size
// class, adversarial patterns and arrays far beyond a fixed 25-range stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sorting.h"
#include "stattests.h"

namespace {

std::vector<float> sorted(std::vector<float> v) {  // v is 0-based; sorted as arr(1..n)
  v.insert(v.begin(), -999.0f);
  sort(static_cast<int>(v.size()) - 1, v.data());
  EXPECT_EQ(v[0], -999.0f) << "slot 0 touched";
  v.erase(v.begin());
  return v;
}

std::vector<bool> signs(const std::vector<float>& v) {
  std::vector<bool> s;
  for (float x : v) s.push_back(std::signbit(x));
  return s;
}

TEST(StatsSort, ShortRangesAreAStableInsertionAndNansMoveAsThePassesDictate) {
  EXPECT_TRUE(sorted({}).empty());
  EXPECT_EQ(sorted({5.0f}), std::vector<float>{5.0f});
  // Equal elements keep their order: +0 before -0 and -0 before +0 stay.
  EXPECT_EQ(signs(sorted({1.0f, 0.0f, -0.0f, -1.0f})),
            (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(signs(sorted({-0.0f, 0.0f, 2.0f})), (std::vector<bool>{true, false, false}));
  // An element moves down past a NaN (NaN <= a is false), and a NaN moves
  // down past everything: {3, NaN, 1} gives {1, NaN, 3}.
  const std::vector<float> r = sorted({3.0f, NAN, 1.0f});
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_TRUE(std::isnan(r[1]));
  EXPECT_EQ(r[2], 3.0f);
}

TEST(StatsSort, PartitionOfEightTiesFollowsTheScans) {
  // Eight zeros of alternating sign: every one equals the partitioning
  // value, the scans stop at every position and exchange, and the result
  // (traced by hand) is not the input order.
  const std::vector<float> in = {0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f};
  EXPECT_EQ(signs(sorted(in)),
            (std::vector<bool>{true, true, false, false, false, true, false, true}));
  // Eight distinct values with the median of three swapped into place.
  const std::vector<float> r = sorted({2, 1, 4, 3, 0.0f, 5, -0.0f, 6});
  EXPECT_EQ(r, (std::vector<float>{0, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(signs(r)[0], false);
  EXPECT_EQ(signs(r)[1], true);
}

TEST(StatsSort, EverySizeAndPatternEndsInAscendingOrder) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  std::uniform_int_distribution<int> few(0, 3);
  // (Descending input costs this partition quadratic time: kept moderate.)
  for (int n : {2, 7, 8, 9, 15, 64, 1000, 20000}) {
    std::vector<std::vector<float>> cases(5, std::vector<float>(n));
    for (int i = 0; i < n; ++i) {
      cases[0][i] = u(gen);                                     // random
      cases[1][i] = static_cast<float>(i);                      // ascending
      cases[2][i] = static_cast<float>(n - i);                  // descending
      cases[3][i] = static_cast<float>(few(gen));               // many ties
      cases[4][i] = static_cast<float>(i < n / 2 ? i : n - i);  // organ pipe
    }
    for (auto& v : cases) {
      std::vector<float> want = v;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(sorted(v), want) << "n = " << n;
    }
  }
}

TEST(StatsSort, NansNeverLeadTheScansOutOfTheArray) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> v(5000);
  for (float& x : v) x = u(gen) < 0.1f ? NAN : u(gen);
  const std::vector<float> r = sorted(v);
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](float x) { return std::isnan(x); }),
            std::count_if(v.begin(), v.end(), [](float x) { return std::isnan(x); }));
}

TEST(StatsSort, ScansStayInsideTheRangeWhateverTheMedianOfThree) {
  // The partition scans have no index test: the two outer elements of the
  // median of three stop them.  NaNs and infinities at those positions
  // (first, second, middle, last) must not let a scan leave arr(1..n):
  // guard slots on both sides would be read and moved.
  const float guard_lo = -INFINITY, guard_hi = INFINITY;
  for (int n : {8, 9, 12, 33}) {
    const int mid = (1 + n) / 2;
    for (int where : {1, 2, mid, n}) {
      for (float odd : {NAN, INFINITY, -INFINITY}) {
        std::vector<float> buf(static_cast<size_t>(n) + 3);
        buf[0] = guard_hi;  // would stop no downward scan
        buf[1] = guard_hi;  // slot 0 of the array
        for (int i = 1; i <= n; ++i) buf[static_cast<size_t>(i) + 1] = static_cast<float>(n - i);
        buf[static_cast<size_t>(where) + 1] = odd;
        buf[static_cast<size_t>(n) + 2] = guard_lo;  // would stop no upward scan
        sort(n, buf.data() + 1);
        EXPECT_EQ(buf[0], guard_hi) << n << " " << where << " " << odd;
        EXPECT_EQ(buf[1], guard_hi) << n << " " << where << " " << odd;
        EXPECT_EQ(buf[static_cast<size_t>(n) + 2], guard_lo) << n << " " << where << " " << odd;
        const int nans = static_cast<int>(
            std::count_if(buf.begin() + 2, buf.end() - 1, [](float x) { return std::isnan(x); }));
        EXPECT_EQ(nans, std::isnan(odd) ? 1 : 0);
      }
    }
  }
}

}  // namespace
