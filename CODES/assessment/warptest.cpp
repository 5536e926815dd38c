// warptest: residual analysis of given ETAS parameters.  The time of every
// target event is transformed into the expected number of events since
// tstart; the increments of the transformed times are tested with the runs
// test about their mean and the Kolmogorov-Smirnov test against the unit
// exponential law, and the expected number of target events is set beside
// the observed one.
#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "prob.h"
#include "residuals.h"
#include "scored_answers.h"
#include "special_functions.h"
#include "stattests.h"
#include "worktables.h"

namespace {

constexpr int tests_unit = 9;       // "test_warptest.txt"
constexpr int tests_tmp_unit = 11;  // "test_warptest_tmp.txt"

float tau[nevmax + 1];  // transformed time of each target event
float yy[nevmax + 1];   // transformed inter-event time
float esp[nevmax + 1];  // work array of the expected number

struct warptest_answers {
  window_answers w;
  etas_params e;  // as used (p and q fixed)
  float step = 0;
  std::string gridfile;
};

// The window and the parameters; in the space-time model also the cell
// side and the grid file.
warptest_answers read_answers() {
  warptest_answers a;
  window_answers& w = a.w;
  w.itimeunit = answer_timeunit();
  w.ispacetime = answer_spacetime();
  w.catfile = answer_catalogue(" ENTER CATALOG FILE NAME");
  answer_window_dates(w,
                      {" Enter the memory starting time", "Enter the residuals starting time",
                       " Enter the residuals final time"},
                      true);
  answer_mag0_depthmax(w);
  // Any switch value but 1 runs the time-only model throughout.
  answer_scored_params(a.e, w.spacetime());
  if (w.spacetime()) {
    a.step = answer_cell_side("STEP ");
    a.gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
  }
  return a;
}

// rho of every target event; in the space-time model after the cell and
// the background density of every event (formula A).
void triggering_probabilities(const warptest_answers& a, int nlearn, int ntarget, int ncells) {
  const float mag0 = a.w.mag0;
  if (!a.w.spacetime()) {
    prob_etas_tm(nlearn, ntarget, a.e, mag0, rho);
    return;
  }
  step_g2(1, nlearn, nlearn + ntarget, ncells, backev_formula::A, 0.0f);
  prob_etas_tms(nlearn, ntarget, a.e, mag0, rho);
}

// Increments of the transformed times; the compensator at tstart is 0.
void transformed_increments(int nlearn, int ntot) {
  for (int j = nlearn + 1; j <= ntot; ++j) yy[j] = tau[j] - (j > nlearn + 1 ? tau[j - 1] : 0.0f);
}

// Before any result is written: the transformed times fit their field of
// "warptest.txt", the triggering probabilities are numbers (or 0/0, written
// NaN), and the expected numbers of the test files are finite.
void check_results(const warptest_answers& a, float expn, int nlearn, int ntot) {
  for (int i = nlearn + 1; i <= ntot; ++i) {
    const fitem v[] = {tau[i]};
    const std::string name = "transformed time of target event " + std::to_string(i);
    const std::string_view names[] = {name};
    check_result("warptest.txt", "(f20.3)", v, names, beyond_results_advice);
  }
  check_triggering_probabilities(nlearn, ntot, a.e.mu, a.w.spacetime(), rho);
  const float background = a.w.tlength() * a.e.mu;
  const fitem numbers[] = {expn, background, expn - background};
  static constexpr std::string_view names[] = {"expected number of events",
                                               "expected number of background events",
                                               "expected number of triggered events"};
  check_result("test_warptest_tmp.txt", "", numbers, names, beyond_results_advice);
}

// "warptest.txt": one residual record per target event.
void write_residuals(int nlearn, int ntot) {
  open_unknown(event_unit, "warptest.txt");
  for (int i = nlearn + 1; i <= ntot; ++i)
    wfmt(event_unit, "(2f20.3,'   ',5i8,f8.2,f4.1,4x,f8.2)", tau[i], cat.t[i], wdates.year1[i],
         wdates.month1[i], wdates.day1[i], wdates.hour1[i], wdates.min1[i], wdates.sec1[i],
         cat.xmag[i], 1.0f - rho[i]);
  close_unit(event_unit);
}

struct test_results {
  float expn = 0, prob_runs = 0, prob_ks = 0;
};

// "test_warptest.txt": the expected and observed numbers and the two
// tests.  The runs test reads the increments in time order; ksone then
// sorts them.
test_results write_tests(float expn, int nlearn, int ntarget) {
  test_results r;
  r.expn = expn;
  float dks = 0, unused = 0;
  open_unknown(tests_unit, "test_warptest.txt");
  wfree(tests_unit, "expected number of events", expn);
  wfree(tests_unit, "observed number of events", ntarget);
  runs(yy + nlearn, ntarget, r.prob_runs, unused);
  wfree(tests_unit, "RUNS TEST", r.prob_runs);
  ksone(yy + nlearn, ntarget, cdfexp, dks, r.prob_ks);
  wfree(tests_unit, "KS1-TEST", r.prob_ks);
  close_unit(tests_unit);
  return r;
}

// "test_warptest_tmp.txt": the test values bare, then the background and
// triggered numbers, from the model and from the probabilities.
void write_test_values(const test_results& r, float tlength, float mu, int nlearn, int ntarget) {
  double sum_back = 0;
  float sum_trig = 0;
  for (int i = nlearn + 1; i <= nlearn + ntarget; ++i) {
    sum_back += 1.0f - rho[i];
    sum_trig += rho[i];
  }
  open_unknown(tests_tmp_unit, "test_warptest_tmp.txt");
  wfree(tests_tmp_unit, r.expn);
  wfree(tests_tmp_unit, ntarget);
  wfree(tests_tmp_unit, r.prob_runs);
  wfree(tests_tmp_unit, r.prob_ks);
  wfree(tests_tmp_unit, tlength * mu);
  wfree(tests_tmp_unit, sum_back);
  wfree(tests_tmp_unit, r.expn - tlength * mu);
  wfree(tests_tmp_unit, sum_trig);
  close_unit(tests_tmp_unit);
}

}  // namespace

int main() {
  start_run("warptest");
  open_log("logR.txt");
  open_answers("input_RES.txt");

  const warptest_answers a = read_answers();
  const bool spacetime = a.w.spacetime();
  int ncells = 0;
  if (spacetime) ncells = read_grid(a.gridfile, a.step);
  close_unit(answers_unit);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(a.w, step_w_variant{}, nlearn, ntarget, ntot);
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, spacetime ? 1 : 0,
         step_t_variant{.tables = false});

  // The transformed times and the expected number come from the time-only
  // model: mu, k, p, c and alpha.
  wfree(screen, "COMPUTE_RESIDUALS");
  compute_residuals(nlearn, ntarget, a.e, a.w.tstart, tau);
  triggering_probabilities(a, nlearn, ntarget, ncells);
  transformed_increments(nlearn, ntot);
  const float expn = compute_expectedn(nlearn, ntarget, a.e, a.w.tlength(), esp);
  check_results(a, expn, nlearn, ntot);
  write_residuals(nlearn, ntot);

  const test_results r = write_tests(expn, nlearn, ntarget);
  write_test_values(r, a.w.tlength(), a.e.mu, nlearn, ntarget);
  stop_run();
}
