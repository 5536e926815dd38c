// outlookmap and outlookmap_multi end to end: the log (wholly
// deterministic) and the screen byte for byte; the background part of the
// rates byte for byte (k = 0); the random continuations by their structure
// and by their lower bound, the learning-phase rate; the early stops and
// capacities; the numbered files of the multi-process twin.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("outlookmap", {"catalog.txt", "grid.txt"});
  w.copy_data_as("outlookmap/" + answers, "input_FORE.txt");
}

using e2e::rows_of;

double sumrate_of(const std::string& log) {
  const std::string key = "sumrate, learning+background";
  const size_t at = log.find(key);
  EXPECT_NE(at, std::string::npos);
  return std::stod(log.substr(at + key.size()));
}

// Count records: isim 1..nsim, nlearn, simulated events, big ones among them.
void check_counts(const std::string& text, int nsim, int nlearn) {
  const auto rows = rows_of(text);
  ASSERT_EQ(int(rows.size()), nsim);
  for (int i = 0; i < nsim; ++i) {
    ASSERT_EQ(rows[i].size(), 4u);
    EXPECT_EQ(rows[i][0], i + 1);
    EXPECT_EQ(rows[i][1], nlearn);
    EXPECT_GE(rows[i][2], 0);
    EXPECT_GE(rows[i][3], 0);
    EXPECT_LE(rows[i][3], rows[i][2]);
  }
}

// Rates: one line per cell (latitude, longitude, nsim values); every
// continuation adds non-negative aftershock rates to the learning-phase
// rate, whose sum over the cells the log gives.
void check_rates(const std::string& text, const std::vector<std::pair<double, double>>& cells,
                 int nsim, double floor_sum) {
  const auto rows = rows_of(text);
  ASSERT_EQ(rows.size(), cells.size());
  std::vector<double> colsum(nsim, 0.0);
  for (size_t j = 0; j < rows.size(); ++j) {
    ASSERT_EQ(int(rows[j].size()), 2 + nsim);
    EXPECT_NEAR(rows[j][0], cells[j].first, 1e-5);
    EXPECT_NEAR(rows[j][1], cells[j].second, 1e-4);
    for (int s = 0; s < nsim; ++s) colsum[s] += rows[j][2 + s];
  }
  for (int s = 0; s < nsim; ++s) EXPECT_GE(colsum[s], floor_sum * (1 - 1e-5)) << s;
}

const std::vector<std::pair<double, double>> grid4 = {
    {38.35, 141.05}, {38.35, 141.15}, {38.45, 141.05}, {38.45, 141.15}};

TEST(Outlookmap, SpaceTimeWithSubcells) {
  workdir w("outlook_space");
  prepare(w, "input_space.txt");
  ASSERT_EQ(w.run_program("outlookmap"), 0) << w.read("stderr.txt");
  const std::string log = w.read("logF.txt");
  EXPECT_EQ(log, e2e::expected("outlookmap/logF_space.txt"));
  EXPECT_EQ(w.read("stdout.txt"), e2e::expected("outlookmap/stdout_space.txt"));
  check_counts(w.read("simN.txt"), 3, 3);
  // fact = 10^-(4 - 3) with b = 1.
  check_rates(w.read("sim_rates.txt"), grid4, 3, sumrate_of(log) * 0.1);
}

TEST(Outlookmap, BackgroundAloneIsDeterministic) {
  workdir w("outlook_k0");
  prepare(w, "input_space_k0.txt");
  ASSERT_EQ(w.run_program("outlookmap"), 0) << w.read("stderr.txt");
  // mu 0.5 over 10 days split 1:2:3:0 over the cells, times 0.1.
  EXPECT_EQ(w.read("sim_rates.txt"), e2e::expected("outlookmap/sim_rates_space_k0.txt"));
  check_counts(w.read("simN.txt"), 3, 3);
}

