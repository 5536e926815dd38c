// latlonmesh end to end: the answers of each case under
// tests/data/latlonmesh/<case>/ give the cell-centre file and the log stored
// beside them, byte for byte.
#include <gtest/gtest.h>

#include "e2e_util.h"

namespace {

class LatlonmeshCase : public ::testing::TestWithParam<const char*> {};

TEST_P(LatlonmeshCase, MatchesStoredFiles) {
  const std::string name = GetParam();
  e2e::workdir w(std::string("latlonmesh_") + name);
  const e2e::fs::path data = e2e::fs::path(TEST_DATA_DIR) / "latlonmesh" / name;
  w.copy_in(data / "input_GRID.txt", "input_GRID.txt");
  ASSERT_EQ(w.run_program("latlonmesh"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("GRID_BACK.txt"), e2e::slurp(data / "GRID_BACK.txt"));
  EXPECT_EQ(w.read("logG.txt"), e2e::slurp(data / "logG.txt"));
}

// square: two by two cells; upper_edge: a centre on the upper latitude is
// written; small_box: a box smaller than half a cell still gives one centre;
// western: negative longitudes, answers spread over lines with commas;
// long_run: 50 by 50 cells, where the running single-precision sums decide
// the last centre of each column.
INSTANTIATE_TEST_SUITE_P(Boxes, LatlonmeshCase,
                         ::testing::Values("square", "upper_edge", "small_box", "western",
                                           "long_run"));

TEST(Latlonmesh, StepZeroOrBelowStopsWithMessage) {
  for (const char* step : {"0", "-0.5"}) {
    e2e::workdir w(std::string("latlonmesh_step") + step);
    w.write("input_GRID.txt", std::string(step) + "\n40 41 10 11\n");
    EXPECT_NE(w.run_program("latlonmesh"), 0) << "step " << step;
    EXPECT_NE(w.read("stderr.txt").find("step cell must be positive"), std::string::npos)
        << w.read("stderr.txt");
    EXPECT_NE(w.read("logG.txt").find("step cell must be positive"), std::string::npos);
    EXPECT_EQ(w.read("GRID_BACK.txt"), "");
  }
}

TEST(Latlonmesh, StepTooSmallToAdvanceStops) {
  e2e::workdir w("latlonmesh_tiny");
  w.write("input_GRID.txt", "1e-7\n40 41 10 11\n");
  EXPECT_NE(w.run_program("latlonmesh"), 0);
  EXPECT_NE(w.read("stderr.txt").find("too small to advance"), std::string::npos)
      << w.read("stderr.txt");
}

TEST(Latlonmesh, MissingAnswersFileFails) {
  e2e::workdir w("latlonmesh_noanswers");
  EXPECT_NE(w.run_program("latlonmesh"), 0);
  EXPECT_NE(w.read("stderr.txt").find("input_GRID.txt"), std::string::npos)
      << w.read("stderr.txt");
}

}  // namespace
