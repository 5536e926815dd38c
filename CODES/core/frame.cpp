/*
 * Takes the answers that steer a run from the answers unit, echoes them to the log and reports
 * those outside their limits through answer_fault. open_log has to come first, because it sets the
 * shared ilog that the echoes write to, and open_answers before the first read. Answers are
 * consumed in the order of the calls, so moving one read changes which answer each later variable
 * gets. Model parameters and magnitudes of a simulation land in the shared record par, while
 * dates, file names and flags travel in returned or passed records. Dates are converted to times
 * counted from a common year0, which the first date of a window sets.
 */
#include "frame.h"

#include <cmath>
#include <cstdio>

#include "dates.h"
#include "fio.h"
#include "shared.h"

void open_log(std::string_view name) {
  ilog = log_unit;
  open_unknown(ilog, name);
}

void open_answers(std::string_view name) {
  // Every process of a multi-process run reads the same answers: the first
  // alone names the lines they leave unread.
  open_answers_file(answers_unit, name, iproc == 0);
}

// The question is logged before the read, so a log that ends at a question shows which answer was
// being waited for. The value is echoed on a line of its own and gets no range check here.
int ask_int(std::string_view question, std::string_view what) {
  wfree(ilog, question);
  int v = 0;
  read_free(answers_unit, what, v);
  wfree(ilog, v);
  return v;
}

// Unlike ask_int, nothing is logged until the answer is in: label and value then share one line.
int answer_int(std::string_view label, std::string_view what) {
  int v = 0;
  read_free(answers_unit, what, v);
  wfree(ilog, label, v);
  return v;
}

float answer_real_free(std::string_view label, std::string_view what) {
  float v = 0;
  read_free(answers_unit, what, v);
  wfree(ilog, label, v);
  return v;
}

float answer_real(std::string_view format, std::string_view label, std::string_view what,
                  float (*fix)(float)) {
  float v = 0;
  read_free(answers_unit, what, v);
  // The fix runs before the echo, so the log shows the value the caller gets, not the one typed.
  if (fix) v = fix(v);
  wfmt(ilog, format, label, v);
  return v;
}

std::string ask_text(std::string_view question, int width, int length, std::string_view what) {
  wfree(ilog, question);
  std::string text = read_text(answers_unit, width, length, what);
  wfree(ilog, text);
  return text;
}

std::string answer_text(std::string_view label, int length, std::string_view what) {
  std::string text = read_text(answers_unit, 200, length, what);
  wfmt(ilog, "(a30 a200)", label, text);
  return text;
}

// The log shows the fixed value, but the limit is tested on the number as answered, so a fix
// cannot hide a bad answer. With fix_q an answer of 1 is logged and returned as 1.001, while
// check_param sees 1. The echo comes before the check, which leaves a refused value in the log.
float answer_param(std::string_view label, std::string_view name, float (*fix)(float)) {
  float v = 0;
  read_free(answers_unit, name, v);
  const float answered = v;
  if (fix) v = fix(v);
  wfmt(ilog, "(a12 g15.4)", label, v);
  check_param(answers_unit, name, answered);
  return v;
}

namespace {
// One parameter under the label of its name and label_end.
float answer_named_param(std::string_view name, std::string_view label_end,
                         float (*fix)(float) = nullptr) {
  return answer_param(std::string(name) + std::string(label_end), name, fix);
}
}  // namespace

void answer_time_params(etas_params& e, std::string_view label_end) {
  e.mu = answer_named_param("mu", label_end);
  e.k = answer_named_param("k", label_end);
  // p is echoed as answered and adjusted only afterwards: an answer of 1 is logged as 1 but stored
  // as 1.000001.
  e.p = fix_p(answer_named_param("p", label_end));
  e.c = answer_named_param("c", label_end);
  e.alpha = answer_named_param("alpha", label_end);
}

// The flag q_fixed_before_echo decides only what the log shows for q = 1, either 1.001 or 1. The
// stored value is 1.001 in both cases, since fix_q leaves an already fixed value alone and may be
// applied twice.
void answer_space_params(etas_params& e, bool q_fixed_before_echo, std::string_view label_end) {
  e.d = answer_named_param("d", label_end);
  e.q = fix_q(answer_named_param("q", label_end, q_fixed_before_echo ? fix_q : nullptr));
  e.gamma = answer_named_param("gamma", label_end);
}

