// Jobs the data do not allow, in the scan and estimation programs: the log
// keeps the lines it had, standard error says what was found against which
// limit, the status is the job status and no result file is left.
#include <cstdio>
#include <string>

#include "e2e_util.h"

namespace {
using e2e::workdir;

// n events of magnitude 3 at 141.1 E, one every 3 seconds from 12:01 of
// 26 July 2003 (in the target period of the scan fixtures).
std::string events_after_noon(int n) {
  return e2e::crowded_catalogue(n, 2003, 7, 26, 12 * 60 + 1, 300, 141.1, 3.0);
}

// Above the 12000 rows this program's working catalogue holds: the stop
// that used to be silent keeps its log (the two counts, no message) and
// says on standard error what it found.
TEST(FitscoreScanLimit, MoreEventsThanTheCatalogueHoldsStopsTheJob) {
  workdir w("scan_limit");
  for (const char* f : {"catalog.txt", "grid.txt", "input_time.txt"})
    w.copy_in(std::string(TEST_DATA_DIR) + "/fitscore_scan/" + f, f);
  w.copy_in(std::string(TEST_DATA_DIR) + "/fitscore_scan/input_time.txt", "input_LOGLIK_ERR.txt");
  // The reader keeps 12000 target events; the learning event of the
  // fixture's first line makes 12001.
  w.write("catalog.txt",
          "2003  7 26  6  0   0.00   38.4000  141.1000   10.00  3.00\n" + events_after_noon(12001));
  ASSERT_EQ(w.run_program("fitscore_scan"), status_job) << w.read("stderr.txt");
  const std::string log = w.read("logLv.txt");
  const std::string tail = " ntot LEARNING           1\n ntot TARGET       12000\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  const std::string err = w.read("stderr.txt");
  EXPECT_NE(err.find("more than the 12000 a job can hold"), std::string::npos) << err;
  EXPECT_FALSE(w.exists("LOGLIK_ERR.txt"));
}

// The cell-event distances of quakefit have the capacity of a pair table:
// 100000 cells and 721 events do not fit, and the run stops before any
// table is built.
TEST(QuakefitLimit, CellEventTableBeyondItsCapacityStopsTheJob) {
  workdir w("qf_dcell");
  std::string cells;
  char line[64];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(line, sizeof line, "%10.3f %10.3f\n", 30.0 + 0.01 * (i / 400),
                  130.0 + 0.01 * (i % 400));
    cells += line;
  }
  w.write("GRID_BACK.txt", cells);
  w.write("catalog.txt", events_after_noon(721));
  w.write("input_QF.txt",
          "1\n1\n0\ncatalog.txt\n2.5\n7.0\n30.0\n"
          "2003 7 26 0 0 0.0\n2003 7 26 6 0 0.0\n2003 7 27 0 0 0.0\n"
          "0.001 0.5\n0.001 0.5\n1.0 1.5\n0.0001 0.05\n0.5 2.0\n0.05 2.0\n1.2 2.0\n0.1 1.0\n"
          "0.01\n5\n1\nGRID_BACK.txt\n1.0\n8\n0.1\n3\n");
  ASSERT_EQ(w.run_program("quakefit"), status_job) << w.read("stderr.txt");
  const std::string err = w.read("stderr.txt");
  EXPECT_NE(err.find("100000 cells times 721 events"), std::string::npos) << err;
  EXPECT_NE(err.find(std::to_string(72005999)), std::string::npos) << err;
  EXPECT_EQ(w.read("stdout.txt").find("compute time and space distances"), std::string::npos);
  EXPECT_FALSE(w.exists("PAR_ETAS.txt"));
}

