// The window answers: each piece reads and echoes as the single answers do,
// and an answer that cannot describe a window stops at its own line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "core_testutil.h"
#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "worktables.h"

namespace {

// Opens the answers and the log of one run in `dir`.
void open_run(const core_test::scratch& dir, const std::string& answers) {
  // Cleared first, so that the check two lines below shows that open_log itself sets ilog to
  // log_unit.
  ilog = 0;
  open_log(dir.file("log.txt"));
  EXPECT_EQ(ilog, log_unit);
  open_answers(dir.write("answers.txt", answers));
}

// The prompts stand in the order the dates are answered: learn, start, end. The reference run
// below reads the same three by member name.
constexpr date_questions fitscore_questions{"enter the starting time of learning period",
                                            "enter the starting time for loglik calculation",
                                            "enter the ending time for loglik calculation"};

// Runs the same answers twice, through the window pieces and through the single-answer helpers,
// and compares both the values and the log text.
TEST(WindowAnswers, PiecesEchoAsTheSingleAnswers) {
  core_test::scratch dir("window_pieces");
  // The day 0 of the second date and the commas of the third are deliberate: both spellings must
  // be read as ordinary dates.
  const std::string answers =
      "1\n0\nmiyagi.txt\n3.0\n30\n2003 1 1 0 0 0\n2003 7 0 0 0 0\n2004,1,1,0,0,0.0\n";
  open_run(dir, answers);
  window_answers w;
  w.ispacetime = answer_spacetime();
  w.itimeunit = answer_timeunit();
  w.catfile = answer_catalogue(" ENTER CATALOG FILE NAME");
  answer_mag0_depthmax(w);
  answer_window_dates(w, fitscore_questions, false);
  // The units are closed before the log is read back, and the second open_run below then opens
  // them anew.
  close_all_units();
  EXPECT_TRUE(w.spacetime());
  // The name comes back at a fixed length of 200 characters, so it is compared only after
  // trim_name.
  EXPECT_EQ(w.catfile.size(), 200u);
  EXPECT_EQ(trim_name(w.catfile), "miyagi.txt");
  EXPECT_EQ(w.year0, 2003);
  EXPECT_EQ(w.tlearn, 0.0f);
  // Days from 1 January 2003 to 1 July 2003: 31 + 28 + 31 + 30 + 31 + 30 = 181. The end, 1 January
  // 2004, is day 365, which leaves a length of 365 - 181 = 184.
  EXPECT_EQ(w.tstart, 181.0f);
  EXPECT_EQ(w.tend, 365.0f);
  EXPECT_EQ(w.tlength(), 184.0f);

  // The same answers read one by one with the single-answer helpers.
  core_test::scratch ref("window_pieces_ref");
  open_run(ref, answers);
  int year0 = 0;
  ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const int unit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  ask_text(" ENTER CATALOG FILE NAME", 100, 200, "catfile");
  answer_real("(a12 f10.1)", "mag0", "mag0");
  answer_real("(a12 f10.1)", "depthmax", "depthmax");
  // The three dates share year0 and must be asked in this order: the first passes true and sets
  // the origin, the later two pass false and are counted from it.
  ask_date(4, fitscore_questions.learn, "tlearn", unit, year0, true, false);
  ask_date(4, fitscore_questions.start, "tstart", unit, year0, false, false);
  ask_date(4, fitscore_questions.end, "tend", unit, year0, false, false);
  close_all_units();
  EXPECT_EQ(dir.read("log.txt"), ref.read("log.txt"));
  // The day 0 of the second date is echoed as 1.
  EXPECT_NE(dir.read("log.txt").find(free_record({2003, 7, 1, 0, 0, 0.0f})), std::string::npos)
      << dir.read("log.txt");
}

TEST(WindowAnswersDeath, AnswersThatDescribeNoWindowStopAtTheirLine) {
  struct row {
    const char* dates;
    const char* message;
  };
  const row rows[] = {
      // The learning period starts after the target period.
      {"2004 1 1 0 0 0\n2003 1 1 0 0 0\n2005 1 1 0 0 0\n",
       "answers.txt, line 3: the learning period starts at 2004 1 1 0 0 0, after"},
      // The target period ends before it starts.
      {"2003 1 1 0 0 0\n2003 6 1 0 0 0\n2003 5 31 0 0 0\n",
       "answers.txt, line 4: the window ends at 2003 5 31 0 0 0, before it starts"},
  };
  for (const row& r : rows) {
    core_test::scratch dir("window_bad");
    // Runs in the child process of EXPECT_EXIT, so the units it opens and the exit do not touch
    // the test itself. The final exit is reached only when the answers were accepted, and the
    // expected message is then missing.
    auto run = [&] {
      open_run(dir, std::string("0\n") + r.dates);
      window_answers w;
      w.itimeunit = answer_timeunit();
      answer_window_dates(w, fitscore_questions, true);
      std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_input), r.message) << r.dates;
  }
  // Equal dates describe an empty period, not a wrong one.
  core_test::scratch dir("window_equal");
  // Run in the test process, since these answers must return. All three dates coincide, so both
  // comparisons, learning against start and start against end, are met at equality.
  open_run(dir, "0\n2003 1 1 0 0 0\n2003 1 1 0 0 0\n2003 1 1 0 0 0\n");
  window_answers w;
  w.itimeunit = answer_timeunit();
  answer_window_dates(w, fitscore_questions, true);
  close_all_units();
  EXPECT_EQ(w.tlength(), 0.0f);
}

