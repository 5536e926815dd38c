// Program frame: answers, date answers, the fix-ups of p and q, numbered file names.
#pragma once

#include <string>
#include <string_view>

#include "shared.h"
#include "units.h"

// Shared records: every answer reads the answers unit and writes its echo
// to the log unit `ilog`; answer_simulation_window writes `logic`
// (ispacetime) and `par`, answer_simulation_params writes `par`,
// stop_if_mu_zero reads it.
//
// The frame's two files: open_log sets ilog to log_unit and opens the log
// (status "unknown"); open_answers opens the answers file on answers_unit
// (status "old").
void open_log(std::string_view name);
void open_answers(std::string_view name);

// Answers read as free-format values from unit 4 and echoed on the log.
// ask_int: the question as a free-format line, one integer read, the value
// echoed as a free-format line.
int ask_int(std::string_view question, std::string_view what);
// One value read, echoed with its label as one free-format line.
int answer_int(std::string_view label, std::string_view what);
float answer_real_free(std::string_view label, std::string_view what);
// One real read, passed through `fix` when given, and echoed under
// `format` (such as "(a12 g15.4)") as the label followed by the value.
float answer_real(std::string_view format, std::string_view label, std::string_view what,
                  float (*fix)(float) = nullptr);
// Text answers (file names): ask_text writes the question as a free-format
// line, reads one text line kept to `width` characters and returned as
// `length` characters (read_text), and echoes it as a free-format line.
std::string ask_text(std::string_view question, int width, int length, std::string_view what);
// answer_text reads a line of 200 characters, returned as `length`
// characters, and echoes it under "(a30 a200)" after its label.
std::string answer_text(std::string_view label, int length, std::string_view what);

// The ETAS parameters as answered, into e, each echoed "(a12 g15.4)" under
// its own name followed by label_end (the scored programs label "mu ", "k
// ", ...): mu, k, p, c, alpha, with p made 1.000001 (fix_p) after its echo;
// and the spatial d, q, gamma, with q made 1.001 (fix_q) before its echo
// when q_fixed_before_echo, else after it.
// Each stops at its answer when the model cannot take it (check_param).
void answer_time_params(etas_params& e, std::string_view label_end = "");
void answer_space_params(etas_params& e, bool q_fixed_before_echo = true,
                         std::string_view label_end = "");
// Both into one parameter set: the time parameters, then in the space-time
// model the spatial ones.
void answer_params(etas_params& e, bool spacetime);
// One parameter read, passed through `fix` when given, echoed
// "(a12 g15.4)" after `label`, its answered value checked (check_param)
// under `name`.
float answer_param(std::string_view label, std::string_view name, float (*fix)(float) = nullptr);

// ------------------------------------------- values the model can take
// The ETAS parameters and the b-value, by name: "mu" and "k" at least 0
// (k = 0 leaves no triggering), "c" and "d" above 0, "q" at least 1 (an
// answered 1 is made 1.001 where the program fixes it), "bvalue" above 0;
// "p", "alpha", "gamma" and any other name take every finite value.
// Returns "" when `v` is one the model can take, else the rule it breaks.
std::string param_limit(std::string_view name, float v);
// answer_fault naming the line just read from `unit` when param_limit
// finds `v` wrong.
void check_param(int unit, std::string_view name, float v);
// The bounds of one parameter of the search: the lower not above the
// upper (equal bounds hold the parameter fixed), the lower one the model
// can take (then every value between them is), their difference within
// single precision (the search draws from the range), and for mu an upper
// bound above 0 (the likelihood rejects every point whose mu is not).
void check_param_bounds(int unit, std::string_view name, float lo, float hi);

