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

}  // namespace
