// Grid and cell-centre files, cell boxes and areas, the region, sub-cells,
// the cell of an event, events near the grid and grid result files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core_testutil.h"
#include "fio.h"
#include "geometry.h"
#include "grid.h"

namespace {

// Reads a grid file with the log on a scratch file; returns the log text.
std::string load_grid(const core_test::scratch& dir, const std::string& text, float step,
                      int& ncells, bool centres_only = false) {
  ilog = 27;
  open_unknown(ilog, dir.file("log.txt"));
  const std::string f = dir.write("grid.txt", text);
  ncells = centres_only ? read_grid2(f, step) : read_grid(f, step);
  close_unit(ilog);
  return dir.read("log.txt");
}

TEST(ReadGrid, ThreeCellsBoxesRegionAndLog) {
  core_test::scratch dir("grid_three");
  int n = -1;
  grid.valcell[500] = 7.0f;  // cleared by the reader
  const std::string log =
      load_grid(dir, "42.0 13.0 1.5\n42.5, -10.5, 2.5 9 9\n\n41.5 14.0   3.5\n", 0.5f, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(log, " number of cells           3\n");
  EXPECT_EQ(grid.xcell[2], 349.5f);
  EXPECT_EQ(grid2.xcmin[2], 349.25f);
  EXPECT_EQ(grid2.xcmax[2], 349.75f);
  EXPECT_EQ(grid2.ycmin[2], 42.25f);
  EXPECT_EQ(grid2.ycmax[2], 42.75f);
  EXPECT_EQ(grid.valcell[1], 1.5f);
  EXPECT_EQ(grid.valcell[2], 2.5f);
  EXPECT_EQ(grid.valcell[3], 3.5f);
  EXPECT_EQ(grid.valcell[500], 0.0f);
  EXPECT_EQ(region.xlatmin, 41.25f);
  EXPECT_EQ(region.xlatmax, 42.75f);
  EXPECT_EQ(region.xlonmin, 12.75f);
  EXPECT_EQ(region.xlonmax, 349.75f);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(grid.areacell[i],
              dist(grid.ycell[i], grid2.xcmin[i], grid.ycell[i], grid2.xcmax[i]) *
                  dist(grid2.ycmin[i], grid.xcell[i], grid2.ycmax[i], grid.xcell[i]));
}

TEST(ReadGrid, CentreFileLeavesValues) {
  core_test::scratch dir("grid_centres");
  grid.valcell[1] = 4.0f;
  int n = -1;
  // A value beyond the centre is ignored; the last line needs no line end.
  load_grid(dir, "40.0 10.0 77.0\n40.1 10.1", 0.1f, n, true);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(grid.valcell[1], 4.0f);
  EXPECT_EQ(grid.ycell[2], 40.1f);
}

TEST(ReadGrid, AreasAtTheEquatorAnd45North) {
  core_test::scratch dir("grid_areas");
  int n = 0;
  load_grid(dir, "0.0 20.0 1\n45.0 20.0 1\n", 0.1f, n);
  ASSERT_EQ(n, 2);
  const float w0 = dist(0.0f, 19.95f, 0.0f, 20.05f), h0 = dist(-0.05f, 20.0f, 0.05f, 20.0f);
  const float w45 = dist(45.0f, 19.95f, 45.0f, 20.05f);
  EXPECT_NEAR(w0, 11.13, 0.01);
  EXPECT_NEAR(h0, 11.13, 0.01);
  EXPECT_NEAR(w45, 11.13 * std::cos(45.0 * M_PI / 180.0), 0.03);
  EXPECT_NEAR(grid.areacell[1], 123.9, 0.3);
  EXPECT_NEAR(grid.areacell[2] / grid.areacell[1], std::cos(45.0 * M_PI / 180.0), 0.005);
}

TEST(ReadGrid, NoCellFindsNoEvent) {
  // Stale cells behind the count are never looked at.
  grid.ycell[1] = 40.0f;
  grid.xcell[1] = 10.0f;
  cat.ylat[1] = 40.0f;
  cat.xlon[1] = 10.0f;
  int where[3] = {0, 5, 5};
  identify_cell(1, 1, 0, cat.xlon, cat.ylat, where);
  EXPECT_EQ(where[1], 0);
  int nsel = -1, isel[3] = {0, 0, 0};
  select_eqk_grid(0, 1, 0, 1.0f, nsel, isel);
  EXPECT_EQ(nsel, 0);
}

TEST(ReadGrid, NcellmaxCellsFit) {
  core_test::scratch dir("grid_many");
  std::string text;
  text.reserve(20 * (ncellmax + 2));
  // 300 rows of half a degree from 75 S, 334 columns from 0 E.
  for (int i = 0; i < ncellmax; ++i)
    text += std::to_string(0.5 * (i % 300) - 75.0) + " " + std::to_string(0.5 * (i / 300)) + " 1\n";
  int n = 0;
  load_grid(dir, text + "\n\n", 0.5f, n);
  EXPECT_EQ(n, ncellmax);
  EXPECT_EQ(grid.ycell[ncellmax], 0.5f * ((ncellmax - 1) % 300) - 75.0f);
  // One more cell would be cut off.
  EXPECT_EXIT(load_grid(dir, text + "1 1 1\n", 0.5f, n), ::testing::ExitedWithCode(status_input),
              "grid.txt, line 100001: the grid holds more than 100000 cells");
}

TEST(ReadGridDeath, MissingAndUnreadable) {
  core_test::scratch dir("grid_bad");
  ilog = 27;
  EXPECT_EXIT(read_grid2(dir.file("nothere.txt"), 0.1f), ::testing::ExitedWithCode(2),
              "nothere.txt");
  const std::string f = dir.write("bad.txt", "40.0 abc\n");
  EXPECT_EXIT(read_grid2(f, 0.1f), ::testing::ExitedWithCode(2), "bad.txt");
}

// A centre where no place is stops at its record; so do two cells that
// overlap, with both records named.
TEST(ReadGridDeath, ImpossibleCentresAndOverlappingCells) {
  struct bad_grid {
    const char* text;
    float step;
    const char* message;
  };
  const bad_grid cases[] = {
      // Latitude and longitude swapped.
      {"38.40 141.10 1\n141.12 38.42 1\n", 0.02f,
       "grid.txt, line 2: the latitude of the grid record is 141.12; it must be -90 to 90"},
      {"38.40 400.0 1\n", 0.02f,
       "grid.txt, line 1: the longitude of the grid record is 400; it must be -360 to 360"},
      {"38.40 141.10 1\n\n-1e40 141.10 1\n", 0.02f,
       "grid.txt, line 3: the latitude of the grid record is -inf"},
      {"38.40 1e40 1\n", 0.02f, "grid.txt, line 1: the longitude of the grid record is inf"},
      // Every cell listed twice.
      {"38.40 141.10 1\n38.40 141.12 1\n38.40 141.10 1\n38.40 141.12 1\n", 0.02f,
       "grid.txt, lines 1 and 3: the cells centred at latitude 38.4, longitude 141.1 and at "
       "latitude 38.4, longitude 141.1 lie closer than the cell side of 0.02 degrees"},
      // A side of 0.05 on centres 0.02 apart, in longitude or in latitude,
      // and across the corner.
      {"38.40 141.10 1\n38.40 141.12 1\n", 0.05f, "grid.txt, lines 1 and 2: the cells"},
      {"38.42 141.10 1\n38.40 141.10 1\n", 0.05f, "grid.txt, lines 1 and 2: the cells"},
      {"38.40 141.14 1\n38.50 141.00 1\n38.42 141.12 1\n", 0.05f,
       "grid.txt, lines 1 and 3: the cells"},
  };
  core_test::scratch dir("grid_impossible");
  for (const bad_grid& c : cases) {
    SCOPED_TRACE(c.text);
    int n = 0;
    EXPECT_EXIT(load_grid(dir, c.text, c.step, n), ::testing::ExitedWithCode(status_input),
                c.message);
  }
}

// Centres of a regular grid lie one side apart up to the rounding of their
// sums and of five written decimals: they touch, they do not overlap.
TEST(ReadGrid, NeighboursOneSideApartDoNotOverlap) {
  core_test::scratch dir("grid_regular");
  for (const float step : {0.02f, 0.1f, 0.0005f}) {
    SCOPED_TRACE(step);
    std::string text;
    float x = -0.5f * 60 * step + 0.5f * step;  // across the 0/360 meridian
    for (int i = 0; i < 60; ++i, x += step) {
      float y = 38.0f + 0.5f * step;
      for (int j = 0; j < 60; ++j, y += step) {
        char line[64];
        std::snprintf(line, sizeof line, "%15.5f%15.5f 1\n", y, x);
        text += line;
      }
    }
    int n = 0;
    load_grid(dir, text, step, n);
    EXPECT_EQ(n, 3600);
  }
}

// ------------------------------------------------------------ sub-cells

TEST(AssignSubcells, FiveByFive) {
  const float yc[] = {0.0f, 40.0f, 0.0f}, xc[] = {0.0f, 10.0f, 20.0f};
  int nsubtot = 0;
  assign_subcells(yc, xc, 2, 0.1f, 0.02f, nsubtot, gridsb.ysub, gridsb.xsub, gridsb.areasub);
  EXPECT_EQ(nsubtot, 51);
  EXPECT_NEAR(gridsb.xsub[1], 9.96f, 1e-5);
  EXPECT_NEAR(gridsb.ysub[1], 39.96f, 1e-5);
  EXPECT_NEAR(gridsb.xsub[5], 9.96f, 1e-5);
  EXPECT_NEAR(gridsb.ysub[5], 40.04f, 1e-5);
  EXPECT_NEAR(gridsb.xsub[6], 9.98f, 1e-5);
  EXPECT_NEAR(gridsb.ysub[6], 39.96f, 1e-5);
  EXPECT_NEAR(gridsb.xsub[25], 10.04f, 1e-5);
  EXPECT_NEAR(gridsb.ysub[25], 40.04f, 1e-5);
  // The second cell starts at 26.
  EXPECT_NEAR(gridsb.xsub[26], 19.96f, 1e-5);
  EXPECT_NEAR(gridsb.ysub[26], -0.04f, 1e-5);
  // Sub-cell areas at the equator: a 25th of the cell.
  const float cell = dist(0.0f, 19.95f, 0.0f, 20.05f) * dist(-0.05f, 20.0f, 0.05f, 20.0f);
  float sum = 0.0f;
  for (int k = 26; k <= 50; ++k) sum += gridsb.areasub[k];
  EXPECT_NEAR(sum / cell, 1.0, 1e-3);
  EXPECT_EQ(
      gridsb.areasub[1],
      dist(gridsb.ysub[1], gridsb.xsub[1] - 0.01f, gridsb.ysub[1], gridsb.xsub[1] + 0.01f) *
          dist(gridsb.ysub[1] - 0.01f, gridsb.xsub[1], gridsb.ysub[1] + 0.01f, gridsb.xsub[1]));
}

TEST(AssignSubcells, SizeNotDividingTheCellAndOversize) {
  const float yc[] = {0.0f, 40.0f}, xc[] = {0.0f, 10.0f};
  int nsubtot = 0;
  assign_subcells(yc, xc, 1, 0.1f, 0.03f, nsubtot, gridsb.ysub, gridsb.xsub, gridsb.areasub);
  ASSERT_EQ(nsubtot, 10);
  const float off[] = {-0.035f, -0.005f, 0.025f};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) {
      const int k = 1 + col * 3 + row;
      EXPECT_NEAR(gridsb.xsub[k], 10.0f + off[col], 1e-5) << k;
      EXPECT_NEAR(gridsb.ysub[k], 40.0f + off[row], 1e-5) << k;
    }
  // Larger than twice the cell: still one sub-cell, half a sub-cell inside
  // the lower edges.
  assign_subcells(yc, xc, 1, 0.1f, 0.25f, nsubtot, gridsb.ysub, gridsb.xsub, gridsb.areasub);
  EXPECT_EQ(nsubtot, 2);
  EXPECT_NEAR(gridsb.xsub[1], 10.075f, 1e-5);
  EXPECT_NEAR(gridsb.ysub[1], 40.075f, 1e-5);
  // No cells: nothing written.
  assign_subcells(yc, xc, 0, 0.1f, 0.02f, nsubtot, gridsb.ysub, gridsb.xsub, gridsb.areasub);
  EXPECT_EQ(nsubtot, 1);
}

TEST(AssignSubcellsDeath, BadSizeAndTooMany) {
  const float yc[] = {0.0f, 40.0f}, xc[] = {0.0f, 10.0f};
  int nsubtot = 0;
  for (float bad : {0.0f, -0.01f})
    EXPECT_EXIT(
        assign_subcells(yc, xc, 1, 0.1f, bad, nsubtot, gridsb.ysub, gridsb.xsub, gridsb.areasub),
        ::testing::ExitedWithCode(2), "sub-cell size must be positive");
  // 3200 x 3200 sub-cells in one cell pass the limit of 10000000.
  EXPECT_EXIT(
      assign_subcells(yc, xc, 1, 3.2f, 0.001f, nsubtot, gridsb.ysub, gridsb.xsub, gridsb.areasub),
      ::testing::ExitedWithCode(2), "more than 10000000 sub-cells");
  // A size too small to move the running sum on never ends a column.
  EXPECT_EXIT(
      assign_subcells(yc, xc, 1, 0.1f, 1e-9f, nsubtot, gridsb.ysub, gridsb.xsub, gridsb.areasub),
      ::testing::ExitedWithCode(2), "more than 10000000 sub-cells");
}

// ---------------------------------------------------- cell of each event

// Two cells side by side, 0.5 degree, centred at (40.25, 10.25) and
// (40.25, 10.75), with the common edge at 10.5.
void two_cells() {
  const float step = 0.5f;
  const float ys[] = {0.0f, 40.25f, 40.25f}, xs[] = {0.0f, 10.25f, 10.75f};
  for (int j = 1; j <= 2; ++j) {
    grid.ycell[j] = ys[j];
    grid.xcell[j] = xs[j];
    grid2.xcmin[j] = xs[j] - 0.5f * step;
    grid2.xcmax[j] = xs[j] + 0.5f * step;
    grid2.ycmin[j] = ys[j] - 0.5f * step;
    grid2.ycmax[j] = ys[j] + 0.5f * step;
    grid.areacell[j] = dist(ys[j], grid2.xcmin[j], ys[j], grid2.xcmax[j]) *
                       dist(grid2.ycmin[j], xs[j], grid2.ycmax[j], xs[j]);
  }
}

TEST(IdentifyCell, BestScoreTiesAndOutside) {
  two_cells();
  // Event 1 inside cell 1, event 2 inside cell 2, event 3 on the common
  // edge (the same score in both), event 4 far away, event 5 outside cell 2
  // to the east but within its diagonal (about 26 km of 69), event 6 beyond
  // it (about 98 km).
  float xlon[] = {0.0f, 10.1f, 10.9f, 10.5f, 30.0f, 11.05f, 11.9f};
  float ylat[] = {0.0f, 40.4f, 40.1f, 40.25f, 10.0f, 40.25f, 40.25f};
  int where[] = {-1, -1, -1, -1, -1, -1, -1};
  identify_cell(1, 6, 2, xlon, ylat, where);
  EXPECT_EQ(where[0], -1);
  EXPECT_EQ(where[1], 1);
  EXPECT_EQ(where[2], 2);
  EXPECT_EQ(where[3], 1);
  EXPECT_EQ(where[4], 0);
  EXPECT_EQ(where[5], 2);
  EXPECT_EQ(where[6], 0);
  // An empty range writes nothing.
  where[1] = -7;
  identify_cell(2, 1, 2, xlon, ylat, where);
  EXPECT_EQ(where[1], -7);
}

TEST(SelectEqkGrid, IndependentMinimaAndRange) {
  // Cells at (40, 10) and (45, 20).
  grid.ycell[1] = 40.0f;
  grid.xcell[1] = 10.0f;
  grid.ycell[2] = 45.0f;
  grid.xcell[2] = 20.0f;
  const float lat[] = {0.0f, 40.0f, 40.05f, 42.0f, 44.95f, 40.0f};
  const float lon[] = {0.0f, 10.0f, 20.05f, 15.0f, 10.05f, 10.11f};
  for (int i = 1; i <= 5; ++i) {
    cat.ylat[i] = lat[i];
    cat.xlon[i] = lon[i];
  }
  int nsel = -1;
  int isel[7] = {0, 0, 0, 0, 0, 0, -9};
  select_eqk_grid(0, 5, 2, 0.1f, nsel, isel);
  // Event 2 is near cell 1 in latitude and cell 2 in longitude; event 3 is
  // far; event 4 is near cell 2 in latitude and cell 1 in longitude; event
  // 5 is 0.11 degree off in longitude.
  ASSERT_EQ(nsel, 3);
  EXPECT_EQ(isel[1], 1);
  EXPECT_EQ(isel[2], 2);
  EXPECT_EQ(isel[3], 4);
  EXPECT_EQ(isel[6], -9);
  // Only the events behind the first nlearn are candidates.
  select_eqk_grid(2, 3, 2, 0.1f, nsel, isel);
  ASSERT_EQ(nsel, 1);
  EXPECT_EQ(isel[1], 4);
}

// ------------------------------------------------------ grid result file

// The expected file was written by gfortran from the same values with
// write(15,*) ycell(i), xcell(i), (v(i,k), k=1,ncol).
TEST(WriteGrid, MatchesListDirectedRecords) {
  core_test::scratch dir("grid_write");
  static float v[3 * ncellmax + 1];
  const float yc[] = {0.0f, 40.25f, -12.5f, 0.0f};
  const float xc[] = {0.0f, 349.75f, 10.0f, 0.05f};
  const float vals[3][3] = {
      {1.5f, 0.0f, 2.5e-6f}, {-0.125f, 123456.7f, 3.0e9f}, {0.1f, 1.0f, 99.99f}};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) v[(k - 1) * ncellmax + i] = vals[i - 1][k - 1];
  write_grid(dir.file("res.txt"), yc, xc, v, 3, 3);
  EXPECT_EQ(dir.read("res.txt"), core_test::slurp(TEST_DATA_DIR "/core_write_grid.txt"));
  // No column: latitude and longitude only.  No cell: an empty file.
  write_grid(dir.file("two.txt"), yc, xc, v, 1, 0);
  EXPECT_EQ(dir.read("two.txt"), "   40.2500000       349.750000    \n");
  write_grid(dir.file("none.txt"), yc, xc, v, 0, 3);
  EXPECT_TRUE(core_test::fs::exists(dir.file("none.txt")));
  EXPECT_EQ(dir.read("none.txt"), "");
}

