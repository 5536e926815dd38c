// The answer and echo steps of the program frame, one table: the answers
// text read from unit 4, the bytes the step writes on the log, the value it
// returns.  The log lines are those gfortran writes for the same
// statements (tests/data/frame/answers_echo.f90, its output beside it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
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
       etas_params e;
       answer_time_params(e);
       EXPECT_EQ(e.mu, 0.5f);
       EXPECT_EQ(e.k, 0.02f);
       EXPECT_EQ(e.p, 1.000001f);
       EXPECT_EQ(e.c, 0.01f);
       EXPECT_EQ(e.alpha, 1.5f);
     },
     "          mu     0.5000    \n           k     0.2000E-01\n"
     "           p      1.000    \n           c     0.1000E-01\n"
     "       alpha      1.500    \n"},
    // q answered as 1 is echoed fixed; each answer starts a line of its own,
    // so the rest of the first line is passed over.
    {"answer_space_params", "0.9 1.0 0.6\n\n1.0\n0.6\n",
     [] {
       etas_params e;
       answer_space_params(e);
       EXPECT_EQ(e.d, 0.9f);
       EXPECT_EQ(e.q, 1.001f);
       EXPECT_EQ(e.gamma, 0.6f);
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

// The values the model takes and gives a meaning are kept: mu and k of 0,
// p and q of 1 with their fix-ups, alpha and gamma of either sign.
TEST(FrameAnswers, ValuesTheModelTakesAreKept) {
  core_test::scratch dir("frame_kept");
  open_answers(dir.write("answers.txt", "0\n0\n1\n1e-9\n-2\n1e-6\n1\n-0.5\n"));
  ilog = 27;
  open_unknown(ilog, dir.file("log.txt"));
  etas_params e;
  answer_time_params(e);
  answer_space_params(e);
  close_all_units();
  EXPECT_EQ(e.mu, 0.0f);
  EXPECT_EQ(e.k, 0.0f);
  EXPECT_EQ(e.p, 1.000001f);
  EXPECT_EQ(e.c, 1e-9f);
  EXPECT_EQ(e.alpha, -2.0f);
  EXPECT_EQ(e.d, 1e-6f);
  EXPECT_EQ(e.q, 1.001f);
  EXPECT_EQ(e.gamma, -0.5f);
}

// An answer the model cannot take stops at its own line, after its echo.
TEST(FrameAnswersDeath, ValuesTheModelCannotTakeStopAtTheirLine) {
  struct bad {
    const char* answers;
    bool space;  // d, q, gamma; else mu, k, p, c, alpha
    const char* message;
  };
  const bad cases[] = {
      {"-0.5\n", false,
       "answers.txt, line 1: mu is -0.5; the background rate mu cannot be negative"},
      {"0.5\n-1e-3\n", false, "line 2: k is -0.001; the productivity k cannot be negative"},
      {"0.5\n0.1\n1.1\n0\n", false, "line 4: c is 0; c must be above 0"},
      {"0.5\n0.1\n1.1\n-0.01\n", false, "line 4: c is -0.01"},
      {"0\n", true, "line 1: d is 0; d must be above 0"},
      {"0.5\n\n0.999\n", true, "line 3: q is 0.999; q must be 1 or above"},
      {"0.5\n-1\n", true, "line 2: q is -1"},
  };
  for (const bad& c : cases) {
    core_test::scratch dir("frame_bad");
    auto run = [&] {
      open_answers(dir.write("answers.txt", c.answers));
      ilog = 27;
      open_unknown(ilog, dir.file("log.txt"));
      etas_params e;
      if (c.space)
        answer_space_params(e);
      else
        answer_time_params(e);
      std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_input), c.message) << c.answers;
  }
}

// The limits by name, on the values of any answer (a parameter, a bound, a
// scanned value).
TEST(ModelLimits, EachParameterByItsName) {
  struct limit_case {
    const char* name;
    float ok, bad;  // bad = NaN: no value of the name is refused but by not being finite
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const limit_case cases[] = {
      {"mu", 0.0f, -1e-30f}, {"k", 0.0f, -1.0f},    {"c", 1e-30f, 0.0f},
      {"d", 1e-30f, -0.0f},  {"q", 1.0f, 0.9999f},  {"bvalue", 1e-3f, 0.0f},
      {"p", -5.0f, nan},     {"alpha", -3.0f, nan}, {"gamma", -1.0f, nan},
  };
  for (const limit_case& c : cases) {
    EXPECT_EQ(param_limit(c.name, c.ok), "") << c.name;
    if (!std::isnan(c.bad)) {
      EXPECT_NE(param_limit(c.name, c.bad), "") << c.name;
    }
    EXPECT_NE(param_limit(c.name, inf), "") << c.name;
    EXPECT_NE(param_limit(c.name, nan), "") << c.name;
  }
}

TEST(ModelLimitsDeath, BoundsOfTheSearch) {
  struct bound_case {
    const char* name;
    float lo, hi;
    const char* message;  // null: accepted
  };
  const bound_case cases[] = {
      {"alpha", 2.0f, 2.0f, nullptr},  // equal bounds hold the parameter fixed
      {"alpha", -1.0f, 2.0f, nullptr},
      {"mu", 0.0f, 0.5f, nullptr},
      {"c", 1e-4f, 1e-4f, nullptr},
      {"alpha", 2.0f, 0.5f, "line 1: the lower bound of alpha, 2, is above its upper bound 0.5"},
      {"mu", -0.1f, 0.5f, "the lower bound of mu is -0.1; the background rate"},
      {"mu", 0.0f, 0.0f, "the upper bound of mu is 0"},
      {"k", -1.0f, 1.0f, "the lower bound of k is -1"},
      {"c", 0.0f, 0.05f, "the lower bound of c is 0"},
      {"d", -1.0f, 1.0f, "the lower bound of d is -1"},
      {"q", 2.0f, 1.5f, "the lower bound of q, 2, is above"},
      {"alpha", -1e38f, 2e38f, nullptr},
      {"alpha", -3e38f, 3e38f, "the bounds of alpha, -3e\\+38 and 3e\\+38, lie further apart"},
  };
  core_test::scratch dir("frame_bounds");
  open_answers(dir.write("answers.txt", "1 2\n"));
  float a = 0, b = 0;
  read_free(answers_unit, "bounds", a, b);
  for (const bound_case& c : cases) {
    if (c.message)
      EXPECT_EXIT(check_param_bounds(answers_unit, c.name, c.lo, c.hi),
                  ::testing::ExitedWithCode(status_input), c.message)
          << c.name;
    else
      check_param_bounds(answers_unit, c.name, c.lo, c.hi);
  }
  close_all_units();
}

}  // namespace