TEST(Outlookmap, TimeOnly) {
  workdir w("outlook_time");
  prepare(w, "input_time.txt");
  ASSERT_EQ(w.run_program("outlookmap"), 0) << w.read("stderr.txt");
  const std::string log = w.read("logF.txt");
  EXPECT_EQ(log, e2e::expected("outlookmap/logF_time.txt"));
  check_counts(w.read("simN.txt"), 2, 3);
  // One line 0 0 and a value per continuation; mag0_for = mag0: fact 1.
  check_rates(w.read("sim_rates.txt"), {{0.0, 0.0}}, 2, sumrate_of(log));
}

// Answers with line n (1-based) replaced.
std::string with_line(const std::string& file, int n, const std::string& text) {
  return e2e::with_line(e2e::expected("outlookmap/" + file), n, text);
}

TEST(Outlookmap, NoSimulationAndNoLearningCatalogue) {
  workdir w("outlook_nsim0");
  prepare(w, "input_space.txt");
  // nsim = 0 and learn_flag = 1: no catalogue file, date or depth answer.
  std::istringstream in(with_line("input_space.txt", 3, "0"));
  std::string out;
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    ++n;
    if (n == 4) l = "1";
    if (n == 5 || n == 6 || n == 12) continue;
    out += l + "\n";
  }
  w.write("input_FORE.txt", out);
  std::filesystem::remove(w / "catalog.txt");
  ASSERT_EQ(w.run_program("outlookmap"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("simN.txt"), "");
  const auto rows = rows_of(w.read("sim_rates.txt"));
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) EXPECT_EQ(r.size(), 2u);
  const std::string log = w.read("logF.txt");
  EXPECT_EQ(log.find("depthmax"), std::string::npos);
  EXPECT_EQ(log.find("ntot LEARNING"), std::string::npos);
  // The background alone: 0.5 per day over 10 days.
  EXPECT_NEAR(sumrate_of(log), 5.0, 1e-5);
}

TEST(Outlookmap, StopsAndCapacities) {
  {
    workdir w("outlook_full");
    prepare(w, "input_time.txt");
    // 12001 rows 20 seconds apart from 2 January 2000 on.
    w.write("catalog.txt", e2e::crowded_catalogue(12001, 2000, 1, 2, 0, 2000, 141.1, 3.5));
    ASSERT_EQ(w.run_program("outlookmap"), status_job) << w.read("stderr.txt");
    const std::string log = w.read("logF.txt");
    EXPECT_NE(log.find(" ntot LEARNING PHASE       12000\n too many events\n"), std::string::npos);
    EXPECT_NE(w.read("stderr.txt").find("12000 or more events"), std::string::npos);
    EXPECT_FALSE(w.exists("sim_rates.txt"));
    EXPECT_FALSE(w.exists("simN.txt"));
  }
  {
    workdir w("outlook_nsim");
    prepare(w, "input_time.txt");
    w.write("input_FORE.txt", with_line("input_time.txt", 3, "1001"));
    EXPECT_EQ(w.run_program("outlookmap"), 2);
    EXPECT_NE(w.read("stderr.txt").find("above 1000"), std::string::npos);
  }
  {
    // Sub-cells of 0.04 in cells of 0.1: nint(2.5)^2 = 9 per cell counted,
    // but the cells hold 2 x 3 each; the rates would read the wrong ones.
    workdir w("outlook_sub");
    prepare(w, "input_space.txt");
    w.write("input_FORE.txt", with_line("input_space.txt", 25, "0.04"));
    EXPECT_EQ(w.run_program("outlookmap"), 2);
    EXPECT_NE(w.read("stderr.txt").find("input_FORE.txt, line 25: sub-cells:"), std::string::npos)
        << w.read("stderr.txt");
    EXPECT_NE(w.read("stderr.txt").find("not the 9 per cell"), std::string::npos);
  }
}

