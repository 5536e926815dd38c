#include "frame.h"

#include <cstdio>

#include "fio.h"
#include "library.h"

int ask_int(std::string_view question, std::string_view what) {
  wfree(ilog, question);
  int v = 0;
  read_free(4, what, v);
  wfree(ilog, v);
  return v;
}

int answer_int(std::string_view label, std::string_view what) {
  int v = 0;
  read_free(4, what, v);
  wfree(ilog, label, v);
  return v;
}

float answer_real_free(std::string_view label, std::string_view what) {
  float v = 0;
  read_free(4, what, v);
  wfree(ilog, label, v);
  return v;
}

float answer_real(std::string_view format, std::string_view label, std::string_view what,
                  float (*fix)(float)) {
  float v = 0;
  read_free(4, what, v);
  if (fix) v = fix(v);
  wfmt(ilog, format, label, v);
  return v;
}

std::string ask_text(std::string_view question, int width, int length, std::string_view what) {
  wfree(ilog, question);
  std::string text = read_text(4, width, length, what);
  wfree(ilog, text);
  return text;
}

std::string answer_text(std::string_view label, int length, std::string_view what) {
  std::string text = read_text(4, 200, length, what);
  wfmt(ilog, "(a30 a200)", label, text);
  return text;
}

void answer_time_params(float& mu, float& k, float& p, float& c, float& alpha) {
  mu = answer_real("(a12 g15.4)", "mu", "mu");
  k = answer_real("(a12 g15.4)", "k", "k");
  p = fix_p(answer_real("(a12 g15.4)", "p", "p"));
  c = answer_real("(a12 g15.4)", "c", "c");
  alpha = answer_real("(a12 g15.4)", "alpha", "alpha");
}

void answer_space_params(float& d, float& q, float& gamma) {
  d = answer_real("(a12 g15.4)", "d", "d");
  q = answer_real("(a12 g15.4)", "q", "q", fix_q);
  gamma = answer_real("(a12 g15.4)", "gamma", "gamma");
}

date_answer read_date(int unit, std::string_view what, int itimeunit, int& year0, bool sets_year0) {
  date_answer d{};
  read_free(unit, what, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  if (sets_year0) year0 = d.iyear;
  convers_date_time(itimeunit, year0, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec, d.t);
  return d;
}

float ask_date(int unit, std::string_view question, std::string_view what, int itimeunit,
               int& year0, bool sets_year0, bool echo_time) {
  wfree(ilog, question);
  const date_answer d = read_date(unit, what, itimeunit, year0, sets_year0);
  if (echo_time)
    wfree(ilog, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec, d.t);
  else
    wfree(ilog, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  return d.t;
}

float ask_date_then_convert(int unit, std::string_view question, std::string_view what,
                            int itimeunit, int& year0, bool sets_year0) {
  wfree(ilog, question);
  date_answer d{};
  read_free(unit, what, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  wfree(ilog, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  if (sets_year0) year0 = d.iyear;
  convers_date_time(itimeunit, year0, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec, d.t);
  return d.t;
}

float fix_p(float p) { return p == 1.0f ? 1.000001f : p; }

float fix_q(float q) { return q == 1.0f ? 1.001f : q; }

void fix_q_bounds(float& qmin, float& qmax) {
  if (qmin < 1.0f) qmin = 1.0f;
  if (qmax <= 1.0f) qmax = 1.001f;
}

std::string numbered_name(std::string_view prefix, int n) {
  if (n < 1 || n > 99999) fatal("numbered file name: number " + std::to_string(n) +
                                " outside 1..99999 for prefix '" + std::string(prefix) + "'");
  char text[8];
  std::snprintf(text, sizeof text, "%5d", n);
  // Count the decimal digits as the single-precision value of n drops
  // below 1 by repeated multiplication by 0.1.
  int count = 0;
  for (float x = static_cast<float>(n); x >= 1.0f; x *= 0.1f) ++count;
  return std::string(prefix) + std::string(text + 5 - count) + ".txt";
}
