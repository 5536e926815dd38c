// The clock seed of the suite's generator: a single process (rank 0) keeps
// the seed of the clock alone; every rank has seeds of its own.
#include <gtest/gtest.h>

#include <set>

#include "alias.h"
#include "rnd.h"

namespace {

TEST(ClockSeed, RankZeroIsTheClockAndRanksNeverShare) {
  std::set<int> seen;
  for (int rank : {0, 1, 2, 7, 1000}) {
    for (int ms = 0; ms < 1000; ++ms) {
      const int s = clock_seed(ms, rank);
      if (rank == 0) {
        EXPECT_EQ(s, ms + 1);
      }
      EXPECT_GE(s, 1);
      EXPECT_TRUE(seen.insert(s).second) << "rank " << rank << " ms " << ms;
    }
  }
  // Far ranks stay inside the generator's seed range.
  EXPECT_GE(clock_seed(999, 2147483), 1);
  EXPECT_LT(clock_seed(999, 2147483), 2147483563);
}

}  // namespace
