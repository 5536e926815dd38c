// Jobs the data do not allow, in the scan and estimation programs: the log
// keeps the lines it had, standard error says what was found against which
// limit, the status is the job status and no result file is left.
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

}  // namespace
