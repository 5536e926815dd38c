// warptest end to end: residual records, test files and log for both
// models on a real aftershock extract, a window without target events and
// an empty window.
#include <sstream>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("warptest", {"catalog.txt", "grid.txt"});
  w.copy_data_as("warptest/" + answers, "input_RES.txt");
}

const char* const outputs[] = {"logR.txt", "warptest.txt", "test_warptest.txt",
                               "test_warptest_tmp.txt", "stdout.txt"};

struct model_case {
  const char* name;
  const char* answers;
};

class WarptestModels : public ::testing::TestWithParam<model_case> {};

// Miyagi 2003 aftershocks of magnitude 2.5 or more and depth at most 15 km:
// 136 learning and 91 target events; q answered as 1 in the space-time run,
// some events outside the grid.
TEST_P(WarptestModels, WritesResultsByteForByte) {
  const model_case& mc = GetParam();
  workdir w(std::string("warptest_") + mc.name);
  prepare(w, mc.answers);
  ASSERT_EQ(w.run_program("warptest"), 0) << w.read("stderr.txt");
  for (const char* f : outputs)
    EXPECT_EQ(w.read(f), e2e::expected(std::string("warptest/") + mc.name + "/" + f)) << f;

  // One 107-character record per target event, transformed times never
  // decreasing, background probabilities within [0, 1].
  std::istringstream in(w.read("warptest.txt"));
  std::string line;
  int n = 0;
  double last = 0;
  while (std::getline(in, line)) {
    ++n;
    EXPECT_EQ(line.size(), 107u) << n;
    const double tau = std::stod(line.substr(0, 20));
    const double bg = std::stod(line.substr(99, 8));
    EXPECT_GE(tau, last) << n;
    EXPECT_GE(bg, 0.0);
    EXPECT_LE(bg, 1.0);
    last = tau;
  }
  EXPECT_EQ(n, 91);
}

INSTANTIATE_TEST_SUITE_P(Models, WarptestModels,
                         ::testing::Values(model_case{"time", "input_time.txt"},
                                           model_case{"space", "input_space.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Warptest, OnlyLearningEventsGiveEmptyTests) {
  // p answered as 1: echoed as 1, used as 1.000001.
  workdir w("warptest_learn");
  prepare(w, "input_learn.txt");
  ASSERT_EQ(w.run_program("warptest"), 0) << w.read("stderr.txt");
  for (const char* f : outputs)
    EXPECT_EQ(w.read(f), e2e::expected(std::string("warptest/learn/") + f)) << f;
  EXPECT_EQ(w.read("warptest.txt"), "");
  const std::string tests = w.read("test_warptest.txt");
  EXPECT_NE(tests.find(" observed number of events           0\n"), std::string::npos) << tests;
  EXPECT_NE(tests.find(" RUNS TEST   0.00000000    \n"), std::string::npos) << tests;
  EXPECT_NE(tests.find(" KS1-TEST   1.00000000    \n"), std::string::npos) << tests;
  std::istringstream tmp(w.read("test_warptest_tmp.txt"));
  std::vector<double> v;
  for (double x; tmp >> x;) v.push_back(x);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[5], 0.0);
  EXPECT_EQ(v[7], 0.0);
  EXPECT_NE(w.read("logR.txt").find("          p       1.000    \n"), std::string::npos);
}

TEST(Warptest, NoEventStopsWithTooManyEvents) {
  workdir w("warptest_empty");
  prepare(w, "input_time.txt");
  w.write("catalog.txt", "");
  ASSERT_EQ(w.run_program("warptest"), status_job);
  const std::string log = w.read("logR.txt");
  EXPECT_NE(log.find(" ntot LEARNING           0\n ntot TARGET           0\n too many events\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(w.exists("warptest.txt"));
  EXPECT_FALSE(w.exists("test_warptest.txt"));
}

}  // namespace
