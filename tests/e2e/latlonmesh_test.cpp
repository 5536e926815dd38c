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
    EXPECT_FALSE(w.exists("GRID_BACK.txt"));
  }
}

// Answers that describe no grid the suite can use stop at the answer, before
// "GRID_BACK.txt" is written; the file of an earlier run stays as it was.
TEST(Latlonmesh, UnusableBoxStopsBeforeWriting) {
  struct bad_box {
    const char* name;
    const char* answers;
    const char* message;
  };
  const bad_box cases[] = {
      {"inverted_latitudes", "0.5\n41 40 10 11\n", "input_GRID.txt, line 2: the box is inverted"},
      {"inverted_longitudes", "0.5\n40 41 11 10\n", "input_GRID.txt, line 2: the box is inverted"},
      // 0.001 degrees over 1 x 1 degree: a million cells.
      {"too_many_cells", "0.001\n40 41 10 11\n", "more than the 100000 a grid may hold"},
      // 320 x 320 = 102400 cells (sums exact in binary), each side below the limit.
      {"too_many_by_product", "0.25\n0 80 0 80\n", "gives 102400 cells"},
      // 1e40 overflows the single-precision step: no answer may.
      {"infinite_step", "1e40\n40 41 10 11\n",
       "input_GRID.txt, line 1: expected a finite real number for step cell, found '1e40'"},
      // Latitude and longitude swapped; a box beyond the date line twice.
      {"swapped_box", "0.02\n141 141.3 38.3 38.6\n",
       "input_GRID.txt, line 2: the latitudes of the box, 141 to 141.3, lie beyond -90 to 90"},
      {"infinite_latitude", "0.5\n40 1e40 10 11\n",
       "input_GRID.txt, line 2: expected a finite real number for xlatmin,xlatmax,xlonmin,xlonmax, "
       "found '1e40'"},
      {"longitudes_beyond", "0.5\n40 41 350 370\n",
       "the longitudes of the box, 350 to 370, lie beyond -360 to 360"},
      // A step that puts the one centre beyond the pole (it used to be a
      // file of asterisks).
      {"huge_step", "2147483647\n40 41 10 11\n",
       "input_GRID.txt, line 2: step cell 2147483648 puts the first centre at latitude 1073741824"},
      {"step_past_pole", "30\n80 90 10 11\n", "puts the first centre at latitude 95"},
  };
  for (const bad_box& c : cases) {
    e2e::workdir w(std::string("latlonmesh_") + c.name);
    w.write("input_GRID.txt", c.answers);
    w.write("GRID_BACK.txt", "earlier run\n");
    EXPECT_EQ(w.run_program("latlonmesh"), 2) << c.name;
    EXPECT_NE(w.read("stderr.txt").find(c.message), std::string::npos)
        << c.name << ": " << w.read("stderr.txt");
    EXPECT_EQ(w.read("GRID_BACK.txt"), "earlier run\n") << c.name;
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
  EXPECT_NE(w.read("stderr.txt").find("input_GRID.txt"), std::string::npos) << w.read("stderr.txt");
}

}  // namespace
