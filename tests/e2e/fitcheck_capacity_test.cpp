// A simulated catalogue that reaches the capacity of the working catalogue
// stops the simulating process; the records it had written do not stay
// behind as if they were the whole result.
#include <string>

#include "e2e_util.h"

namespace {
using e2e::workdir;

// Time-only model in years without triggering and without a history: a
// Poisson catalogue of about 11800 events per year.  With their fixed seeds
// rank 1's first catalogue and rank 2's eighth reach the 12000 rows.
const char* const answers =
    "10\n0\n1\n0\n0\n3.0\n30.0\n5.0\n2000 1 1 0 0 0.0\n2001 1 1 0 0 0.0\n"
    "11000.0\n0.0\n1.1\n0.001\n1.0\n1.0\n";

TEST(FitcheckMulti, ACatalogueCutAtTheCapacityLeavesNoResultFile) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("fc_capacity");
  w.write("input_LTEST.txt", answers);
  EXPECT_NE(w.run(e2e::mpi_launcher() + " -n 3 " + BIN_DIR + "/fitcheck_multi"), 0);
  const std::string err = w.read("stderr.txt");
  EXPECT_NE(err.find("12000"), std::string::npos) << err;
  EXPECT_FALSE(w.exists("fitcheck1.txt"));  // stopped in its first catalogue
  EXPECT_FALSE(w.exists("fitcheck2.txt"));  // stopped after seven records
}

// Every catalogue of about 13000 events is cut: the single-process run stops
// in its first and leaves no empty "fitcheck.txt".
TEST(FitcheckCapacity, TheFirstCatalogueCutLeavesNoEmptyResultFile) {
  workdir w("fc_capacity_one");
  std::string a = answers;
  a.replace(a.find("11000.0"), 7, "13000.0");
  w.write("input_LTEST.txt", a);
  EXPECT_EQ(w.run_program("fitcheck"), status_job) << w.read("stderr.txt");
  EXPECT_FALSE(w.exists("fitcheck.txt"));
}

}  // namespace