// A date answer holds the fields of a calendar: what no calendar has stops
// at its line before any time is computed from it.
TEST(WindowAnswersDeath, DatesNoCalendarHoldsStopAtTheirLine) {
  struct date_case {
    const char* date;
    const char* message;  // null: accepted
  };
  const date_case cases[] = {
      {"2003 7 0 0 0 0", nullptr},  // day 0 is taken as 1
      {"2004 2 29 23 59 59.99", nullptr},
      {"-500 12 31 0 0 0", nullptr},
      {"2003 13 1 0 0 0", "line 2: tstart 2003 13 1 0 0 0: the month is 13; it must be 1 to 12"},
      {"2003 0 1 0 0 0", "the month is 0"},
      {"2003 9 31 0 0 0", "the day is 31; month 9 of 2003 has days 1 to 30"},
      {"2003 2 29 0 0 0", "month 2 of 2003 has days 1 to 28"},
      {"2003 1 -1 0 0 0", "the day is -1"},
      {"2003 1 2147483647 0 0 0", "the day is 2147483647"},
      {"2003 1 1 24 0 0", "the hour is 24; it must be 0 to 23"},
      {"2003 1 1 -1 0 0", "the hour is -1"},
      {"2003 1 1 0 60 0", "the minute is 60; it must be 0 to 59"},
      {"2003 1 1 0 0 60", "the second is 60; it must be at least 0 and below 60"},
      {"2003 1 1 0 0 -0.5", "the second is -0.5"},
      {"2003 1 1 0 0 1e40", "line 2: expected a finite real number for tstart"},
      {"1000001 1 1 0 0 0", "the year is 1000001; a year must lie between -1000000 and 1000000"},
      {"-2147483648 1 1 0 0 0", "the year is -2147483648"},
  };
  for (const date_case& c : cases) {
    core_test::scratch dir("window_date");
    auto run = [&] {
      open_run(dir, std::string("0\n") + c.date + "\n");
      const int itimeunit = answer_timeunit();
      int year0 = 0;
      ask_date(answers_unit, "enter the start", "tstart", itimeunit, year0, true, true);
      std::exit(0);
    };
    if (c.message)
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_input), c.message) << c.date;
    else
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << c.date;
  }
  // The same check on the dates converted after their echo.
  core_test::scratch dir("window_date_then");
  auto run = [&] {
    open_run(dir, "2003 4 31 0 0 0\n");
    int year0 = 0;
    ask_date_then_convert(answers_unit, "enter the start", "tstart", 0, year0, true);
    std::exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_input),
              "answers.txt, line 1: tstart 2003 4 31 0 0 0: the day is 31");
}