// A value that is no number stops the job before the file is written.
TEST(WriteGridDeath, ValueThatIsNoNumberStops) {
  core_test::scratch dir("grid_write_nan");
  static float v[2 * ncellmax + 1];
  const float yc[] = {0.0f, 40.25f, 40.75f}, xc[] = {0.0f, 10.0f, 10.0f};
  v[1] = v[2] = v[ncellmax + 1] = 1.0f;
  v[ncellmax + 2] = std::numeric_limits<float>::infinity();
  EXPECT_EXIT(write_grid(dir.file("res.txt"), yc, xc, v, 2, 2),
              ::testing::ExitedWithCode(status_job),
              "res.txt cannot be written: the value of cell 2 in column 2 is inf");
  EXPECT_FALSE(core_test::fs::exists(dir.file("res.txt")));
}

TEST(WriteGrid, NameIsFirst100Characters) {
  core_test::scratch dir("grid_name");
  const std::string base = dir.file("");
  ASSERT_LT(base.size(), 90u);
  const std::string name = base + std::string(100 - base.size() - 4, 'g') + ".txt";
  ASSERT_EQ(name.size(), 100u);
  const float yc[] = {0.0f, 1.0f}, xc[] = {0.0f, 2.0f};
  static float v[ncellmax + 1];
  write_grid(name + "ignored", yc, xc, v, 1, 0);
  EXPECT_TRUE(core_test::fs::exists(name));
}

}  // namespace
