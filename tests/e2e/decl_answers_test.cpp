// The window answers of bgsplit and bgodds: dates that describe no window
// stop at their line, before any result file is written.
#include "e2e_util.h"

namespace {
using e2e::workdir;

struct program {
  const char* name;
  const char* answers;  // answers file name
  const char* result;
};
const program decl_programs[] = {
    {"bgsplit", "input_DECL.txt", "PROB.txt"},
    {"bgodds", "input_T.txt", "PROB_BACK.txt"},
};

// The time-only answers of the program's tests with line n replaced.
std::string answers_with(const program& p, int n, const std::string& text) {
  return e2e::with_line(e2e::expected(std::string(p.name) + "/input_time.txt"), n, text);
}

TEST(DeclAnswers, DatesThatDescribeNoWindowStopAtTheirLine) {
  struct bad {
    int line;
    const char* text;
    const char* message;
  };
  // Lines 6 to 8: the start of learning, the start and the end of the
  // target period (2003 7 26 0 0, 2003 7 26 8 0, 2003 8 14 0 0).
  const bad cases[] = {
      {8, "2003 7 20 0 0 0.0", "line 8: the window ends at 2003 7 20 0 0 0, before it starts"},
      {6, "2003 7 27 0 0 0.0", "line 7: the learning period starts at 2003 7 27 0 0 0, after"},
  };
  for (const program& p : decl_programs)
    for (const bad& b : cases) {
      SCOPED_TRACE(std::string(p.name) + " line " + std::to_string(b.line));
      workdir w(std::string("decl_bad_") + p.name);
      w.copy_data("bgsplit", {"catalog.txt"});
      w.write(p.answers, answers_with(p, b.line, b.text));
      EXPECT_EQ(w.run_program(p.name), status_input);
      EXPECT_NE(w.read("stderr.txt").find(std::string(p.answers) + ", " + b.message),
                std::string::npos)
          << w.read("stderr.txt");
      EXPECT_FALSE(w.exists(p.result));
    }
}

// A negative number of runs stops at its answer (0 runs draw nothing and
// are allowed): bgsplit's random declustering (method on line 14, Nrun on
// line 15) and parentdraw's draws (line 14).
TEST(DeclAnswers, NegativeRunCountsStopAtTheirLine) {
  struct bad {
    const char* program;
    const char* answers;
    std::string text;
    const char* message;
    const char* result;
  };
  const std::string decl = e2e::expected("bgsplit/input_time.txt");
  const bad cases[] = {
      {"bgsplit", "input_DECL.txt", e2e::with_line(e2e::with_line(decl, 14, "1"), 15, "-3"),
       "input_DECL.txt, line 15: Nrun is -3; it cannot be negative", "PROB.txt"},
      {"parentdraw", "input_I.txt",
       e2e::with_line(e2e::expected("parentdraw/input_time.txt"), 14, "-1"),
       "input_I.txt, line 14: Nrun is -1; it cannot be negative", "INDEX_ID_FATHER.txt"},
  };
  for (const bad& b : cases) {
    SCOPED_TRACE(b.program);
    workdir w(std::string("decl_runs_") + b.program);
    w.copy_data("bgsplit", {"catalog.txt"});
    w.write(b.answers, b.text);
    EXPECT_EQ(w.run_program(b.program), status_input);
    EXPECT_NE(w.read("stderr.txt").find(b.message), std::string::npos) << w.read("stderr.txt");
    EXPECT_FALSE(w.exists(b.result));
  }
}

}  // namespace
