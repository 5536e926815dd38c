// The answer and echo steps of the program frame, one table: the answers
// text read from unit 4, the bytes the step writes on the log, the value it
// returns.  The log lines are those gfortran writes for the same
// statements (tests/data/frame/answers_echo.f90, its output beside it).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core_testutil.h"
#include "fio.h"
#include "frame.h"
#include "shared.h"

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct answer_case {
  const char* name;
  const char* answers;
  std::function<void()> step;  // calls the step and checks what it returns
  std::string log;
};

const answer_case cases[] = {
    {"ask_int", "3\n", [] { EXPECT_EQ(ask_int(" Nrun", "Nrun"), 3); }, "  Nrun\n           3\n"},
    {"answer_int", "1 extra words\n",
     [] { EXPECT_EQ(answer_int("space-time (1) or time (0)", "ispacetime"), 1); },
     " space-time (1) or time (0)           1\n"},
    {"answer_real_free", "\n  2.5\n", [] { EXPECT_EQ(answer_real_free("mag0", "mag0"), 2.5f); },
     " mag0   2.50000000    \n"},
    {"answer_real f10.1", "3\n",
     [] { EXPECT_EQ(answer_real("(a12 f10.1)", "mag0", "mag0"), 3.0f); },
     "        mag0       3.0\n"},
    {"answer_real g15.4", "0.02\n",
     [] { EXPECT_EQ(answer_real("(a12 g15.4)", "mu", "mu"), 0.02f); },
     "          mu     0.2000E-01\n"},
    // The fix-up comes before the echo.
    {"answer_real fixed", "1.0\n",
     [] { EXPECT_EQ(answer_real("(a12 g15.4)", "p", "p", fix_p), 1.000001f); },
     "           p      1.000    \n"},
    // The name is echoed at its full length of 200 characters.
    {"ask_text", "catalog.txt\n",
     [] {
       const std::string t = ask_text(" ENTER CATALOG FILE NAME", 100, 200, "catfile");
       EXPECT_EQ(t, "catalog.txt" + blanks(189));
     },
     "  ENTER CATALOG FILE NAME\n catalog.txt" + blanks(189) + "\n"},
    {"answer_text", "grid.txt\n",
     [] {
       EXPECT_EQ(answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile"),
                 "grid.txt" + blanks(192));
     },
     "   BACKGROUND GRID FILE:      grid.txt" + blanks(192) + "\n"},
    // A label beyond 30 characters loses its tail; a name of 1000 shows 200.
    {"answer_text long", "grid.txt\n",
     [] {
       EXPECT_EQ(answer_text("BACKGROUND INPUT SPATIAL GRID FILE", 1000, "gridfile").size(), 1000u);
     },
     "BACKGROUND INPUT SPATIAL GRID grid.txt" + blanks(192) + "\n"},
    // p answered as 1 is echoed as answered and returned fixed.
    {"answer_time_params", "0.5\n0.02\n1\n0.01\n1.5\n",
     [] {
       float mu, k, p, c, alpha;
       answer_time_params(mu, k, p, c, alpha);
       EXPECT_EQ(mu, 0.5f);
       EXPECT_EQ(k, 0.02f);
       EXPECT_EQ(p, 1.000001f);
       EXPECT_EQ(c, 0.01f);
       EXPECT_EQ(alpha, 1.5f);
     },
     "          mu     0.5000    \n           k     0.2000E-01\n"
     "           p      1.000    \n           c     0.1000E-01\n"
     "       alpha      1.500    \n"},
    // q answered as 1 is echoed fixed; each answer starts a line of its own,
    // so the rest of the first line is passed over.
    {"answer_space_params", "0.9 1.0 0.6\n\n1.0\n0.6\n",
     [] {
       float d, q, gamma;
       answer_space_params(d, q, gamma);
       EXPECT_EQ(d, 0.9f);
       EXPECT_EQ(q, 1.001f);
       EXPECT_EQ(gamma, 0.6f);
     },
     "           d     0.9000    \n           q      1.001    \n       gamma     0.6000    \n"},
    // 12:00 on 1 February is 31.5 days after 1 January of the answered year.
    {"ask_date with its time", "2000 2 1 12 0 0.0\n",
     [] {
       int year0 = 1990;
       EXPECT_EQ(ask_date(4, "Enter tstart", "tstart", 0, year0, true, true), 31.5f);
       EXPECT_EQ(year0, 2000);
     },
     " Enter tstart\n        2000           2           1          12           0"
     "   0.00000000       31.5000000    \n"},
    {"ask_date", "2000,2,1,12,0,30.25\n",
     [] {
       int year0 = 2000;
       ask_date(4, "Enter tend", "tend", 0, year0, false, false);
     },
     " Enter tend\n        2000           2           1          12           0"
     "   30.2500000    \n"},
    // Day 0 is echoed as answered, then counted as day 1.
    {"ask_date_then_convert", "2001 3 0 6 30 15.0\n",
     [] {
       int year0 = 0;
       const float t = ask_date_then_convert(4, "enter the starting time of learning period",
                                             "tlearn", 0, year0, true);
       EXPECT_EQ(year0, 2001);
       EXPECT_EQ(t, static_cast<float>(59.0 + (6.0 + (30.0 + 15.0 / 60.0) / 60.0) / 24.0));
     },
     " enter the starting time of learning period\n        2001           3           0"
     "           6          30   15.0000000    \n"},
};

TEST(FrameAnswers, EachStepReadsItsAnswerAndWritesItsEcho) {
  core_test::scratch dir("frame_answers");
  for (const answer_case& c : cases) {
    open_old(4, dir.write("answers.txt", c.answers));
    ilog = 27;
    open_unknown(ilog, dir.file("log.txt"));
    c.step();
    close_unit(ilog);
    close_unit(4);
    EXPECT_EQ(dir.read("log.txt"), c.log) << c.name;
  }
}

}  // namespace