TEST(WindowAnswersDeath, MagnitudeRangeAndCellSide) {
  core_test::scratch dir("window_checks");
  open_run(dir, "\n\n3.0\n");
  float v = 0;
  read_free(answers_unit, "v", v);
  // Each check names the line just read.
  EXPECT_EXIT(check_magmax(answers_unit, 3.0f, 3.0f), ::testing::ExitedWithCode(status_input),
              "answers.txt, line 3: magmax 3 is not above mag0 3");
  // The bound is strict: the equal magnitude above stops just as this lower one does.
  EXPECT_EXIT(check_magmax(answers_unit, 3.0f, 2.5f), ::testing::ExitedWithCode(status_input),
              "magmax 2.5 is not above mag0 3");
  EXPECT_EXIT(check_cell_side(answers_unit, 0.0f), ::testing::ExitedWithCode(status_input),
              "line 3: the cell side STEP is 0 degrees");
  EXPECT_EXIT(check_cell_side(answers_unit, -0.1f), ::testing::ExitedWithCode(status_input),
              "STEP is -0.1 degrees");
  // An answer such as 1e40 overflows the single-precision cell side: no grid
  // of infinite cells (the simulation would look for its region in vain).
  EXPECT_EXIT(check_cell_side(answers_unit, std::numeric_limits<float>::infinity()),
              ::testing::ExitedWithCode(status_input), "it must be a finite number of degrees");
  // Accepted values are checked in the test process: the calls must return, as a stop here would
  // end the whole test program.
  check_magmax(answers_unit, 3.0f, 3.1f);
  check_cell_side(answers_unit, 0.05f);
  close_all_units();
}

// Most answers differ from one another, so a value stored in the wrong member shows. The fourth
// and eighth are exactly 1, and p and q are expected as fix_p(1) and fix_q(1), not as plain 1.
TEST(SimulationAnswers, ParametersIntoParAndQFixedAsAsked) {
  const std::string answers = "2.5\n0.02\n0.003\n1\n0.01\n1.5\n0.5\n1\n0.8\n1.0\n0.1\n";
  std::string logs[2];
  for (bool before : {false, true}) {
    core_test::scratch dir(before ? "sim_answers_b" : "sim_answers_a");
    open_run(dir, answers);
    // par is global: without this reset, values left by the first pass could satisfy the checks of
    // the second.
    par = par_rec{};
    const simulation_answers a = answer_simulation_params(true, true, before);
    close_all_units();
    EXPECT_EQ(a.sim_learning_length, 2.5f);
    EXPECT_EQ(a.step, 0.1f);
    EXPECT_EQ(par.mu, 0.02f);
    EXPECT_EQ(par.p, fix_p(1.0f));
    EXPECT_EQ(par.q, fix_q(1.0f));  // used fixed either way
    EXPECT_EQ(par.gamma, 0.8f);
    EXPECT_EQ(par.bvalue, 1.0f);
    // The bool serves as index: logs[0] holds the echo of q as answered, logs[1] the echo after
    // fixing.
    logs[before] = dir.read("log.txt");
  }
  // Only the echo of q differs.
  const std::string q_as_answered = fmt_record("(a12 g15.4)", {"q", 1.0f});
  const std::string q_fixed = fmt_record("(a12 g15.4)", {"q", fix_q(1.0f)});
  EXPECT_NE(logs[0].find(q_as_answered), std::string::npos);
  EXPECT_NE(logs[1].find(q_fixed), std::string::npos);
  // Replacing the one q record in the first log must give the second log exactly, which proves
  // that no other line depends on the flag.
  std::string swapped = logs[0];
  swapped.replace(swapped.find(q_as_answered), q_as_answered.size(), q_fixed);
  EXPECT_EQ(swapped, logs[1]);
}

