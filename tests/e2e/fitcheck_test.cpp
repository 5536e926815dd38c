// fitcheck and fitcheck_multi end to end: answers and log, the consistency
// records, early stops, the per-rank seeds of the multi-process twin.
#include <cmath>
#include <sstream>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("fitcheck", {"catalog.txt", "grid.txt"});
  w.copy_data_as("fitcheck/" + answers, "input_LTEST.txt");
}

// The answers file with line `n` (1-based) replaced.
std::string with_line(const std::string& answers, int n, const std::string& line) {
  return e2e::with_line(e2e::expected("fitcheck/" + answers), n, line);
}

using e2e::lines_of;

struct record {
  double loglik;
  int nev;
};

// Consistency records, "(f10.1 i10)": exactly 20 columns each.
std::vector<record> records(const std::string& text) {
  std::vector<record> v;
  for (const auto& l : lines_of(text)) {
    EXPECT_EQ(l.size(), 20u) << "'" << l << "'";
    record r{};
    std::istringstream in(l);
    in >> r.loglik >> r.nev;
    EXPECT_FALSE(in.fail()) << "'" << l << "'";
    v.push_back(r);
  }
  return v;
}

std::string mpiexec(int n, const char* program) {
  return e2e::mpi_launcher() + " -n " + std::to_string(n) + " " + BIN_DIR + "/" + program;
}

// Time-only model without triggering (k = 0), after a simulated learning
// period of half a year: every catalogue is a Poisson process of rate mu
// over 1.5 years, all of it scored, so each record must be
// nev ln(mu) - mu (tend - tstart), and nev must average mu * 1.5.
TEST(Fitcheck, PoissonCataloguesScoreAsTheirCountsSay) {
  workdir w("fc_poisson");
  prepare(w, "input_time.txt");
  ASSERT_EQ(w.run_program_frozen("fitcheck"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("logLT.txt"), e2e::expected("fitcheck/logLT_time.txt"));
  const auto rec = records(w.read("fitcheck.txt"));
  ASSERT_EQ(rec.size(), 20u);
  double sum = 0;
  for (const auto& r : rec) {
    const double expect = r.nev * std::log(20.0) - 20.0;
    EXPECT_NEAR(r.loglik, expect, 0.051 + 1e-5 * std::fabs(expect)) << r.nev;
    sum += r.nev;
  }
  // 20 catalogues of mean 30: the average has a deviation of 1.2.
  EXPECT_NEAR(sum / 20.0, 30.0, 5.0);
  const auto out = lines_of(w.read("stdout.txt"));
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[0], " simulation           1 of          20");
  EXPECT_EQ(out[19], " simulation          20 of          20");
}

