// fitscore end to end: answers, log, result files, early stops.
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("fitscore", {"catalog.txt", "grid.txt"});
  w.copy_data_as("fitscore/" + answers, "input_LOGLIK.txt");
}

struct model_case {
  const char* name;
  const char* answers;
  const char* expected_dir;
};

class FitscoreModels : public ::testing::TestWithParam<model_case> {};

// Both models on a small catalogue with every selection rule at work (a
// year before the reference year, magnitudes below mag0, a depth beyond
// depthmax, an event after the end that stops the reading), p or q
// answered as exactly 1, a target event outside the grid.
TEST_P(FitscoreModels, WritesLogAndResultsByteForByte) {
  const model_case& mc = GetParam();
  workdir w(mc.name);
  prepare(w, mc.answers);
  ASSERT_EQ(w.run_program("fitscore"), 0) << w.read("stderr.txt");
  const std::string dir = std::string("fitscore/") + mc.expected_dir + "/";
  for (const char* f : {"logL.txt", "LOGLIK.txt", "LOGLIK_tmp.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(dir + f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Models, FitscoreModels,
                         ::testing::Values(model_case{"time", "input_time.txt", "time"},
                                           model_case{"space", "input_space.txt", "space"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fitscore, CatalogueOutOfTimeOrderStopsWithBothRowsInTheLog) {
  workdir w("order");
  prepare(w, "input_time.txt");
  // Row 4 of the working catalogue (06:00:30 on 3 January) moved before row 3.
  w.write("catalog.txt",
          "2000  1  1 12  0   0.00   38.4100  141.1200   10.00  4.00\n"
          "2000  1  3  0  0   0.00   38.3800  141.0900    8.00  3.00\n"
          "2000  1  3  6  0  30.00   38.4300  141.1100    9.50  3.50\n"
          "2000  1  2 18  0   0.00   38.4000  141.0500   11.00  3.10\n"
          "2000  1 12  0  0   0.00   38.4000  141.1000   10.00  4.50\n");
  ASSERT_EQ(w.run_program("fitscore"), status_job) << w.read("stderr.txt");
  const std::string log = w.read("logL.txt");
  const std::string tail = log.substr(log.find(" ntot TARGET"));
  EXPECT_EQ(tail, e2e::expected("fitscore/order_tail.txt"));
  EXPECT_FALSE(w.exists("LOGLIK.txt"));
}

TEST(Fitscore, NoEventAtAllStopsWithTooManyEvents) {
  workdir w("empty");
  prepare(w, "input_time.txt");
  w.write("catalog.txt", "");
  ASSERT_EQ(w.run_program("fitscore"), status_job);
  const std::string log = w.read("logL.txt");
  EXPECT_NE(log.find(" ntot LEARNING           0\n ntot TARGET           0\n too many events\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(w.exists("LOGLIK.txt"));
}

TEST(Fitscore, InputErrorsNameTheFileAndExitNonZero) {
  struct input_fault {
    const char* name;
    const char* file;  // written over the prepared one; nullptr: removed
    const char* text;
    std::vector<const char*> says;
  };
  const input_fault faults[] = {
      {"nocat", "catalog.txt", nullptr, {"catalog.txt"}},
      {"badrec",
       "catalog.txt",
       "2000  1  1 12  0   0.00   38.4100  141.1200   10.00  4.00\n"
       "2000  1  3  0.5  0   0.00   38.3800  141.0900    8.00  3.00\n",
       {"catalog.txt", "line 2"}},
      {"short", "input_LOGLIK.txt", "0\n0\ncatalog.txt\n3.0\n", {"input_LOGLIK.txt"}},
  };
  for (const input_fault& f : faults) {
    workdir w(f.name);
    prepare(w, "input_time.txt");
    if (f.text)
      w.write(f.file, f.text);
    else
      std::filesystem::remove(w / f.file);
    EXPECT_EQ(w.run_program("fitscore"), 2) << f.name;
    const std::string err = w.read("stderr.txt");
    for (const char* s : f.says) EXPECT_NE(err.find(s), std::string::npos) << f.name << ": " << err;
  }
}
}  // namespace