TEST(OutlookmapMulti, NumberedFilesPerProcess) {
  const std::string mpiexec = e2e::mpi_launcher();
  if (mpiexec.empty() || !std::filesystem::exists(std::string(BIN_DIR) + "/outlookmap_multi"))
    GTEST_SKIP() << "no MPI launcher";
  workdir w("outlook_multi");
  prepare(w, "input_space.txt");
  ASSERT_EQ(w.run(mpiexec + " -n 2 " + BIN_DIR + "/outlookmap_multi"), 0) << w.read("stderr.txt");
  // Rank 0 alone writes the log, the same as the single-process one.
  const std::string log = w.read("logF.txt");
  EXPECT_EQ(log, e2e::expected("outlookmap/logF_space.txt"));
  EXPECT_FALSE(w.exists("simN.txt"));
  EXPECT_FALSE(w.exists("sim_rates.txt"));
  for (int n = 1; n <= 2; ++n) {
    const std::string s = std::to_string(n);
    EXPECT_EQ(w.read("logF_" + s + ".txt"), "");
    check_counts(w.read("simN_" + s + ".txt"), 3, 3);
    check_rates(w.read("sim_rates" + s + ".txt"), grid4, 3, sumrate_of(log) * 0.1);
  }
  const std::string out = w.read("stdout.txt");
  size_t count = 0;
  for (size_t at = out.find("read background grid"); at != std::string::npos;
       at = out.find("read background grid", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  for (int r = 0; r <= 1; ++r)
    EXPECT_NE(out.find(" simulation           3 of           3 for process           " +
                       std::to_string(r) + "\n"),
              std::string::npos)
        << out;
}

// The two programs form an event's kernel column differently: (m - mag0)
// times 10 against (m - mag0) over the double 0.1, both rounded half away
// from zero in double precision.  For a single-precision difference the two
// never part: the product is exact, and the quotient by 0.1 (whose double
// is 0.1 too large by 2^-54 relatively) rounds back to it, also on exact
// halves (0.25 / 0.1 is 2.5 in double).  So an event 0.25 above mag0 falls
// in column 4 in both programs and their learning-phase rates agree; one
// at 0.35 (column 5) likewise.
TEST(OutlookmapMulti, MagnitudeBinsAgreeWithTheSingleProcess) {
  const std::string mpiexec = e2e::mpi_launcher();
  if (mpiexec.empty() || !std::filesystem::exists(std::string(BIN_DIR) + "/outlookmap_multi"))
    GTEST_SKIP() << "no MPI launcher";
  for (const char* mag : {"3.25", "3.35"}) {
    double sum[2] = {0, 0};
    for (int multi = 0; multi <= 1; ++multi) {
      workdir w(std::string("outlook_bin") + mag + (multi ? "_multi" : ""));
      prepare(w, "input_space.txt");
      w.write("input_FORE.txt", with_line("input_space.txt", 3, "0"));
      w.write("catalog.txt",
              std::string("2000  1  3  0  0   0.00   38.3500  141.0500   10.00  ") + mag + "\n");
      const std::string cmd = multi ? mpiexec + " -n 1 " + BIN_DIR + "/outlookmap_multi"
                                    : std::string(BIN_DIR) + "/outlookmap";
      ASSERT_EQ(w.run(cmd), 0) << w.read("stderr.txt");
      const std::string log = w.read("logF.txt");
      ASSERT_NE(log.find(" ntot LEARNING PHASE           1\n"), std::string::npos) << log;
      sum[multi] = sumrate_of(log);
    }
    EXPECT_EQ(sum[0], sum[1]) << mag;
  }
}

TEST(OutlookmapMulti, NoSimulationStillWritesTheRates) {
  const std::string mpiexec = e2e::mpi_launcher();
  if (mpiexec.empty() || !std::filesystem::exists(std::string(BIN_DIR) + "/outlookmap_multi"))
    GTEST_SKIP() << "no MPI launcher";
  workdir w("outlook_multi0");
  prepare(w, "input_time.txt");
  w.write("input_FORE.txt", with_line("input_time.txt", 3, "0"));
  ASSERT_EQ(w.run(mpiexec + " -n 2 " + BIN_DIR + "/outlookmap_multi"), 0) << w.read("stderr.txt");
  for (int n = 1; n <= 2; ++n) {
    const std::string s = std::to_string(n);
    EXPECT_TRUE(w.exists("sim_rates" + s + ".txt"));
    EXPECT_FALSE(w.exists("simN_" + s + ".txt"));
    EXPECT_FALSE(w.exists("logF_" + s + ".txt"));
  }
}

}  // namespace