// Space-time model after a real learning catalogue (one event of the
// window passes the year, magnitude and depth tests), q answered as 1.  The
// learning start is answered with day 0: the dates are echoed as answered
// and converted after the echo, so the log keeps the 0.
TEST(Fitcheck, SpaceTimeRunLogsTheAnswersAndScoresEveryCatalogue) {
  workdir w("fc_space");
  prepare(w, "input_space.txt");
  ASSERT_EQ(w.run_program("fitcheck"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("logLT.txt"), e2e::expected("fitcheck/logLT_space.txt"));
  const auto rec = records(w.read("fitcheck.txt"));
  ASSERT_EQ(rec.size(), 3u);
  for (const auto& r : rec) {
    EXPECT_GE(r.nev, 1);  // the history row counts
    EXPECT_TRUE(std::isfinite(r.loglik));
  }
  const std::string out = w.read("stdout.txt");
  EXPECT_EQ(out.rfind(" read LEARNING events\n read background grid\n simulation", 0), 0u) << out;
}

TEST(Fitcheck, EarlyStopsAndEmptyRuns) {
  {  // mu = 0: the message and no result file
    workdir w("fc_mu0");
    prepare(w, "input_time.txt");
    w.write("input_LTEST.txt", with_line("input_time.txt", 12, "0.0"));
    ASSERT_EQ(w.run_program("fitcheck"), status_job) << w.read("stderr.txt");
    const std::string log = w.read("logLT.txt");
    // "mu equal to 0" cut to its 12 columns, then the value.
    const std::string last = "mu equal to       0.000    \n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    EXPECT_FALSE(w.exists("fitcheck.txt"));
  }
  {  // no catalogue asked for: an empty result file
    workdir w("fc_nsim0");
    prepare(w, "input_space.txt");
    w.write("input_LTEST.txt", with_line("input_space.txt", 1, "0"));
    ASSERT_EQ(w.run_program("fitcheck"), 0) << w.read("stderr.txt");
    ASSERT_TRUE(w.exists("fitcheck.txt"));
    EXPECT_EQ(w.read("fitcheck.txt"), "");
  }
  {  // a history out of time order: both rows in the log, no result file
    workdir w("fc_order");
    prepare(w, "input_space.txt");
    w.write("catalog.txt",
            "2000  1  1  6  0   0.00   38.4100  141.1200   10.00  4.00\n"
            "2000  1  1 18  0   0.00   38.3800  141.0900    8.00  3.00\n"
            "2000  1  1 12  0   0.00   38.4300  141.1100    9.50  3.50\n");
    ASSERT_EQ(w.run_program("fitcheck"), status_job) << w.read("stderr.txt");
    const std::string log = w.read("logLT.txt");
    const std::string tail =
        " ntot learning           3\n number of cells           4\n"
        "           3  0.500000000    \n           2  0.750000000    \n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    EXPECT_NE(w.read("stderr.txt").find("row 3 at time 0.5 is earlier than row 2"),
              std::string::npos)
        << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("fitcheck.txt"));
  }
}

// A history of 12000 events fills the catalogue and leaves no row for a
// simulated event: the run stops after the count, with no record.
TEST(Fitcheck, FullHistoryStopsBeforeSimulating) {
  workdir w("fc_full");
  prepare(w, "input_time.txt");
  std::string cat;
  char line[96];
  for (int i = 0; i < 12000; ++i) {
    std::snprintf(line, sizeof line,
                  "1999 %2d %2d %2d %2d   0.00   38.4000  141.1000   10.00  3.00\n", 1 + i / 1000,
                  1 + (i / 40) % 25, (i % 40) / 2, 30 * (i % 2));
    cat += line;
  }
  w.write("catalog.txt", cat);
  // A learning catalogue from 1998 on, in years, before a one-year target.
  std::string a =
      "2\n0\n1\n1\ncatalog.txt\n1998 1 1 0 0 0.0\n3.0\n30.0\n5.0\n"
      "2000 1 1 0 0 0.0\n2001 1 1 0 0 0.0\n20.0\n0.1\n1.1\n0.001\n1.0\n1.0\n";
  w.write("input_LTEST.txt", a);
  ASSERT_EQ(w.run_program("fitcheck"), status_job) << w.read("stderr.txt");
  const std::string log = w.read("logLT.txt");
  const std::string tail = " ntot learning       12000\n too many events\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  EXPECT_NE(w.read("stderr.txt").find("11999"), std::string::npos) << w.read("stderr.txt");
  EXPECT_EQ(w.read("stdout.txt").find("simulation"), std::string::npos);
  EXPECT_FALSE(w.exists("fitcheck.txt"));
}

// An empty grid would leave the background draw of the simulation without a
// cell to find: a clear stop instead.
TEST(Fitcheck, GridWithoutCellsStopsWithAMessage) {
  workdir w("fc_nogrid");
  prepare(w, "input_space.txt");
  w.write("grid.txt", "");
  EXPECT_EQ(w.run_program("fitcheck"), 2);
  EXPECT_NE(w.read("stderr.txt").find("grid.txt"), std::string::npos) << w.read("stderr.txt");
  EXPECT_FALSE(w.exists("fitcheck.txt"));
}

