// fitscore_scan end to end: scan records and log for both models on a real
// aftershock extract, the selection near the grid, the silent and the
// time-order stops, and a scan that could never end.
#include <set>
#include <sstream>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("fitscore_scan", {"catalog.txt", "grid.txt", "grid_far.txt"});
  w.copy_data_as("fitscore_scan/" + answers, "input_LOGLIK_ERR.txt");
}

using e2e::rows_of;

std::set<double> column(const std::vector<std::vector<double>>& rows, size_t c) {
  std::set<double> s;
  for (const auto& r : rows) s.insert(r.at(c));
  return s;
}

TEST(FitscoreScan, TimeOnlyScansByteForByte) {
  // mu 0.1 to 0.5 by 0.1 (five values, 0.5 reached), k fixed, p 1.0 to 1.3
  // by 0.1 (three values; 1.0 is scored as 1.000001), c 0.001 to 1 by a
  // factor 10 (three values), alpha with its end below its start (one).
  workdir w("fitscore_scan_time");
  prepare(w, "input_time.txt");
  ASSERT_EQ(w.run_program("fitscore_scan"), 0) << w.read("stderr.txt");
  for (const char* f : {"logLv.txt", "LOGLIK_ERR.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(std::string("fitscore_scan/time/") + f)) << f;
  const auto rows = rows_of(w.read("LOGLIK_ERR.txt"));
  ASSERT_EQ(rows.size(), 45u);
  for (const auto& r : rows) ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(column(rows, 0), (std::set<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
  EXPECT_EQ(column(rows, 2), (std::set<double>{1.0, 1.1, 1.2}));
  EXPECT_EQ(column(rows, 3), (std::set<double>{0.001, 0.01, 0.1}));
  EXPECT_EQ(column(rows, 4), (std::set<double>{1.6}));
  // Innermost level fastest: c cycles within p within mu.
  EXPECT_EQ(rows[0][3], 0.001);
  EXPECT_EQ(rows[1][3], 0.01);
  EXPECT_EQ(rows[3][2], 1.1);
  EXPECT_EQ(rows[9][0], 0.2);
  EXPECT_EQ(column(rows, 7), (std::set<double>{91}));
}

TEST(FitscoreScan, SpaceTimeScansTheEventsNearTheGrid) {
  // 122 of 136 learning and 84 of 91 target events lie within 0.024
  // degrees of the grid; q 1.0 to 1.25 by 0.1 (1.0 scored as 1.001), d by a
  // factor 2 from 0.5 to 1.
  workdir w("fitscore_scan_space");
  prepare(w, "input_space.txt");
  ASSERT_EQ(w.run_program("fitscore_scan"), 0) << w.read("stderr.txt");
  for (const char* f : {"logLv.txt", "LOGLIK_ERR.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(std::string("fitscore_scan/space/") + f)) << f;
  const std::string log = w.read("logLv.txt");
  EXPECT_NE(
      log.find(" events LEARNING selected         122\n events TARGET selected          84\n"),
      std::string::npos);
  const auto rows = rows_of(w.read("LOGLIK_ERR.txt"));
  ASSERT_EQ(rows.size(), 12u);
  for (const auto& r : rows) ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(column(rows, 6), (std::set<double>{1.0, 1.1, 1.2}));
  EXPECT_EQ(column(rows, 10), (std::set<double>{84}));
}

// No event near the grid: nothing to score (the scan used to write the
// likelihoods of an empty grid); the log keeps the two counts.
TEST(FitscoreScan, NoEventNearTheGridStopsTheJob) {
  workdir w("fitscore_scan_far");
  prepare(w, "input_far.txt");
  ASSERT_EQ(w.run_program("fitscore_scan"), status_job) << w.read("stderr.txt");
  const std::string log = w.read("logLv.txt");
  const std::string tail =
      " events LEARNING selected           0\n events TARGET selected           0\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  EXPECT_NE(w.read("stderr.txt").find("stopped: no target event falls in a cell of the grid"),
            std::string::npos)
      << w.read("stderr.txt");
  EXPECT_FALSE(w.exists("LOGLIK_ERR.txt"));
}

TEST(FitscoreScan, StopsWithoutResults) {
  {  // no event at all: the log ends after the counts, no message
    workdir w("fitscore_scan_empty");
    prepare(w, "input_time.txt");
    w.write("catalog.txt", "");
    ASSERT_EQ(w.run_program("fitscore_scan"), status_job);
    const std::string log = w.read("logLv.txt");
    const std::string tail = " ntot LEARNING           0\n ntot TARGET           0\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_FALSE(w.exists("LOGLIK_ERR.txt"));
  }
  {  // out of time order: row, time, longitude, latitude, magnitude of both
    workdir w("fitscore_scan_order");
    prepare(w, "input_time.txt");
    w.write("catalog.txt",
            "2003  7 26 13  0   0.00   38.4100  141.1200   10.00  4.00\n"
            "2003  7 26 15  0   0.00   38.3800  141.0900    8.00  3.00\n"
            "2003  7 26 18  0   0.00   38.4300  141.1100    9.50  3.50\n"
            "2003  7 26 14  0   0.00   38.4000  141.0500   11.00  3.10\n");
    ASSERT_EQ(w.run_program("fitscore_scan"), status_job) << w.read("stderr.txt");
    const std::string log = w.read("logLv.txt");
    const std::string tail = log.substr(log.find(" ntot TARGET"));
    EXPECT_EQ(tail, e2e::expected("fitscore_scan/order_tail.txt"));
    EXPECT_FALSE(w.exists("LOGLIK_ERR.txt"));
  }
}

TEST(FitscoreScan, ScanThatCannotRiseIsRejected) {
  for (const char* line : {"1.0 2.0 0 0", "1.0 2.0 -0.1 0", "1.0 2.0 1e-9 0", "0 1 10 1",
                           "0.5 2 1 1", "-1 1 0.5 1", "1 2 -1 1", "0.5 2 0.5 1"}) {
    workdir w("fitscore_scan_stall");
    prepare(w, "input_time.txt");
    std::string answers = e2e::expected("fitscore_scan/input_time.txt");
    const size_t at = answers.find("0.01 0.01 1 0");
    answers.replace(at, 13, line);
    w.write("input_LOGLIK_ERR.txt", answers);
    EXPECT_EQ(w.run_program("fitscore_scan"), 2) << line;
    EXPECT_NE(w.read("stderr.txt").find("scan of k"), std::string::npos) << line;
    EXPECT_FALSE(w.exists("LOGLIK_ERR.txt")) << line;
  }
}

TEST(FitscoreScan, NegativeFactorThatSwingsPastTheEndIsRun) {
  // -1, 2, -4 are at most 4 and 8 is not: a factor of -2 ends after three
  // values, each evaluated, though the values do not rise at every step.
  // alpha takes either sign.
  workdir w("fitscore_scan_swing");
  prepare(w, "input_time.txt");
  std::string answers = e2e::expected("fitscore_scan/input_time.txt");
  answers.replace(answers.find("1.6 1.0 0.1 0"), 13, "-1 4 -2 1");
  w.write("input_LOGLIK_ERR.txt", answers);
  ASSERT_EQ(w.run_program("fitscore_scan"), 0) << w.read("stderr.txt");
  const auto rows = rows_of(w.read("LOGLIK_ERR.txt"));
  EXPECT_EQ(column(rows, 4), (std::set<double>{-4.0, -1.0, 2.0}));
  EXPECT_EQ(rows.size(), 5u * 1u * 3u * 3u * 3u);
}

}  // namespace