// Returns the broken rule as text, or an empty string when the value is acceptable. Limits are
// picked by the exact name, so a parameter without a line here, such as p, alpha or gamma, only
// has to be finite. The finite test comes first and settles NaN and infinity for every name. Zero
// is accepted for mu and k but not for c, d and bvalue, and q may be exactly 1.
std::string param_limit(std::string_view name, float v) {
  if (!std::isfinite(v)) return std::string(name) + " must be a finite number";
  if (name == "mu" && v < 0.0f) return "the background rate mu cannot be negative";
  if (name == "k" && v < 0.0f)
    return "the productivity k cannot be negative (0 leaves no triggering)";
  if (name == "c" && !(v > 0.0f))
    return "c must be above 0: the Omori law (t + c)^-p has no value at t = 0 otherwise";
  if (name == "d" && !(v > 0.0f))
    return "d must be above 0: it is the distance scale of the spatial kernel";
  if (name == "q" && v < 1.0f)
    return "q must be 1 or above: below 1 the spatial kernel does not integrate over the plane";
  if (name == "bvalue" && !(v > 0.0f)) return "the b-value must be above 0";
  return {};
}

void check_param(int unit, std::string_view name, float v) {
  const std::string limit = param_limit(name, v);
  if (!limit.empty()) answer_fault(unit, std::string(name) + " is " + num(v) + "; " + limit);
}

// Equal bounds are allowed. Only the lower bound goes through param_limit, because an upper bound
// that is not smaller meets the same minimum. A NaN makes lo > hi false and so passes the first
// test: a NaN in lo is caught by param_limit, and a NaN or infinity in hi by the test on hi - lo.
// That test also catches finite bounds such as -3e38 and 3e38, whose distance of 6e38 overflows a
// float.
void check_param_bounds(int unit, std::string_view name, float lo, float hi) {
  const std::string n(name);
  if (lo > hi)
    answer_fault(unit, "the lower bound of " + n + ", " + num(lo) + ", is above its upper bound " +
                           num(hi) + "; write the lower bound first (equal bounds hold " + n +
                           " fixed)");
  const std::string limit = param_limit(name, lo);
  if (!limit.empty())
    answer_fault(unit, "the lower bound of " + n + " is " + num(lo) + "; " + limit);
  // The search draws its points as lower bound + range * uniform.
  if (!std::isfinite(hi - lo))
    answer_fault(unit, "the bounds of " + n + ", " + num(lo) + " and " + num(hi) +
                           ", lie further apart than the largest single-precision number; "
                           "narrow them");
  // mu needs this extra test because param_limit lets a lower bound of 0 through, so bounds 0 and
  // 0 would otherwise be accepted.
  if (name == "mu" && !(hi > 0.0f))
    answer_fault(unit, "the upper bound of mu is " + num(hi) +
                           "; the search scores no point whose mu is not above 0, so it must be "
                           "above 0");
}

