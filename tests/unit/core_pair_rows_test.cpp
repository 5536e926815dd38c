// Rows of pairs computed from the working catalogue against the rows of
// the filled tables, on a real window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core_testutil.h"
#include "fio.h"
#include "pair_rows.h"
#include "worktables.h"

namespace {

// The HORUS sequence, Mw >= 2.5, in the weeks after the Amatrice
// mainshock: a few hundred rows, so every row length modulo the vector
// width comes up many times.
int load_window(core_test::scratch& dir) {
  ilog = 27;
  open_unknown(ilog, dir.file("log.txt"));
  window_answers w;
  w.catfile = DATA_DIR "/horus_central_italy_2015_m20.txt";
  w.itimeunit = 0;
  w.year0 = 2016;
  w.mag0 = 2.5f;
  w.depthmax = 30.0f;
  w.tlearn = 200.0f;
  w.tstart = 236.0f;
  w.tend = 262.0f;
  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(w, step_w_variant{.screen = false}, nlearn, ntarget, ntot);
  close_unit(ilog);
  return ntot;
}

// Single pairs and the rows in lanes against the times of the tables
// (times[l - 1] for packed index l), from either source: every start and
// count of the lanes, the rows of a group at the last row.
void expect_lanes_and_pairs(int ntot, const std::vector<float>& times) {
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (long i = 2; i <= ntot; i += 7)
    for (long m = 1; m < i; ++m) ASSERT_TRUE(same(tpair_at(i, m), times[pair_index(i, i - m) - 1]));
  std::vector<float> lanes(pair_lanes * nevmax);
  for (long j : {2L, 9L, 100L, static_cast<long>(ntot) - pair_lanes + 1})
    for (int m0 = 1; m0 < j; m0 += 3) {
      const int count = static_cast<int>(j - m0);
      tpair_lanes(j, m0, count, lanes.data());
      for (int l = 0; l < count; ++l)
        for (int r = 0; r < pair_lanes; ++r) {
          const long i = j + r, m = m0 + l;
          ASSERT_TRUE(same(lanes[pair_lanes * l + r], times[pair_index(i, i - m) - 1]))
              << "row " << i << " pair " << m << " from " << m0;
        }
    }
}

TEST(PairRows, ComputedRowsAreTheTableRowsBitForBit) {
  core_test::scratch dir("pair_rows");
  const int ntot = load_window(dir);
  ASSERT_GT(ntot, 300);
  step_t(0, ntot, 236.0f, 262.0f, 2.5f, 1, step_t_variant{});
  EXPECT_EQ(current_pair_source(), pair_source::tables);
  const long npairs = pair_index(ntot, 1);
  const std::vector<float> times(tpair + 1, tpair + npairs + 1);
  const std::vector<float> squares(r2pair + 1, r2pair + npairs + 1);

  // Without tables nothing is written to them.
  const float unset = std::nanf("");
  for (long l = 1; l <= npairs; ++l) tpair[l] = r2pair[l] = unset;
  step_t(0, ntot, 236.0f, 262.0f, 2.5f, 1, step_t_variant{.tables = false});
  EXPECT_EQ(current_pair_source(), pair_source::computed);
  for (long l = 1; l <= npairs; ++l) ASSERT_TRUE(std::isnan(tpair[l]) && std::isnan(r2pair[l]));

  for (long j = 2; j <= ntot; ++j) {
    const float* want_t = times.data() + pair_index(j, j) - 1;
    const float* want_r2 = squares.data() + pair_index(j, j) - 1;
    ASSERT_EQ(std::memcmp(tpair_row(j) + 1, want_t + 1, (j - 1) * sizeof(float)), 0) << "row " << j;
    ASSERT_EQ(std::memcmp(r2pair_row(j) + 1, want_r2 + 1, (j - 1) * sizeof(float)), 0)
        << "row " << j;
  }
  expect_lanes_and_pairs(ntot, times);

  // Back to the tables: their rows again.
  step_t(0, ntot, 236.0f, 262.0f, 2.5f, 1, step_t_variant{});
  EXPECT_EQ(tpair_row(ntot), tpair + pair_index(ntot, ntot));
  EXPECT_EQ(r2pair_row(ntot), r2pair + pair_index(ntot, ntot));
  expect_lanes_and_pairs(ntot, times);
}

}  // namespace
