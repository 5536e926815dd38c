// Answers that cannot describe a job stop at the answer: the estimation and
// assessment programs name the answers file and the line of the answer
// that makes the job impossible, end with the input status and write no
// result file.
#include "e2e_util.h"

namespace {
using e2e::workdir;
namespace fs = std::filesystem;

struct answer_fault_case {
  const char* name;
  const char* program;
  const char* fixtures;  // folder under tests/data holding the inputs
  const char* answers;   // the good answers in that folder
  const char* as;        // the program's answers file name
  int line;              // the answer replaced (1-based)
  const char* replacement;
  int blamed;          // the line the message names: the answer that completes the fault
  const char* says;    // what standard error must hold
  const char* result;  // a result file the run must not leave
};

class AnswerFaults : public ::testing::TestWithParam<answer_fault_case> {};

TEST_P(AnswerFaults, StopAtTheAnswerWithItsLine) {
  const answer_fault_case& c = GetParam();
  workdir w(std::string("answer_") + c.name);
  const fs::path dir = fs::path(TEST_DATA_DIR) / c.fixtures;
  for (const auto& f : fs::directory_iterator(dir))
    if (f.is_regular_file()) w.copy_in(f.path(), f.path().filename().string());
  if (w.exists("catalog_space.txt")) w.copy_in(dir / "catalog_space.txt", "catalog.txt");
  w.write(c.as, e2e::with_line(e2e::expected(std::string(c.fixtures) + "/" + c.answers), c.line,
                               c.replacement));
  EXPECT_EQ(w.run_program(c.program), status_input) << w.read("stderr.txt");
  const std::string err = w.read("stderr.txt");
  EXPECT_NE(err.find(std::string(c.as) + ", line " + std::to_string(c.blamed) + ": "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(c.says), std::string::npos) << err;
  EXPECT_FALSE(w.exists(c.result));
}

// fitscore's window: learning start line 6, start 2000 1 2 (line 7), end
// 2000 1 10 (line 8).  quakefit's: start 2003 7 26 07:30 (line 9), end
// 2003 8 13 (line 10), np on line 20 against a catalogue of far fewer
// events.  fitcheck: mag0 3.0 (line 6 of the time-only answers), magmax
// line 8, end line 10; with a learning catalogue the learning start is
// line 6 and the target start 2000 1 2 line 11.
INSTANTIATE_TEST_SUITE_P(
    Programs, AnswerFaults,
    ::testing::Values(
        answer_fault_case{"fitscore_end", "fitscore", "fitscore", "input_time.txt",
                          "input_LOGLIK.txt", 8, "2000 1 1 0 0 0.0", 8, "before it starts",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_learn", "fitscore", "fitscore", "input_time.txt",
                          "input_LOGLIK.txt", 6, "2000 1 5 0 0 0.0", 7, "after the target period",
                          "LOGLIK.txt"},
        answer_fault_case{"scan_end", "fitscore_scan", "fitscore_scan", "input_time.txt",
                          "input_LOGLIK_ERR.txt", 8, "2003 7 26 6 0 0.0", 8, "before it starts",
                          "LOGLIK_ERR.txt"},
        answer_fault_case{"warptest_end", "warptest", "warptest", "input_time.txt", "input_RES.txt",
                          6, "2003 7 25 0 0 0.0", 6, "before it starts", "warptest.txt"},
        answer_fault_case{"quakefit_end", "quakefit", "quakefit", "input_space.txt", "input_QF.txt",
                          10, "2003 7 26 0 0 0.0", 10, "before it starts", "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_nrun", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 1, "0", 1, "it must be 1 to 100", "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_tol", "quakefit", "quakefit", "input_space.txt", "input_QF.txt",
                          25, "0.0", 25, "tol is 0; the convergence tolerance", "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_np", "quakefit", "quakefit", "input_space.txt", "input_QF.txt",
                          20, "100000", 20, "np is 100000", "PAR_ETAS.txt"},
        answer_fault_case{"fitcheck_magmax", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 8, "3.0", 8, "magmax 3 is not above mag0 3",
                          "fitcheck.txt"},
        answer_fault_case{"fitcheck_nsim", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 1, "-1", 1,
                          "number of catalogs is -1; it cannot be negative", "fitcheck.txt"},
        answer_fault_case{"fitcheck_end", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 10, "1999 1 1 0 0 0.0", 10, "before it starts",
                          "fitcheck.txt"},
        answer_fault_case{"fitcheck_learn", "fitcheck", "fitcheck", "input_space.txt",
                          "input_LTEST.txt", 6, "2000 1 5 0 0 0.0", 11, "after the target period",
                          "fitcheck.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// np is checked against the events as soon as they are counted, before the
// pair tables and the cell-event distances are built.
TEST(QuakefitAnswers, NpIsCheckedBeforeTheTables) {
  workdir w("answer_np_early");
  const fs::path dir = fs::path(TEST_DATA_DIR) / "quakefit";
  w.copy_in(dir / "catalog_space.txt", "catalog.txt");
  w.copy_in(dir / "GRID_BACK.txt", "GRID_BACK.txt");
  w.write("input_QF.txt", e2e::with_line(e2e::expected("quakefit/input_space.txt"), 20, "100000"));
  ASSERT_EQ(w.run_program("quakefit"), status_input) << w.read("stderr.txt");
  const std::string out = w.read("stdout.txt");
  EXPECT_NE(out.find("read TARGET events"), std::string::npos) << out;
  EXPECT_EQ(out.find("compute time and space distances"), std::string::npos) << out;
}

}  // namespace