// Rank 0 writes the log and simulates nothing; rank k draws from seeds
// (k + 45, k + 54), so its records are the same in every launch, whatever
// the number of processes.
TEST(FitcheckMulti, RanksWriteReproducibleRecordsAndRankZeroTheLog) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("fcm_two");
  prepare(w, "input_space.txt");
  ASSERT_EQ(w.run(mpiexec(2, "fitcheck_multi")), 0) << w.read("stderr.txt");
  // q answered as 1 is logged as answered here.
  EXPECT_EQ(w.read("logLT.txt"), e2e::expected("fitcheck/logLT_multi_space.txt"));
  EXPECT_EQ(w.read("fitcheck1.txt"), e2e::expected("fitcheck/fitcheck1_space.txt"));
  EXPECT_EQ(records(w.read("fitcheck1.txt")).size(), 3u);
  EXPECT_FALSE(w.exists("fitcheck0.txt"));
  EXPECT_FALSE(w.exists("fitcheck.txt"));
  const std::string out = w.read("stdout.txt");
  for (const char* l : {" end process           0\n", " end process           1\n",
                        " simulation           3 of           3 for process           1\n"})
    EXPECT_NE(out.find(l), std::string::npos) << l;

  workdir w3("fcm_three");
  prepare(w3, "input_space.txt");
  ASSERT_EQ(w3.run(mpiexec(3, "fitcheck_multi")), 0) << w3.read("stderr.txt");
  EXPECT_EQ(w3.read("logLT.txt"), e2e::expected("fitcheck/logLT_multi_space.txt"));
  EXPECT_EQ(w3.read("fitcheck1.txt"), e2e::expected("fitcheck/fitcheck1_space.txt"));
  EXPECT_EQ(records(w3.read("fitcheck2.txt")).size(), 3u);
  EXPECT_NE(w3.read("fitcheck2.txt"), w3.read("fitcheck1.txt"));
}

// Process 0 simulates nothing: one process alone, launched or not, would
// end with nothing done, so it stops before it writes anything.
TEST(FitcheckMulti, OneProcessStopsWithTheCountItNeeds) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  for (const std::string& start :
       {mpiexec(1, "fitcheck_multi"), std::string(BIN_DIR) + "/fitcheck_multi"}) {
    workdir w("fcm_one");
    prepare(w, "input_space.txt");
    EXPECT_EQ(w.run(start), status_input) << start;
    EXPECT_EQ(w.read("stderr.txt"),
              "error: fitcheck_multi needs at least 2 processes, started on 1: process 0 writes "
              "the log and each further process simulates the catalogues; start it with mpiexec "
              "-n 2 or more, or run fitcheck\n");
    EXPECT_EQ(w.read("stdout.txt"), "");
    for (const char* f : {"logLT.txt", "fitcheck.txt", "fitcheck0.txt", "fitcheck1.txt"})
      EXPECT_FALSE(w.exists(f)) << f;
  }
}

// Every simulating process meets the same history out of time order; the
// two rows are added to the log once, behind what rank 0 wrote, through
// the log the simulating processes open again after the preparation (the
// one a stop of the simulation writes to as well).
TEST(FitcheckMulti, RowsOutOfOrderAreAddedToTheLogOnce) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("fcm_order");
  prepare(w, "input_space.txt");
  w.write("catalog.txt",
          "2000  1  1  6  0   0.00   38.4100  141.1200   10.00  4.00\n"
          "2000  1  1 18  0   0.00   38.3800  141.0900    8.00  3.00\n"
          "2000  1  1 12  0   0.00   38.4300  141.1100    9.50  3.50\n");
  ASSERT_NE(w.run(mpiexec(3, "fitcheck_multi")), 0) << w.read("stderr.txt");
  const std::string log = w.read("logLT.txt");
  const std::string tail =
      " ntot learning           3\n number of cells           4\n"
      "           3  0.500000000    \n           2  0.750000000    \n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  EXPECT_NE(w.read("stderr.txt").find("not in time order"), std::string::npos)
      << w.read("stderr.txt");
  EXPECT_FALSE(w.exists("fitcheck1.txt"));
  EXPECT_FALSE(w.exists("fitcheck2.txt"));
}
}  // namespace