namespace {
// A date as answered (a day 0 shown as 1 once converted), for messages.
std::string date_text(const date_answer& d) {
  return ::date_text(d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
}
}  // namespace

// Tests run from year to second, so the message names the first field that is wrong. It takes the
// fields as answered and must run before the conversion.
void check_date(int unit, const date_answer& d, std::string_view what) {
  const auto fault = [&](const std::string& field, int v, const std::string& rule) {
    answer_fault(unit, std::string(what) + " " + date_text(d) + ": the " + field + " is " +
                           std::to_string(v) + "; " + rule);
  };
  if (d.iyear < -year_limit || d.iyear > year_limit)
    fault("year", d.iyear,
          "a year must lie between -" + std::to_string(year_limit) + " and " +
              std::to_string(year_limit));
  if (d.imonth < 1 || d.imonth > 12)
    fault("month", d.imonth,
          "it must be 1 to 12 (a date is year, month, day, hour, minute, second)");
  // The length of the month depends on both month and year, so both are tested first. For month 2
  // of 2001 last is 28, and a day 29 is reported while a day 0 passes.
  const int last = days_in_month(d.imonth, d.iyear);
  if (d.iday < 0 || d.iday > last)
    fault("day", d.iday,
          "month " + std::to_string(d.imonth) + " of " + std::to_string(d.iyear) +
              " has days 1 to " + std::to_string(last) + " (a day 0 is taken as 1)");
  if (d.ihour < 0 || d.ihour > 23) fault("hour", d.ihour, "it must be 0 to 23");
  if (d.imin < 0 || d.imin > 59) fault("minute", d.imin, "it must be 0 to 59");
  // Written as a negated range so that a NaN second is refused too; 59.9 passes and 60 does not.
  // The lambda above takes an int, hence the separate message.
  if (!(d.sec >= 0.0f && d.sec < 60.0f))
    answer_fault(unit, std::string(what) + " " + date_text(d) + ": the second is " + num(d.sec) +
                           "; it must be at least 0 and below 60");
}

void answer_params(etas_params& e, bool spacetime) {
  answer_time_params(e);
  if (spacetime) answer_space_params(e);
}

namespace {
// A date just read from unit: checked, year0 set when sets_year0, then
// converted into d.t.
void convert_date(int unit, date_answer& d, std::string_view what, int itimeunit, int& year0,
                  bool sets_year0) {
  check_date(unit, d, what);
  // year0 has to be set between the check and the conversion: the conversion counts from it, and
  // an invalid year must not become the origin. Later dates of the same window pass false, since
  // times can be compared only when they share one year0.
  if (sets_year0) year0 = d.iyear;
  convers_date_time(itimeunit, year0, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec, d.t);
}
}  // namespace

date_answer read_date(int unit, std::string_view what, int itimeunit, int& year0, bool sets_year0) {
  date_answer d{};
  read_free(unit, what, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  convert_date(unit, d, what, itimeunit, year0, sets_year0);
  return d;
}

float ask_date(int unit, std::string_view question, std::string_view what, int itimeunit,
               int& year0, bool sets_year0, bool echo_time) {
  return ask_date_answer(unit, question, what, itimeunit, year0, sets_year0, echo_time).t;
}

float ask_date_then_convert(int unit, std::string_view question, std::string_view what,
                            int itimeunit, int& year0, bool sets_year0) {
  return ask_date_answer_then_convert(unit, question, what, itimeunit, year0, sets_year0).t;
}

// The date is checked and converted before it is echoed, so the log shows the fields as the
// conversion left them, and a date that fails the check is reported before any echo.
date_answer ask_date_answer(int unit, std::string_view question, std::string_view what,
                            int itimeunit, int& year0, bool sets_year0, bool echo_time) {
  wfree(ilog, question);
  const date_answer d = read_date(unit, what, itimeunit, year0, sets_year0);
  if (echo_time)
    wfree(ilog, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec, d.t);
  else
    wfree(ilog, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  return d;
}

// Here the echo comes before check and conversion: the log holds the fields exactly as answered,
// even for a date that is then refused, and no converted time.
date_answer ask_date_answer_then_convert(int unit, std::string_view question, std::string_view what,
                                         int itimeunit, int& year0, bool sets_year0) {
  wfree(ilog, question);
  date_answer d{};
  read_free(unit, what, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  wfree(ilog, d.iyear, d.imonth, d.iday, d.ihour, d.imin, d.sec);
  convert_date(unit, d, what, itimeunit, year0, sets_year0);
  return d;
}

int answer_spacetime() { return ask_int("space and time? (yes=1,no=0)", "ispacetime"); }

int answer_timeunit() { return ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit"); }

std::string answer_catalogue(std::string_view question, int width) {
  return ask_text(question, width, 200, "catfile");
}

void answer_mag0_depthmax(window_answers& w, std::string_view format) {
  w.mag0 = answer_real(format, "mag0", "mag0");
  w.depthmax = answer_real(format, "depthmax", "depthmax");
}

// The learning date comes first and sets w.year0, from which the start and end are then counted.
// Each pair is checked as soon as its second date is known, and the three times are stored only
// after both checks. w.itimeunit must already be set, because the conversions use it.
void answer_window_dates(window_answers& w, const date_questions& q, bool echo_time) {
  const date_answer learn =
      ask_date_answer(answers_unit, q.learn, "tlearn", w.itimeunit, w.year0, true, echo_time);
  const date_answer start =
      ask_date_answer(answers_unit, q.start, "tstart", w.itimeunit, w.year0, false, echo_time);
  check_learning_start(answers_unit, learn, start);
  const date_answer end =
      ask_date_answer(answers_unit, q.end, "tend", w.itimeunit, w.year0, false, echo_time);
  check_window_end(answers_unit, start, end);
  w.tlearn = learn.t;
  w.tstart = start.t;
  w.tend = end.t;
}

// Compares converted times, so both dates must have been converted with the same year0 and time
// unit. Equal times are accepted, which gives a learning period that starts with the target
// period.
void check_learning_start(int unit, const date_answer& learn, const date_answer& start) {
  if (learn.t > start.t)
    answer_fault(unit, "the learning period starts at " + date_text(learn) +
                           ", after the target period, which starts at " + date_text(start) +
                           "; the learning start must not be later than the target start");
}

// An end equal to the start is accepted; only an earlier one is a fault.
void check_window_end(int unit, const date_answer& start, const date_answer& end) {
  if (end.t < start.t)
    answer_fault(unit, "the window ends at " + date_text(end) + ", before it starts at " +
                           date_text(start) + "; the end date must not be earlier than the start");
}

// The negated comparison refuses a magmax equal to mag0, which would leave no range of magnitudes,
// and also a NaN in either value.
void check_magmax(int unit, float mag0, float magmax) {
  if (!(magmax > mag0))
    answer_fault(unit, "magmax " + num(magmax) + " is not above mag0 " + num(mag0) +
                           "; the simulated magnitudes lie between mag0 and magmax");
}

void check_count(int unit, int count, std::string_view what) {
  if (count < 0)
    answer_fault(unit,
                 std::string(what) + " is " + std::to_string(count) + "; it cannot be negative");
}

// The first test catches zero, negative and NaN sides; the second is left with positive infinity.
void check_cell_side(int unit, float step) {
  if (!(step > 0.0f))
    answer_fault(unit, "the cell side STEP is " + num(step) + " degrees; it must be above 0");
  if (!std::isfinite(step))
    answer_fault(unit,
                 "the cell side STEP is " + num(step) + "; it must be a finite number of degrees");
}

namespace {
// One date of a window with an optional learning catalogue, echoed as q
// says.
date_answer answer_optional_window_date(window_answers& w, const optional_window_dates& q,
                                        std::string_view question, std::string_view what,
                                        bool sets_year0) {
  return q.then_convert ? ask_date_answer_then_convert(answers_unit, question, what, w.itimeunit,
                                                       w.year0, sets_year0)
                        : ask_date_answer(answers_unit, question, what, w.itimeunit, w.year0,
                                          sets_year0, false);
}

// The line of a converted time, when its label is given.
void echo_time(std::string_view label, float t) {
  if (!label.empty()) wfree(ilog, label, t);
}
}  // namespace

// Must run before answer_window_after_learning, as it sets the w.year0 that the later dates count
// from. The returned date is what that method needs for its order check.
date_answer answer_learning_date(window_answers& w, const optional_window_dates& q) {
  const date_answer learn = answer_optional_window_date(w, q, q.learn, "tlearn", true);
  w.tlearn = learn.t;
  echo_time(q.learn_time, w.tlearn);
  return learn;
}

// A null learn means no learning date was read: the start date then sets w.year0 itself and the
// comparison with the learning start is skipped. With a learning date, year0 is kept, so that all
// three times share one origin.
void answer_window_after_learning(window_answers& w, const optional_window_dates& q,
                                  const date_answer* learn) {
  const date_answer start = answer_optional_window_date(w, q, q.start, "tstart", !learn);
  if (learn) check_learning_start(answers_unit, *learn, start);
  w.tstart = start.t;
  echo_time(q.start_time, w.tstart);
  const date_answer end = answer_optional_window_date(w, q, q.end, "tend", false);
  check_window_end(answers_unit, start, end);
  w.tend = end.t;
  echo_time(q.end_time, w.tend);
}

// Earlier answers decide which later ones are read, so an answers file has to follow the same
// branches: a learning catalogue brings its name and starting date, its absence the question about
// a simulated learning period, and space-time a grid file. The time unit is asked before any date
// because the conversions need it.
simulation_window answer_simulation_window(std::string_view catfile_label,
                                           bool q_fixed_before_echo) {
  constexpr int name_length = 1000;  // the file-name answers are texts of this length
  simulation_window s;
  window_answers& w = s.w;
  // The flag goes to the shared logic record and to the window together, so the two cannot
  // disagree.
  logic.ispacetime = w.ispacetime = answer_spacetime();
  w.itimeunit = answer_timeunit();
  s.learn_file = ask_int("catalog file name for learning? (yes=1,no=0)", "learn_file_flag") == 1;
  const optional_window_dates q{.learn = "enter the starting time of learning catalog",
                                .start = "enter the starting time of simulated catalogs",
                                .end = "enter the ending time of simulated catalogs",
                                .then_convert = true};
  int sim_learning_flag = 0;
  date_answer learn{};
  if (s.learn_file) {
    w.catfile = answer_text(catfile_label, name_length, "catfile");
    learn = answer_learning_date(w, q);
  } else {
    sim_learning_flag =
        ask_int("do you want a simulated learning period?(yes=1,no=0)", "sim_learning_flag");
  }
  if (w.spacetime())
    s.gridfile = answer_text("BACKGROUND INPUT SPATIAL GRID FILE", name_length, "gridfile");

  par.mag0 = w.mag0 = answer_real("(a12 f10.1)", "minimum magnitude", "mag0");
  w.depthmax = answer_real("(a12 f10.1)", "maximum depth", "depthmax");
  par.magmax = answer_real("(a12 f10.1)", "maximum  magnitude", "magmax");
  check_magmax(answers_unit, par.mag0, par.magmax);
  // learn is passed only if it was really read; otherwise it is still all zero, and a null pointer
  // makes the start date set the origin year.
  answer_window_after_learning(w, q, s.learn_file ? &learn : nullptr);

  s.sim = answer_simulation_params(!s.learn_file && sim_learning_flag == 1, w.spacetime(),
                                   q_fixed_before_echo);
  return s;
}

float answer_cell_side(std::string_view label) {
  const float step = answer_real("(a12 g15.4)", label, "step");
  check_cell_side(answers_unit, step);
  return step;
}

// The model parameters are written to the shared par; only the learning length and the cell side
// come back in the result. Both keep their initial values when their question is not asked: the
// length without a simulated learning period, the side without space.
simulation_answers answer_simulation_params(bool sim_learning, bool spacetime,
                                            bool q_fixed_before_echo) {
  simulation_answers a;
  if (sim_learning) {
    a.sim_learning_length =
        answer_real("(a12 g15.4)", "time lenght simulated learning period", "sim_learning_length");
    // The simulation starts this long before tstart.
    if (a.sim_learning_length < 0.0f)
      answer_fault(answers_unit, "the length of the simulated learning period is " +
                                     num(a.sim_learning_length) + "; it cannot be negative");
  }
  answer_time_params(par);
  if (spacetime) answer_space_params(par, q_fixed_before_echo);
  par.bvalue = answer_param("bvalue", "bvalue");
  if (spacetime) a.step = answer_cell_side();
  return a;
}

// param_limit accepts mu = 0, so a simulation needs this separate stop. It reads par.mu and has to
// be called after the parameters are answered.
void stop_if_mu_zero() {
  if (par.mu != 0.0f) return;
  wfmt(ilog, "(a12 g15.4)", "mu equal to 0", par.mu);
  stop_job("mu is 0: with no background rate there is nothing to simulate; give mu above 0");
}

// Moves p off exactly 1, where the closed-form integral of (t + c)^-p divides by 1 - p = 0. Floats
// just above 1 lie about 1.2e-7 apart, so 1.000001 stays distinct from 1. Other values are
// returned unchanged.
float fix_p(float p) { return p == 1.0f ? 1.000001f : p; }

float fix_q(float q) { return q == 1.0f ? 1.001f : q; }

// Raises bounds below the valid range instead of reporting them: 0.5 and 0.8 become 1 and 1.001.
// The lower bound may stay at exactly 1, but the upper one must lie above it, so that a range
// remains.
void fix_q_bounds(float& qmin, float& qmax) {
  if (qmin < 1.0f) qmin = 1.0f;
  if (qmax <= 1.0f) qmax = 1.001f;
}

// Builds prefix, number without padding, and ".txt". For n = 42 the text is "   42", the loop sees
// 42, 4.2 and 0.42 and counts 2, and text + 3 starts at "42".
std::string numbered_name(std::string_view prefix, int n) {
  if (n < 1 || n > numbered_max)
    fatal("numbered file name: number " + std::to_string(n) + " outside 1.." +
          std::to_string(numbered_max) + " for prefix '" + std::string(prefix) + "'");
  // The offset from position 5 holds only for numbers of at most five digits, so numbered_max must
  // not exceed 99999.
  char text[8];
  std::snprintf(text, sizeof text, "%5d", n);
  // Count the decimal digits as the single-precision value of n drops
  // below 1 by repeated multiplication by 0.1.
  int count = 0;
  for (float x = static_cast<float>(n); x >= 1.0f; x *= 0.1f) ++count;
  return std::string(prefix) + std::string(text + 5 - count) + ".txt";
}