// A date answer: six free-format values (year, month, day, hour, minute as
// integers, second as a real), converted to a time in the run's unit.
struct date_answer {
  int iyear, imonth, iday, ihour, imin;
  float sec;
  float t;
};
// The fields of a date that a calendar holds: a year within +-year_limit,
// a month 1 to 12, a day 0 (taken as 1) to the month's last, an hour 0 to
// 23, a minute 0 to 59, a second from 0 to below 60.  Stops (answer_fault)
// naming the line just read from `unit`, `what` and the field.
void check_date(int unit, const date_answer& d, std::string_view what);
// Reads one date record from `unit`, checked (check_date) before anything
// is computed from it.  When sets_year0, year0 becomes the answered year
// before the conversion.  A day 0 is returned as 1.
date_answer read_date(int unit, std::string_view what, int itimeunit, int& year0, bool sets_year0);

// The same with its question written to the log before the read and its
// six fields echoed after it as one free-format record, followed by the
// converted time when echo_time.  Returns the time.
float ask_date(int unit, std::string_view question, std::string_view what, int itimeunit,
               int& year0, bool sets_year0, bool echo_time);

// The same, but the six fields are echoed as answered (a day 0 shows as 0)
// and the date is converted after the echo.
float ask_date_then_convert(int unit, std::string_view question, std::string_view what,
                            int itimeunit, int& year0, bool sets_year0);

// The same two date answers returning the date as answered beside its
// time, for the window checks below.
date_answer ask_date_answer(int unit, std::string_view question, std::string_view what,
                            int itimeunit, int& year0, bool sets_year0, bool echo_time);
date_answer ask_date_answer_then_convert(int unit, std::string_view question, std::string_view what,
                                         int itimeunit, int& year0, bool sets_year0);

// ------------------------------------------------------- window answers
// The answers that describe the window of events a job works on.  Every
// catalogue program asks for them in its own order and with its own
// questions and echoes, so each piece below reads and echoes one group on
// the log, and each program calls them in its order.
struct window_answers {
  int ispacetime = 0;  // 1 space-time model; any other value time-only
  int itimeunit = 0;   // 1 decimal years; any other value days from 1 January year0
  int year0 = 0;       // reference year, set by the date answers
  std::string catfile;
  float mag0 = 0, depthmax = 0;
  float tlearn = 0, tstart = 0, tend = 0;
  bool spacetime() const { return ispacetime == 1; }
  float tlength() const { return tend - tstart; }
};

// ask_int("space and time? (yes=1,no=0)") and
// ask_int("Time unit: days or years?(0=d,1=y)").
int answer_spacetime();
int answer_timeunit();
// The catalogue file name: the question, a line kept to `width` characters
// in a text of 200, echoed as a free-format line (ask_text).
std::string answer_catalogue(std::string_view question, int width = 100);
// mag0 then depthmax, each echoed under `format` with the labels "mag0" and
// "depthmax".
void answer_mag0_depthmax(window_answers& w, std::string_view format = "(a12 f10.1)");

// The three dates of the two-pass programs: the start of the learning
// period (whose year becomes year0), the start and the end of the target
// period, each with its question before it, echoed as ask_date does (the
// converted time behind the six fields when echo_time).  Uses w.itimeunit;
// sets w.year0, w.tlearn, w.tstart, w.tend.  Stops at the answer, naming
// its line, when the learning period starts after the target period or the
// target period ends before it starts.
struct date_questions {
  std::string_view learn, start, end;
};
void answer_window_dates(window_answers& w, const date_questions& q, bool echo_time);

// The checks of the window pieces, for programs that ask their dates
// another way.  Each is called right after the later answer is read from
// `unit` and stops (answer_fault) naming that answer's line.
// The learning period may not start after the target period.
void check_learning_start(int unit, const date_answer& learn, const date_answer& start);
// The window may not end before it starts.
void check_window_end(int unit, const date_answer& start, const date_answer& end);
// The simulated magnitudes lie in [mag0, magmax]: magmax must be above mag0.
void check_magmax(int unit, float mag0, float magmax);
// The cell side of a grid must be above 0 and finite.
void check_cell_side(int unit, float step);
// The cell side answer, echoed "(a12 g15.4)" under label and checked.
float answer_cell_side(std::string_view label = "STEP");
// A number of catalogues or runs may be 0 (nothing is drawn) but not
// negative; `what` names it in the message, as "number of catalogs".
void check_count(int unit, int count, std::string_view what);

