// What a simulating process of fitcheck_multi meets after the preparation
// reaches the log that rank 0 wrote.
#include <filesystem>
#include <string>

#include "e2e_util.h"

namespace {
using e2e::workdir;

// Cell values whose sum overflows to infinity leave every cell a share of
// 0: the first background event of rank 1 is drawn in a cell of no
// probability, and the simulation's record of it is added to the log
// (it used to be lost, the process failing on a closed log).
TEST(FitcheckMulti, NullProbabilityMetBySimulatingProcessIsLogged) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("fcm_null");
  const std::string data = std::string(TEST_DATA_DIR) + "/fitcheck/";
  w.copy_in(data + "catalog.txt", "catalog.txt");
  w.copy_in(data + "input_space.txt", "input_LTEST.txt");
  w.write("grid.txt",
          "38.35 141.05 3e38\n38.35 141.15 3e38\n38.45 141.05 3e38\n38.45 141.15 3e38\n");
  w.run(e2e::mpi_launcher() + " -n 2 " + BIN_DIR + "/fitcheck_multi");
  const std::string err = w.read("stderr.txt");
  EXPECT_EQ(err.find("not open"), std::string::npos) << err;
  const std::string log = w.read("logLT.txt");
  const std::string tail = " number of cells           4\n null probability           4\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
}

// Rank 0 alone cannot open the log (a folder stands in its place): it stops
// before the processes meet, and the others, instead of waiting for it at
// the meeting forever, stop with its status and a line that points to its
// message.
TEST(FitcheckMulti, AProcessStoppingAloneBeforeTheMeetingStopsTheOthers) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("fcm_alone");
  const std::string data = std::string(TEST_DATA_DIR) + "/fitcheck/";
  w.copy_in(data + "catalog.txt", "catalog.txt");
  w.copy_in(data + "input_space.txt", "input_LTEST.txt");
  w.copy_in(data + "grid.txt", "grid.txt");
  std::filesystem::create_directory(w.path() / "logLT.txt");
  EXPECT_EQ(w.run("timeout 120 " + e2e::mpi_launcher() + " -n 3 " + BIN_DIR + "/fitcheck_multi"),
            2);
  const std::string err = w.read("stderr.txt");
  EXPECT_NE(err.find("cannot open file 'logLT.txt'"), std::string::npos) << err;
  EXPECT_NE(err.find("another process stopped during the preparation"), std::string::npos) << err;
}

}  // namespace
