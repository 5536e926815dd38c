// Program frame: answers, date answers, the fix-ups of p and q, numbered file names.
#pragma once

#include <string>
#include <string_view>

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

// The ETAS parameters as answered, each echoed "(a12 g15.4)" under its own
// name: mu, k, p, c, alpha, with p made 1.000001 (fix_p) after its echo;
// and the spatial d, q, gamma, with q made 1.001 (fix_q) before its echo.
void answer_time_params(float& mu, float& k, float& p, float& c, float& alpha);
void answer_space_params(float& d, float& q, float& gamma);

// A date answer: six free-format values (year, month, day, hour, minute as
// integers, second as a real), converted to a time in the run's unit.
struct date_answer {
  int iyear, imonth, iday, ihour, imin;
  float sec;
  float t;
};
// Reads one date record from `unit`.  When sets_year0, year0 becomes the
// answered year before the conversion.  A day 0 is returned as 1.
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

// An answered p of exactly 1 becomes 1.000001, a q of exactly 1 becomes 1.001.
float fix_p(float p);
float fix_q(float q);
// Bounds of q in the estimation programs: a lower bound below 1 becomes 1,
// an upper bound of at most 1 becomes 1.001.
void fix_q_bounds(float& qmin, float& qmax);

// prefix + decimal digits of n (1..99999) + ".txt".
std::string numbered_name(std::string_view prefix, int n);
