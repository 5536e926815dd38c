// Answers that cannot describe a job stop at the answer: every program
// names the answers file and the line of the answer that makes the job
// impossible, ends with the input status and writes no result file.  And
// how the files are read: answer lines left unread are named in one
// warning, a byte-order mark is skipped, a decimal comma stops.
#include <algorithm>
#include <sstream>

#include "e2e_util.h"

namespace {
using e2e::workdir;
namespace fs = std::filesystem;

// One row of the fault tables below. The rows are filled by position, so the order of the members
// is part of the table format; a member added at the end would be zero or null in the rows that do
// not give it. The text members point to string literals, and the row owns none of them.
struct answer_fault_case {
  // Used twice: after "answer_" in the name of the working folder, and through the lambda at the
  // end of each instantiation as the last part of the test's name. GoogleTest therefore needs it
  // to be unique within its instantiation and made of letters, digits and underscores.
  const char* name;
  const char* program;
  // The folder must exist even for a row without good answers, because the test lists it in any
  // case. The latlonmesh row names the kintree folder for that reason and takes its answers from
  // no file there.
  const char* fixtures;  // folder under tests/data holding the inputs
  const char* answers;   // the good answers in that folder; null: one empty line
  // Also the name the message must give in front of the line number, so it has to be spelled as
  // the program itself spells it.
  const char* as;        // the program's answers file name
  // Goes to with_line as n. A number beyond the last line of the good answers would replace
  // nothing and the program would run on the unchanged answers.
  int line;              // the answer replaced (1-based)
  // Takes the place of the whole line, including any remark after the value. A row that wants such
  // a remark has to bring it along, as "2,7   mag0" does.
  const char* replacement;
  int blamed;          // the line the message names: the answer that completes the fault
  // Searched as a plain part of standard error, so a row can quote just the words that tell its
  // fault from others, for example "c is 0" without the explanation that follows.
  const char* says;    // what standard error must hold
  // Must not be the name of a file in the fixtures folder: that file would be copied in before the
  // run and the final check would find it.
  const char* result;  // a result file the run must not leave
};

// Holds no state of its own. It ties the parameter type to the one test body, which the Programs,
// ModelLimits, Dates and DecimalCommas tables all run through.
class AnswerFaults : public ::testing::TestWithParam<answer_fault_case> {};

// Sets up a working folder with the fixture's inputs, swaps one answer, runs the program and looks
// at what it left behind. The other answers stay as they were, so the refusal can be put down to
// the swapped line. The checks are EXPECTs, so a wrong status does not hide whether the message
// and the result file were right.
TEST_P(AnswerFaults, StopAtTheAnswerWithItsLine) {
  const answer_fault_case& c = GetParam();
  workdir w(std::string("answer_") + c.name);
  const fs::path dir = fs::path(TEST_DATA_DIR) / c.fixtures;
  // Copies the files at the top of the folder and skips subfolders. This comes before the answers
  // are written, so that the changed answers are what the program finds under c.as, even if the
  // folder holds a file of that name.
  for (const auto& f : fs::directory_iterator(dir))
    if (f.is_regular_file()) w.copy_in(f.path(), f.path().filename().string());
  // Looks in the working folder and not in the fixtures, so it has to follow the loop that fills
  // it. The program then finds the space catalogue under the name catalog.txt.
  if (w.exists("catalog_space.txt")) w.copy_in(dir / "catalog_space.txt", "catalog.txt");
  const std::string good =
      c.answers ? e2e::expected(std::string(c.fixtures) + "/" + c.answers) : std::string("\n");
  w.write(c.as, e2e::with_line(good, c.line, c.replacement));
  // The status tells a refused input from a crash or another kind of failure. Standard error is
  // printed along with a mismatch, since it usually says what happened instead.
  EXPECT_EQ(w.run_program(c.program), status_input) << w.read("stderr.txt");
  const std::string err = w.read("stderr.txt");
  EXPECT_NE(err.find(std::string(c.as) + ", line " + std::to_string(c.blamed) + ": "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(c.says), std::string::npos) << err;
  // A result file here would mean that the program had started its output before the bad answer
  // stopped it, and a user could take that file for a finished run.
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

// Values the model cannot take, dates no calendar holds and decimal
// commas, program by program; each stops at its answer.  The fixtures'
// lines: fitscore mu 9, k 10, p 11, c 12, d 14, q 15, step 18; quakefit
// bounds mu 11 to gamma 18, step 19, np 20, TMP 23, nm 26; fitscore_scan
// scans mu 9 to gamma 16; warptest c 12, q 15, step 17; fitcheck (time
// only) simulated learning length 11, k 13, bvalue 17, (space-time) d 18,
// q 19; synthcat c 15, bvalue 17; bgsplit, bgodds, parentdraw mu 9 to gamma
// 16; outlookmap bvalue 13, c 17; mapmedian bvalue 13, mu 14, p 16, q 20.
constexpr const char* not_finite = "expected a finite real number for ";
// Stops before the quoted value, so it fits a row whatever value the message names first.
// quakefit_bounds has two such values on its line, "0,5 2,0", and leaves open which one is quoted;
// fitscore_mag0 spells out the whole sentence instead.
constexpr const char* comma = "a comma separates values here, so ";
INSTANTIATE_TEST_SUITE_P(
    ModelLimits, AnswerFaults,
    ::testing::Values(
        answer_fault_case{"fitscore_mu", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 9, "-1", 9, "mu is -1; the background rate",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_k", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 10, "-0.2", 10, "k is -0.2; the productivity k",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_c", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 12, "0", 12, "c is 0; c must be above 0",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_d", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 14, "0.0", 14, "d is 0; d must be above 0",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_q", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 15, "-1", 15, "q is -1; q must be 1 or above",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_p_overflow", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 11, "1e40", 11,
                          "finite real number for p, found '1e40'", "LOGLIK.txt"},
        answer_fault_case{"fitscore_mag0_overflow", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 4, "-1e40", 4, "finite real number for mag0",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_step", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 18, "0", 18, "the cell side STEP is 0", "LOGLIK.txt"},
        answer_fault_case{"quakefit_mu_low", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 11, "-0.1 0.5", 11, "the lower bound of mu is -0.1",
                          "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_mu_zero", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 11, "0 0", 11, "the upper bound of mu is 0",
                          "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_k_low", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 12, "-1 0.5", 12, "the lower bound of k is -1",
                          "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_c_low", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 14, "0 0.05", 14, "the lower bound of c is 0; c must be",
                          "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_alpha_swapped", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 15, "2.0 0.5", 15,
                          "the lower bound of alpha, 2, is above its upper bound 0.5",
                          "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_d_low", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 16, "0 2.0", 16, "the lower bound of d is 0",
                          "PAR_ETAS.txt"},
        // A lower q bound below 1 is raised to 1 (kept); the bounds then
        // still have to be in order.
        answer_fault_case{"quakefit_q_swapped", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 17, "3 2", 17, "the lower bound of q, 3, is above",
                          "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_step", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 19, "-0.05", 19, "the cell side STEP is -0.05",
                          "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_np", "quakefit", "quakefit", "input_space.txt", "input_QF.txt",
                          20, "0", 20, "np is 0; a bandwidth", "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_tmp", "quakefit", "quakefit", "input_space.txt", "input_QF.txt",
                          23, "-1", 23, "TMP is -1; the starting temperature", "PAR_ETAS.txt"},
        answer_fault_case{"quakefit_nm", "quakefit", "quakefit", "input_space.txt", "input_QF.txt",
                          26, "0", 26, "nm is 0; each temperature step", "PAR_ETAS.txt"},
        answer_fault_case{"scan_mu", "fitscore_scan", "fitscore_scan", "input_space.txt",
                          "input_LOGLIK_ERR.txt", 9, "-1 0 0 0", 9,
                          "the scan of mu from -1 to 0 by adding 0 evaluates mu = -1",
                          "LOGLIK_ERR.txt"},
        // A negative factor swings the values to the other sign.
        answer_fault_case{"scan_k_swing", "fitscore_scan", "fitscore_scan", "input_space.txt",
                          "input_LOGLIK_ERR.txt", 10, "0.01 1 -2 1", 10,
                          "by multiplying by -2 evaluates k = -0.02", "LOGLIK_ERR.txt"},
        answer_fault_case{"scan_c", "fitscore_scan", "fitscore_scan", "input_space.txt",
                          "input_LOGLIK_ERR.txt", 12, "0 0.01 0.005 0", 12, "evaluates c = 0",
                          "LOGLIK_ERR.txt"},
        answer_fault_case{"scan_d", "fitscore_scan", "fitscore_scan", "input_space.txt",
                          "input_LOGLIK_ERR.txt", 14, "-0.5 1 0.5 0", 14, "evaluates d = -0.5",
                          "LOGLIK_ERR.txt"},
        answer_fault_case{"scan_q", "fitscore_scan", "fitscore_scan", "input_space.txt",
                          "input_LOGLIK_ERR.txt", 15, "0.9 1.25 0.1 0", 15,
                          "evaluates q = 0.9; q must be 1 or above", "LOGLIK_ERR.txt"},
        answer_fault_case{"scan_overflow", "fitscore_scan", "fitscore_scan", "input_space.txt",
                          "input_LOGLIK_ERR.txt", 16, "0.8 1e39 0 0", 16, "finite real number",
                          "LOGLIK_ERR.txt"},
        answer_fault_case{"warptest_c", "warptest", "warptest", "input_space.txt", "input_RES.txt",
                          12, "-0.004", 12, "c is -0.004", "warptest.txt"},
        answer_fault_case{"warptest_q", "warptest", "warptest", "input_space.txt", "input_RES.txt",
                          15, "0.5", 15, "q is 0.5", "warptest.txt"},
        answer_fault_case{"warptest_step", "warptest", "warptest", "input_space.txt",
                          "input_RES.txt", 17, "0", 17, "the cell side STEP is 0", "warptest.txt"},
        answer_fault_case{"fitcheck_sim_learning", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 11, "-0.5", 11,
                          "the length of the simulated learning period is -0.5", "fitcheck.txt"},
        answer_fault_case{"fitcheck_k", "fitcheck", "fitcheck", "input_time.txt", "input_LTEST.txt",
                          13, "-0.1", 13, "k is -0.1", "fitcheck.txt"},
        answer_fault_case{"fitcheck_bvalue", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 17, "0", 17,
                          "bvalue is 0; the b-value must be above 0", "fitcheck.txt"},
        answer_fault_case{"fitcheck_d", "fitcheck", "fitcheck", "input_space.txt",
                          "input_LTEST.txt", 18, "0", 18, "d is 0", "fitcheck.txt"},
        answer_fault_case{"fitcheck_q", "fitcheck", "fitcheck", "input_space.txt",
                          "input_LTEST.txt", 19, "0.99", 19, "q is 0.99", "fitcheck.txt"},
        answer_fault_case{"synthcat_c", "synthcat", "synthcat", "input_time_simlearn.txt",
                          "input_SIM.txt", 15, "-0.001", 15, "c is -0.001", "scat1.txt"},
        answer_fault_case{"synthcat_bvalue", "synthcat", "synthcat", "input_time_simlearn.txt",
                          "input_SIM.txt", 17, "1e40", 17, "finite real number for bvalue",
                          "scat1.txt"},
        answer_fault_case{"synthcat_bvalue_negative", "synthcat", "synthcat",
                          "input_time_simlearn.txt", "input_SIM.txt", 17, "-1", 17, "bvalue is -1",
                          "scat1.txt"},
        answer_fault_case{"bgsplit_mu", "bgsplit", "bgsplit", "input_space.txt", "input_DECL.txt",
                          9, "-0.5", 9, "mu is -0.5", "PROB.txt"},
        answer_fault_case{"bgsplit_gamma_overflow", "bgsplit", "bgsplit", "input_space.txt",
                          "input_DECL.txt", 16, "1e40", 16, "finite real number for gamma",
                          "PROB.txt"},
        answer_fault_case{"bgodds_d", "bgodds", "bgodds", "input_space.txt", "input_T.txt", 14,
                          "-0.5", 14, "d is -0.5", "PROB_BACK.txt"},
        answer_fault_case{"bgodds_k", "bgodds", "bgodds", "input_space.txt", "input_T.txt", 10,
                          "-0.02", 10, "k is -0.02", "PROB_BACK.txt"},
        answer_fault_case{"parentdraw_q", "parentdraw", "parentdraw", "input_space.txt",
                          "input_I.txt", 15, "0", 15, "q is 0", "PROB_ID_FATHER.txt"},
        answer_fault_case{"parentdraw_c", "parentdraw", "parentdraw", "input_space.txt",
                          "input_I.txt", 12, "0", 12, "c is 0", "PROB_ID_FATHER.txt"},
        answer_fault_case{"outlookmap_bvalue", "outlookmap", "outlookmap", "input_space.txt",
                          "input_FORE.txt", 13, "0", 13, "bvalue is 0", "simN.txt"},
        answer_fault_case{"outlookmap_c", "outlookmap", "outlookmap", "input_space.txt",
                          "input_FORE.txt", 17, "0", 17, "c is 0", "simN.txt"},
        answer_fault_case{"mapmedian_mu", "mapmedian", "mapmedian", "input_space.txt",
                          "input_RATIO.txt", 14, "-1", 14, "mu is -1", "mapmedian.txt"},
        answer_fault_case{"mapmedian_bvalue", "mapmedian", "mapmedian", "input_space.txt",
                          "input_RATIO.txt", 13, "-0.5", 13, "bvalue is -0.5", "mapmedian.txt"},
        // mapmedian takes p and q as answered, with no fix-up of a 1.
        answer_fault_case{"mapmedian_p_one", "mapmedian", "mapmedian", "input_space.txt",
                          "input_RATIO.txt", 16, "1", 16, "p is 1, which this program uses",
                          "mapmedian.txt"},
        answer_fault_case{"mapmedian_q_one", "mapmedian", "mapmedian", "input_space.txt",
                          "input_RATIO.txt", 20, "1.0", 20, "q is 1, which this program uses",
                          "mapmedian.txt"},
        answer_fault_case{"mapmedian_q", "mapmedian", "mapmedian", "input_space.txt",
                          "input_RATIO.txt", 20, "0.5", 20, "q is 0.5", "mapmedian.txt"},
        answer_fault_case{"floorscan_depth_overflow", "floorscan", "floorscan", "input_miyagi.txt",
                          "inputb.txt", 4, "1e40", 4, "finite real number for depthmax",
                          "report.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dates are year, month, day, hour, minute and second, and each row spoils one of them. The
// days of a month depend on the year: 2000 is divisible by 400 and so a leap year, which makes
// February 30 the first wrong day, while in 2001 February 29 is already wrong. 2147483647 is the
// largest 32-bit integer, so it can be read as a number and has to be refused by the range check.
// The second is a real number with an open upper end: 60.0 is refused, and 1e40 stops earlier, as
// not finite.
INSTANTIATE_TEST_SUITE_P(
    Dates, AnswerFaults,
    ::testing::Values(
        answer_fault_case{"fitscore_month", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 7, "2000 13 2 0 0 0.0", 7,
                          "tstart 2000 13 2 0 0 0: the month is 13; it must be 1 to 12",
                          "LOGLIK.txt"},
        answer_fault_case{"fitscore_day", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 8, "2000 9 31 0 0 0.0", 8,
                          "the day is 31; month 9 of 2000 has days 1 to 30", "LOGLIK.txt"},
        answer_fault_case{"fitscore_leap_day", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 8, "2000 2 30 0 0 0.0", 8,
                          "month 2 of 2000 has days 1 to 29", "LOGLIK.txt"},
        // A day the date arithmetic would overflow on.
        answer_fault_case{"fitscore_day_huge", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 8, "2000 1 2147483647 0 0 0.0", 8,
                          "the day is 2147483647", "LOGLIK.txt"},
        answer_fault_case{"fitscore_year_huge", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 6, "2147483647 1 1 0 0 0.0", 6,
                          "the year is 2147483647", "LOGLIK.txt"},
        answer_fault_case{"quakefit_hour", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 9, "2003 7 26 25 30 0.0", 9, "the hour is 25",
                          "PAR_ETAS.txt"},
        answer_fault_case{"warptest_minute", "warptest", "warptest", "input_space.txt",
                          "input_RES.txt", 5, "2003 7 26 12 61 0.0", 5, "the minute is 61",
                          "warptest.txt"},
        answer_fault_case{"fitcheck_second", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 9, "2000 1 1 0 0 60.0", 9,
                          "the second is 60; it must be at least 0 and below 60", "fitcheck.txt"},
        answer_fault_case{"fitcheck_second_overflow", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 9, "2000 1 1 0 0 1e40", 9, not_finite, "fitcheck.txt"},
        answer_fault_case{"synthcat_not_leap", "synthcat", "synthcat", "input_time_simlearn.txt",
                          "input_SIM.txt", 9, "2001 2 29 0 0 0.0", 9,
                          "month 2 of 2001 has days 1 to 28", "scat1.txt"},
        answer_fault_case{"bgsplit_hour_negative", "bgsplit", "bgsplit", "input_space.txt",
                          "input_DECL.txt", 7, "2003 7 26 -8 0 0.0", 7, "the hour is -8",
                          "PROB.txt"},
        answer_fault_case{"bgodds_month_zero", "bgodds", "bgodds", "input_space.txt", "input_T.txt",
                          6, "2003 0 26 0 0 0.0", 6, "the month is 0", "PROB_BACK.txt"},
        answer_fault_case{"outlookmap_day", "outlookmap", "outlookmap", "input_space.txt",
                          "input_FORE.txt", 7, "2000 1 32 0 0 0.0", 7, "the day is 32", "simN.txt"},
        answer_fault_case{"mapmedian_second_negative", "mapmedian", "mapmedian", "input_space.txt",
                          "input_RATIO.txt", 8, "2000 1 15 0 0 -1", 8, "the second is -1",
                          "mapmedian.txt"},
        answer_fault_case{"parentdraw_minute_negative", "parentdraw", "parentdraw",
                          "input_space.txt", "input_I.txt", 6, "2003 7 26 0 -1 0.0", 6,
                          "the minute is -1", "PROB_ID_FATHER.txt"},
        answer_fault_case{"floorscan_month", "floorscan", "floorscan", "input_miyagi.txt",
                          "inputb.txt", 5, "2003 26 7 0 0 0", 5, "the month is 26", "report.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// A decimal comma on an answer line read for one number, or on a line of
// several values otherwise separated by blanks.
INSTANTIATE_TEST_SUITE_P(
    DecimalCommas, AnswerFaults,
    ::testing::Values(
        answer_fault_case{"fitscore_mag0", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 4, "2,7   mag0", 4,
                          "'2,7' for mag0: a comma separates values here, so '2,7' is the two "
                          "values 2 and 7",
                          "LOGLIK.txt"},
        answer_fault_case{"quakefit_bounds", "quakefit", "quakefit", "input_space.txt",
                          "input_QF.txt", 15, "0,5 2,0", 15, comma, "PAR_ETAS.txt"},
        answer_fault_case{"fitcheck_nsim", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 1, "1,000", 1, "'1,000' for nsim", "fitcheck.txt"},
        answer_fault_case{"fitcheck_second", "fitcheck", "fitcheck", "input_time.txt",
                          "input_LTEST.txt", 9, "2000 1 1 0 0 0,5", 9, "'0,5' for tstart",
                          "fitcheck.txt"},
        // Bytes of a binary file in a message are escaped.
        answer_fault_case{"fitscore_binary", "fitscore", "fitscore", "input_space.txt",
                          "input_LOGLIK.txt", 4, "\x01\xfe\xff", 4,
                          "expected a real number for mag0, found '\\x01\\xfe\\xff'", "LOGLIK.txt"},
        // A name longer than its answer's width is cut there; when the cut
        // name cannot be opened the message says so.
        answer_fault_case{"floorscan_cut_name", "floorscan", "floorscan", "input_miyagi.txt",
                          "inputb.txt", 1,
                          "miyagi_____________________________________________.txt", 1,
                          "the name was cut to its first 50 characters", "report.txt"},
        answer_fault_case{"kintree_nrun", "kintree", "kintree", nullptr, "input_KT.txt", 1, "1,5",
                          1, comma, "KTTOT.txt"},
        answer_fault_case{"latlonmesh_step", "latlonmesh", "kintree", nullptr, "input_GRID.txt", 1,
                          "0,02", 1, "'0,02' for step cell", "GRID_BACK.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// A space-time answers file run with the model switch at 0 leaves its last
// five answers unread: one warning names them, and the results are those of
// the answers without them.  fitscore keeps its answers file open to the
// end; mapmedian reads its last answers after the grid.
TEST(UnreadAnswers, OneWarningNamesTheLinesAndChangesNothing) {
  // The two answer texts are std::string because they are cut and built at run time; the names and
  // the warning can stay pointers to literals.
  struct unread_case {
    const char* program;
    const char* fixtures;
    const char* as;
    std::string good;  // the answers the run reads
    // Lines added behind the good answers in the second run. Their number and content decide the
    // line numbers in the warning, so the two members have to be changed together.
    std::string extra;
    // Compared with the start of standard error, so nothing may be printed before it.
    const char* warning;
    const char* result;
  };
  const std::string fitscore_time =
      e2e::with_line(e2e::expected("fitscore/input_space.txt"), 1, "0");
  const std::string mapmedian = e2e::expected("mapmedian/input_space.txt");
  const unread_case cases[] = {
      {"fitscore", "fitscore", "input_LOGLIK.txt",
       fitscore_time.substr(0, fitscore_time.find("0.8\n1\n0.5\n")), "0.8\n1\n0.5\ngrid.txt\n0.1\n",
       "warning: input_LOGLIK.txt, lines 14 to 18 hold values that were not read: this run's "
       "answers end at line 13",
       "LOGLIK.txt"},
      {"mapmedian", "mapmedian", "input_RATIO.txt", mapmedian, "0.5\n   \nmore words\n",
       "warning: input_RATIO.txt, lines 26, 28 hold values that were not read: this run's answers "
       "end at line 25",
       "mapmedian.txt"},
  };
  for (const unread_case& c : cases) {
    // Indexed by with_extra: 0 is the run on the good answers alone, 1 the run with the extra
    // lines.
    std::string results[2];
    for (int with_extra = 0; with_extra < 2; ++with_extra) {
      // A folder for each of the two runs, so the second cannot read a result that the first one
      // left.
      workdir w(std::string("unread_") + c.program + std::to_string(with_extra));
      w.copy_data(c.fixtures, {"catalog.txt", "grid.txt"});
      w.write(c.as, c.good + (with_extra ? c.extra : ""));
      // Unread answers are worth a warning and do not fail the run, so the status is 0 both times.
      // ASSERT leaves the test here, since results of a failed run are not worth comparing.
      ASSERT_EQ(w.run_program(c.program), 0) << w.read("stderr.txt");
      const std::string err = w.read("stderr.txt");
      if (with_extra)
        EXPECT_TRUE(err.starts_with(c.warning)) << err;
      else
        EXPECT_EQ(err, "");
      // The count of line ends equals the flag: none for the plain run and exactly one with the
      // extra lines. Together with the check of the start, this shows that the warning is a single
      // line and that no second one follows.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), with_extra) << err;
      // Standard output is compared too, so the extra lines may not change what the program
      // reports on its way.
      results[with_extra] = w.read(c.result) + w.read("stdout.txt");
    }
    // Compared after both runs are done, as text, so a difference in a single digit counts.
    EXPECT_EQ(results[0], results[1]) << c.program;
  }
}

// A byte-order mark before the first line of the answers, the catalogue or
// the grid changes nothing; values separated by commas alone read as by
// blanks.
TEST(ReadingFiles, ByteOrderMarksAndCommaSeparatedRecords) {
  // The three bytes of the UTF-8 byte-order mark. They come before the first character of a file,
  // so a reader that kept them would see them as part of the first value.
  const std::string bom = "\xEF\xBB\xBF";
  const std::string answers = e2e::expected("fitscore/input_space.txt");
  const std::string catalogue = e2e::expected("fitscore/catalog.txt");
  const std::string grid = e2e::expected("fitscore/grid.txt");
  std::string csv;  // the catalogue with its blanks made single commas
  // Reading field by field drops blanks at the start of a line and folds runs of blanks, so "  1
  // 2.5 3" becomes "1,2.5,3". Turning each blank into a comma instead would create empty fields.
  for (const std::string& line : e2e::lines_of(catalogue)) {
    std::istringstream in(line);
    // An empty row means that no field has been added yet, which is how the loop leaves out the
    // comma in front of the first one.
    std::string field, row;
    while (in >> field) row += (row.empty() ? "" : ",") + field;
    csv += row + "\n";
  }
  // The three texts are complete file contents, written as they are into the run's folder.
  struct variant {
    const char* name;
    std::string answers, catalogue, grid;
  };
  // The plain variant has to stay first, because its output is what the later ones are held
  // against. Each of the others changes one file, so a failure points to the reader of that file.
  const variant variants[] = {
      {"plain", answers, catalogue, grid},
      {"bom_answers", bom + answers, catalogue, grid},
      {"bom_catalogue", answers, bom + catalogue, grid},
      {"bom_grid", answers, catalogue, bom + grid},
      {"csv_catalogue", answers, csv, grid},
  };
  // Empty until the first run has finished; the loop then fills it once and keeps it.
  std::string plain;
  for (const variant& v : variants) {
    workdir w(std::string("reading_") + v.name);
    w.write("input_LOGLIK.txt", v.answers);
    w.write("catalog.txt", v.catalogue);
    w.write("grid.txt", v.grid);
    ASSERT_EQ(w.run_program("fitscore"), 0) << v.name << ": " << w.read("stderr.txt");
    // The mark and the commas are accepted silently: a warning about them would fail here even
    // with correct results.
    EXPECT_EQ(w.read("stderr.txt"), "") << v.name;
    // Both result files are joined into one text, so a change in either shows in the single
    // comparison below.
    const std::string out = w.read("LOGLIK.txt") + w.read("logL.txt");
    if (plain.empty()) plain = out;
    // Trivially true for the first variant, which has just set plain; for the others it is the
    // actual test.
    EXPECT_EQ(out, plain) << v.name;
  }
}

// A catalogue name longer than the 100 characters fitscore reads of it is
// cut there (kept); the file of the cut name missing, the message says so.
TEST(ReadingFiles, ACutCatalogueNameSaysItWasCut) {
  workdir w("reading_cut_name");
  // 96 letters and the 12 characters of "_catalog.txt" make 108, so 8 are lost and the cut name
  // ends in "_cat". It keeps more than the 100 characters needed and differs visibly from the full
  // name.
  const std::string name = std::string(96, 'c') + "_catalog.txt";
  // The file exists under its full name. The failure to open it can then come from the cut alone
  // and not from a missing catalogue.
  w.copy_data_as("fitscore/catalog.txt", name);
  w.copy_data("fitscore", {"grid.txt"});
  w.write("input_LOGLIK.txt", e2e::with_line(e2e::expected("fitscore/input_space.txt"), 3, name));
  EXPECT_EQ(w.run_program("fitscore"), status_input);
  // The quoted name must be the cut one, since that is the name the program tried to open. The
  // reason after it is the system's own text for a missing file, so it depends on the platform's
  // wording.
  EXPECT_NE(w.read("stderr.txt")
                .find("error: cannot open file '" + name.substr(0, 100) +
                      "' (status old): No such file or directory; the name was "
                      "cut to its first 100 characters"),
            std::string::npos)
      << w.read("stderr.txt");
}

// A decimal comma in a catalogue or grid record whose values are
// otherwise separated by blanks stops at the record.
TEST(ReadingFiles, DecimalCommaInARecordStops) {
  const std::string catalogue = e2e::expected("fitscore/catalog.txt");
  const std::string grid = e2e::expected("fitscore/grid.txt");
  const std::string record = e2e::lines_of(catalogue)[2];
  const std::string cell = e2e::lines_of(grid)[0];
  // Turns the last decimal point of a line into a comma, so "1.5 2.5" becomes "1.5 2,5". The line
  // is taken by value and the original record stays as it was. It must contain a point, because
  // the result of rfind is used as an index unchecked.
  const auto last_point = [](std::string line) {
    line[line.rfind('.')] = ',';
    return line;
  };
  struct comma_case {
    const char* name;
    std::string catalogue, grid, says;
  };
  // One value in one file is changed per case. The blanks left between the other values set these
  // records apart from the comma-separated catalogue of the earlier test, which is read without
  // complaint. The expected text ends in an opening quote, so the message must go on to quote
  // something from the record.
  const comma_case cases[] = {
      {"magnitude", e2e::with_line(catalogue, 3, last_point(record)), grid,
       "catalog.txt, line 3: '"},
      {"grid_value", catalogue, e2e::with_line(grid, 1, last_point(cell)), "grid.txt, line 1: '"},
  };
  for (const comma_case& c : cases) {
    workdir w(std::string("comma_") + c.name);
    w.copy_data_as("fitscore/input_space.txt", "input_LOGLIK.txt");
    w.write("catalog.txt", c.catalogue);
    w.write("grid.txt", c.grid);
    EXPECT_EQ(w.run_program("fitscore"), status_input) << c.name;
    const std::string err = w.read("stderr.txt");
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // Tells this stop from another complaint about the same record, such as a wrong number of
    // values.
    EXPECT_NE(err.find("a comma separates values here"), std::string::npos) << err;
    // The records are read before any result is written, so a refused one leaves no LOGLIK.txt.
    EXPECT_FALSE(w.exists("LOGLIK.txt"));
  }
}

// np is checked against the events as soon as they are counted, before the
// pair tables and the cell-event distances are built.
TEST(QuakefitAnswers, NpIsCheckedBeforeTheTables) {
  // The folder is filled with just the catalogue, the background grid and the answers, instead of
  // the whole fixture folder as in the table-driven test.
  workdir w("answer_np_early");
  const fs::path dir = fs::path(TEST_DATA_DIR) / "quakefit";
  w.copy_in(dir / "catalog_space.txt", "catalog.txt");
  w.copy_in(dir / "GRID_BACK.txt", "GRID_BACK.txt");
  w.write("input_QF.txt", e2e::with_line(e2e::expected("quakefit/input_space.txt"), 20, "100000"));
  ASSERT_EQ(w.run_program("quakefit"), status_input) << w.read("stderr.txt");
  // The program's progress messages show how far it came, which the status alone does not tell.
  const std::string out = w.read("stdout.txt");
  // Shows that the events had been read. Without this, a run that stopped at the answers would
  // pass the next check as well.
  EXPECT_NE(out.find("read TARGET events"), std::string::npos) << out;
  // Passes when the text is absent, so its wording has to follow the program's: if that message is
  // reworded there, it must be changed here too.
  EXPECT_EQ(out.find("compute time and space distances"), std::string::npos) << out;
}

}  // namespace
