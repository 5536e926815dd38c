// Catalogue and grid records are lines: a short line, an unreadable field,
// a month or day no calendar has, an empty grid, a cell side of 0 or below
// stop with the file, the line and the field.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "catalog.h"
#include "core_testutil.h"
#include "fio.h"
#include "grid.h"

namespace {

float dep[nevmax + 1];

struct bad_case {
  const char* text;
  const char* message;
};

TEST(CatalogueRecordDeath, EachFaultNamesLineAndField) {
  const std::string good = "2000 1 5 0 0 0.0 40 10 5 4\n";
  const bad_case cases[] = {
      {"2000 1 5 0 0 0.0 40 10 5\n",
       "cat.txt, line 1: the catalogue record has 9 of its 10 values: the magnitude is missing"},
      // A record is one line: the next line does not complete it.
      {"2000 1 5 0 0 0.0 40\n10 5 4\n", "line 1: .* 7 of its 10 values: the longitude is missing"},
      {"2000 1 5 0 0 0.0 40 10 5", "line 1: .* the magnitude is missing"},  // cut by the end
      {"2000 13 5 0 0 0.0 40 10 5 4\n", "line 1: the month of the catalogue record is 13"},
      {"2000 0 5 0 0 0.0 40 10 5 4\n",
       "the month of the catalogue record is 0; it must be 1 to 12"},
      {"2000 1 32 0 0 0.0 40 10 5 4\n", "line 1: the day of the catalogue record is 32"},
      {"2000 1 -1 0 0 0.0 40 10 5 4\n", "the day of the catalogue record is -1"},
      {"2000 1 5.5 0 0 0.0 40 10 5 4\n",
       "line 1: expected an integer for day in the catalogue record, found '5.5'"},
      {"2000 1 5 0 0 0.0 40 10 abc 4\n",
       "expected a real number for depth in the catalogue record, found 'abc'"},
      // A record before year0 is checked too, and the line count holds.
      {"1999 14 5 0 0 0.0 40 10 5 4\n", "line 1: the month"},
  };
  for (const bad_case& c : cases) {
    core_test::scratch dir("catrec_bad");
    const std::string f = dir.write("cat.txt", c.text);
    int n = 0;
    EXPECT_EXIT(read_cat(f, 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f, n, cat.t, cat.ylat, cat.xlon,
                         cat.xmag, dep),
                ::testing::ExitedWithCode(status_input), c.message)
        << c.text;
    // After good records the line number follows the file.
    const std::string g = dir.write("cat.txt", good + "\n" + good + c.text);
    EXPECT_EXIT(read_cat(g, 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f, n, cat.t, cat.ylat, cat.xlon,
                         cat.xmag, dep),
                ::testing::ExitedWithCode(status_input), "cat.txt, line 4: ")
        << c.text;
  }
}

TEST(GridRecordDeath, EachFaultNamesTheFile) {
  struct grid_case {
    const char* text;
    float step;
    bool centres;
    const char* message;
  };
  const grid_case cases[] = {
      {"40 10 1\n40.1 10\n", 0.1f, false,
       "grid.txt, line 2: the grid record has 2 of its 3 values: the value is missing"},
      {"40 10\n", 0.1f, true, ""},  // a centre needs two values only: no fault
      {"40\n", 0.1f, true, "line 1: the cell-centre record has 1 of its 2 values: the longitude"},
      {"40 x 1\n", 0.1f, false, "expected a real number for longitude in the grid record"},
      {"", 0.1f, false, "grid.txt' holds no cell"},
      {"\n\n", 0.1f, true, "grid.txt' holds no cell"},
      {"40 10 1\n", 0.0f, false, "the cell side is 0 degrees; it must be above 0"},
      {"40 10 1\n", -0.5f, true, "the cell side is -0.5 degrees"},
      {"40 10 1\n", std::numeric_limits<float>::infinity(), false,
       "it must be a finite number of degrees"},  // an answer of 1e40, say
      // Background weights: none negative or infinite, and not all 0 (the
      // programs divide each by their sum).
      {"40 10 1\n40.1 10 -0.5\n", 0.1f, false,
       "grid.txt, line 2: the value of the grid record is -0.5; a background weight must be"},
      {"40 10 1e40\n", 0.1f, false, "line 1: the value of the grid record is inf"},
      {"40 10 0\n40.1 10 0.0\n", 0.1f, false,
       "grid.txt: the background values of the grid sum to 0, not above 0"},
      {"40 10 0\n40.1 10 2\n", 0.1f, false, ""},  // one cell of no background: no fault
      {"40 10 -1\n", 0.1f, true, ""},             // centres only: a third value is not read
  };
  for (const grid_case& c : cases) {
    core_test::scratch dir("gridrec_bad");
    const std::string f = dir.write("grid.txt", c.text);
    auto run = [&] {
      ilog = 27;
      open_unknown(ilog, dir.file("log.txt"));
      if (c.centres)
        read_grid2(f, c.step);
      else
        read_grid(f, c.step);
      std::exit(0);
    };
    if (*c.message)
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_input), c.message) << c.text;
    else
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << c.text;
  }
}

}  // namespace