TEST(SimulationAnswersDeath, MuZeroStopsWithItsLogLine) {
  core_test::scratch dir("sim_mu_zero");
  auto run = [&] {
    open_run(dir, "");
    par.mu = 0.0f;
    stop_if_mu_zero();
    std::exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_job), "stopped: mu is 0");
  // The child wrote this file, and the parent reads it after the stop. The label has 13 characters
  // for an a12 field; building the expected line with fmt_record applies the same format to both
  // sides.
  EXPECT_EQ(dir.read("log.txt"), fmt_record("(a12 g15.4)", {"mu equal to 0", 0.0f}));
}

// The learning period (0, 5] of catalogue f in days from year0 2000, mag0
// 3, depthmax 30.
window_answers learning_window(const std::string& f) {
  // Members not named here, such as tend, keep their defaults.
  return {.itimeunit = 0,
          .year0 = 2000,
          .catfile = f,
          .mag0 = 3.0f,
          .depthmax = 30.0f,
          .tlearn = 0.0f,
          .tstart = 5.0f};
}

// The events fall on days 1, 2 and 8. The last lies beyond tstart = 5, so two rows remain. The
// first has magnitude 3.0, equal to mag0, and still counts.
TEST(ReadLearning, RowsIntoCatDepthsClearedAboveAndTheLimit) {
  core_test::scratch dir("read_learning");
  const std::string f = dir.write("cat.txt",
                                  "2000 1 2 0 0 0.0 42.0 -13.0 5.0 3.0\n"
                                  "2000 1 3 0 0 0.0 42.5 13.0 7.0 3.5\n"
                                  "2000 1 9 0 0 0.0 42.0 13.0 9.0 4.0\n");
  ilog = log_unit;
  open_unknown(ilog, dir.file("log.txt"));
  // Rows are numbered from 1, hence the extra element.
  static float dep[nevmax + 1];
  // A stale depth just above the rows to be read: read_learning must clear it to 0, as the last
  // dep check shows.
  dep[3] = 99.0f;
  const int n = read_learning(learning_window(f), learning_variant{}, dep);
  close_all_units();
  ASSERT_EQ(n, 2);
  // The western longitude -13 is stored as -13 + 360 = 347.
  EXPECT_EQ(cat.xlon[1], 347.0f);
  EXPECT_EQ(cat.xmag[2], 3.5f);
  EXPECT_EQ(dep[2], 7.0f);
  EXPECT_EQ(dep[3], 0.0f);
  EXPECT_EQ(dir.read("log.txt"), free_record({"ntot learning", 2}));
}

TEST(ReadLearningDeath, AFullReadStopsWithTooManyEvents) {
  core_test::scratch dir("read_learning_full");
  std::string text;
  // Identical events share one time, which the order check lets pass, so only their number can
  // stop the read. A count equal to nevmax is already too many: the most accepted is nevmax - 1.
  for (int i = 0; i < nevmax; ++i) text += "2000 1 2 0 0 0.0 42.0 13.0 5.0 3.0\n";
  const std::string f = dir.write("cat.txt", text);
  auto run = [&] {
    ilog = log_unit;
    open_unknown(ilog, dir.file("log.txt"));
    learning_variant v;
    v.log_label = "ntot LEARNING PHASE";
    read_learning(learning_window(f), v);
    std::exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_job),
              "the learning period holds 12000 or more events, more than the 11999");
  // The count is logged under the label of the variant before the stop message, so the log still
  // tells how many rows were read.
  EXPECT_EQ(dir.read("log.txt"),
            free_record({"ntot LEARNING PHASE", nevmax}) + free_record({"too many events"}));
}

}  // namespace