// ------------------------------ windows with an optional learning catalogue
// The simulating and forecast programs read a learning catalogue only when
// the answers ask for one: the start of its period comes first (its year
// becomes year0), then the start and the end of the simulated or forecast
// window (the start's year becomes year0 when there is no learning
// catalogue).  Each date has its question before it; it is converted first
// and echoed as its six fields (ask_date_answer, without the time), or, with
// then_convert, echoed as answered and converted after the echo.  When a
// time label is given, a line of that label and the converted time follows
// the echo.  Uses w.itimeunit.
struct optional_window_dates {
  std::string_view learn = {}, start = {}, end = {};  // the questions
  bool then_convert = false;
  std::string_view learn_time = {}, start_time = {}, end_time = {};  // labels of the time lines
};
// The start of the learning period; sets w.year0 and w.tlearn.
date_answer answer_learning_date(window_answers& w, const optional_window_dates& q);
// The window after it: learn is the learning date, null without a learning
// catalogue.  Stops at the answer, naming its line, when the learning period
// starts after the window or the window ends before it starts.  Sets
// w.tstart and w.tend (and w.year0 without a learning catalogue).
void answer_window_after_learning(window_answers& w, const optional_window_dates& q,
                                  const date_answer* learn);

// ------------------------------------------- answers of the simulating programs
// fitcheck, fitcheck_multi and synthcat: after the dates, the length of the
// simulated learning period (only when sim_learning), the time parameters
// (answer_time_params), in the space-time model d, q and gamma
// (answer_space_params, with q_fixed_before_echo), then bvalue and in the
// space-time model the cell side "STEP"; all into `par`, each echoed
// "(a12 g15.4)".  The parameters are checked
// (check_param), the length may not be negative, and the cell side is
// checked (check_cell_side).
struct simulation_answers {
  float sim_learning_length = 0;
  float step = 0;
};
simulation_answers answer_simulation_params(bool sim_learning, bool spacetime,
                                            bool q_fixed_before_echo);

// Their answers after the number of catalogues: the space-time switch (also
// into logic), the time unit, "catalog file name for learning?
// (yes=1,no=0)" and, for 1, the catalogue file (a text of 1000 under the
// label catfile_label) and the start of the learning period, otherwise "do
// you want a simulated learning period?(yes=1,no=0)"; in the space-time
// model the grid file; mag0 (also into par), depthmax and magmax (into par,
// checked above mag0); the start and the end of the simulated catalogues,
// echoed as answered and converted after their echo; then
// answer_simulation_params.
struct simulation_window {
  window_answers w;         // catfile and tlearn only with a learning catalogue
  bool learn_file = false;  // learn_file_flag 1: a learning catalogue is read
  std::string gridfile;
  simulation_answers sim;  // the simulated learning period and the cell side
};
simulation_window answer_simulation_window(std::string_view catfile_label,
                                           bool q_fixed_before_echo);

// A background rate mu of 0 leaves nothing to simulate from: writes
// "mu equal to 0" to the log and stops (stop_job).
void stop_if_mu_zero();

// An answered p of exactly 1 becomes 1.000001, a q of exactly 1 becomes 1.001.
float fix_p(float p);
float fix_q(float q);
// Bounds of q in the estimation programs: a lower bound below 1 becomes 1,
// an upper bound of at most 1 becomes 1.001.
void fix_q_bounds(float& qmin, float& qmax);

// prefix + decimal digits of n (1..99999) + ".txt".
std::string numbered_name(std::string_view prefix, int n);