// Catalogue faults met by each kind of reader: the two reads of the
// scoring programs, the history of the simulating and forecast programs.
// A year typed 2033 used to end the catalogue there, silently; a history
// out of time order went on; a placeholder magnitude of a selected event
// was used as it stood.
TEST(CatalogueFaults, StopAtTheRecordsThatShowThem) {
  struct fault {
    const char* name;
    const char* program;
    const char* folder;   // tests/data/<folder>: catalog.txt and grid.txt
    const char* answers;  // answers fixture there
    const char* as;       // the program's answers file
    int line;             // the catalogue line replaced
    const char* record;
    int status;
    const char* message;
  };
  const fault cases[] = {
      {"fitscore_2033", "fitscore", "fitscore", "input_time.txt", "input_LOGLIK.txt", 4,
       "2033  1  3  0  0   0.00   38.3800  141.0900    8.00  3.00", status_job,
       "not in time order: catalog.txt, line 4 (2033 1 3 0 0 0) at time 12056 lies after the end "
       "of the period read at 9, and the later catalog.txt, line 6 (2000 1 3 6 0 30) at time "
       "2.2503471 "
       "falls back to the window or before it"},
      {"fitscore_mag99", "fitscore", "fitscore", "input_space.txt", "input_LOGLIK.txt", 4,
       "2000  1  3  0  0   0.00   38.3800  141.0900    8.00 99.00", status_input,
       "catalog.txt, line 4: the magnitude of the catalogue record is 99; it must be -3 to 10"},
      {"synthcat_order", "synthcat", "synthcat", "input_space_learn.txt", "input_SIM.txt", 5,
       "2000  1  2  6  0  30.00   38.4300  141.1100    9.00  5.20", status_job,
       "not in time order: row 3 (2000 1 2 6 0 30) at time 1.2503473 is earlier than row 2 (2000 1 "
       "2 18 0 0) at time 1.75 before it"},
      {"outlookmap_order", "outlookmap", "outlookmap", "input_time.txt", "input_FORE.txt", 1,
       "2000  1  4 12  0   0.00   38.4100  141.1200   10.00  4.00", status_job,
       "not in time order: row 2 (2000 1 2 18 0 0) at time 1.75 is earlier than row 1"},
  };
  for (const fault& c : cases) {
    SCOPED_TRACE(c.name);
    workdir w(c.name);
    const std::string data = std::string(TEST_DATA_DIR) + "/" + c.folder + "/";
    w.copy_in(data + "grid.txt", "grid.txt");
    w.copy_in(data + c.answers, c.as);
    w.write("catalog.txt", e2e::with_line(e2e::slurp(data + "catalog.txt"), c.line, c.record));
    EXPECT_EQ(w.run_program(c.program), c.status) << w.read("stderr.txt");
    const std::string err = w.read("stderr.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// Grids that cannot describe the job's region: a record where no place is
// (latitude and longitude swapped), cells that overlap (listed twice, or a
// side larger than the spacing), or no target event in any cell (a grid
// 10 degrees away).  quakefit used to write a u_xy.txt of NaN, fitscore
// the likelihood of an empty grid, and overlapping cells counted twice.
TEST(GridFaults, StopAtTheGridOrAtTheEmptyGrid) {
  using transform = std::string (*)(const std::string&);
  // A grid's records with (latitude, longitude) made (a(lat, lon), b(lat, lon)).
  const auto records = [](const std::string& g, bool swap, double dlat) {
    std::string out;
    for (const auto& r : e2e::rows_of(g)) {
      char line[80];
      std::snprintf(line, sizeof line, "%.5f %.5f", swap ? r[1] : r[0] + dlat, swap ? r[0] : r[1]);
      out += line + (r.size() > 2 ? " " + std::to_string(r[2]) : std::string()) + "\n";
    }
    return out;
  };
  static decltype(records) make = records;
  const transform swapped = [](const std::string& g) { return make(g, true, 0.0); };
  const transform north = [](const std::string& g) { return make(g, false, 10.0); };
  const transform twice = [](const std::string& g) { return g + g; };
  struct fault {
    const char* name;
    const char* program;
    const char* as;    // the program's answers file
    const char* grid;  // the grid file of the fixture
    transform change;
    int side_line;  // answers line of the cell side, 0: as it is
    const char* side;
    int status;
    const char* message;
  };
  const fault cases[] = {
      {"qf_swapped", "quakefit", "input_QF.txt", "GRID_BACK.txt", swapped, 0, "", status_input,
       "GRID_BACK.txt, line 1: the latitude of the cell-centre record is 141.075; it must be -90 "
       "to "
       "90"},
      {"qf_far", "quakefit", "input_QF.txt", "GRID_BACK.txt", north, 0, "", status_job,
       "stopped: no target event falls in a cell of the grid: the 215 target events lie at"},
      {"fs_far", "fitscore", "input_LOGLIK.txt", "grid.txt", north, 0, "", status_job,
       "stopped: no target event falls in a cell of the grid: the 4 target events lie at"},
      {"fs_twice", "fitscore", "input_LOGLIK.txt", "grid.txt", twice, 0, "", status_input,
       "grid.txt, lines 1 and 5: the cells centred at latitude 38.35, longitude 141.05 and at "
       "latitude 38.35, longitude 141.05 lie closer than the cell side of 0.1 degrees"},
      {"fs_side", "fitscore", "input_LOGLIK.txt", "grid.txt", nullptr, 18, "0.15", status_input,
       "grid.txt, lines 1 and 2: the cells"},
  };
  for (const fault& c : cases) {
    SCOPED_TRACE(c.name);
    workdir w(c.name);
    const bool qf = c.program == std::string("quakefit");
    const std::string data = std::string(TEST_DATA_DIR) + (qf ? "/quakefit/" : "/fitscore/");
    w.copy_in(data + (qf ? "catalog_space.txt" : "catalog.txt"), "catalog.txt");
    std::string answers = e2e::slurp(data + "input_space.txt");
    if (c.side_line) answers = e2e::with_line(answers, c.side_line, c.side);
    w.write(c.as, answers);
    const std::string grid = e2e::slurp(data + c.grid);
    w.write(c.grid, c.change ? c.change(grid) : grid);
    EXPECT_EQ(w.run_program(c.program), c.status) << w.read("stderr.txt");
    const std::string err = w.read("stderr.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    for (const char* f : {"PAR_ETAS.txt", "u_xy.txt", "LOGLIK.txt", "LOGLIK_tmp.txt"})
      EXPECT_FALSE(w.exists(f)) << f;
  }
}

// Parameters that carry the model beyond the numbers a result file can
// hold stop before the file is written, naming the number; a result file
// used to hold asterisks, NaN or Infinity where it promises a number.
TEST(ResultGuards, NumbersBeyondTheirFieldsStopTheJob) {
  struct guard {
    const char* name;
    const char* program;
    const char* data;     // catalogue and grid from tests/data/<data>
    const char* answers;  // tests/data/<answers>
    const char* as;
    int line;  // the answers line changed
    const char* value;
    const char* message;
    const char* result;  // a result file that must not be there
  };
  const guard cases[] = {
      {"fitscore_k", "fitscore", "fitscore", "fitscore/input_space.txt", "input_LOGLIK.txt", 10,
       "1e9", "LOGLIK.txt cannot be written: the expected number of events is", "LOGLIK.txt"},
      {"fitscore_p", "fitscore", "fitscore", "fitscore/input_time.txt", "input_LOGLIK.txt", 11,
       "40", "LOGLIK.txt cannot be written: the expected number of events is inf, not a finite",
       "LOGLIK_tmp.txt"},
      {"bgodds_mu", "bgodds", "bgsplit", "bgodds/input_time.txt", "input_T.txt", 9, "1e12",
       "PROB_BACK.txt cannot be written: the expected number of background events is",
       "PROB_BACK.txt"},
      {"bgsplit_p", "bgsplit", "bgsplit", "bgsplit/input_space.txt", "input_DECL.txt", 11, "40",
       "the triggering probability of target event", "PROB.txt"},
      {"parentdraw_alpha", "parentdraw", "bgsplit", "parentdraw/input_time.txt", "input_I.txt", 13,
       "200", "is not a number: its triggered intensity is no finite number", "PROB_ID_FATHER.txt"},
      {"warptest_p", "warptest", "warptest", "warptest/input_time.txt", "input_RES.txt", 11, "40",
       "warptest.txt cannot be written: the transformed time of target event", "warptest.txt"},
  };
  for (const guard& c : cases) {
    SCOPED_TRACE(c.name);
    workdir w(c.name);
    const std::string data = std::string(TEST_DATA_DIR) + "/";
    for (const char* f : {"catalog.txt", "grid.txt"}) w.copy_in(data + c.data + "/" + f, f);
    w.write(c.as, e2e::with_line(e2e::slurp(data + c.answers), c.line, c.value));
    EXPECT_EQ(w.run_program(c.program), status_job) << w.read("stderr.txt");
    const std::string err = w.read("stderr.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(w.exists(c.result));
  }
}

}  // namespace
