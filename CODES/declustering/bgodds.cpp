// bgodds: background probability of every target event under given ETAS
// parameters, beside the expected numbers of background and triggered
// events in the target period.
#include <string>

#include "dates.h"
#include "decl_steps.h"
#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "worktables.h"

namespace {
float esp[nevmax + 1];

struct odds_answers {
  window_answers w;
  etas_params e;
  std::string gridfile;  // space-time model: the background grid of cell side step
  float step = 0;
};

// Answers 1 to 18 of "input_T.txt".
odds_answers read_answers() {
  odds_answers a;
  window_answers& w = a.w;
  w.catfile = answer_catalogue("input catalog file name");
  w.ispacetime = answer_spacetime();
  w.itimeunit = answer_timeunit();
  answer_mag0_depthmax(w, "(a12 g15.4)");
  answer_window_dates(w,
                      {"enter the starting time learning", "enter the starting  time computation",
                       "enter the ending time computation"},
                      true);
  answer_params(a.e, w.spacetime());
  if (w.spacetime()) {
    a.gridfile = ask_text(" ENTER THE INPUT BACKGROUND FILE NAME", 200, 200, "gridfile");
    a.step = answer_cell_side();
  }
  return a;
}

// The background grid (space-time only); returns the number of cells.
int read_background(const odds_answers& a) {
  wfree(screen, "read background grid");
  return a.w.spacetime() ? read_grid(a.gridfile, a.step) : 0;
}

// Expected numbers of background and triggered events in the target
// period; the expected number of events and these two are logged on one
// line.
struct expected_numbers {
  float n_background = 0, n_triggered = 0;
};
expected_numbers expect_events(const odds_answers& a, int nlearn, int ntarget) {
  const float tlength = a.w.tlength();
  const float expn = compute_expectedn(nlearn, ntarget, a.e, tlength, esp);
  expected_numbers e;
  e.n_background = a.e.mu * tlength;
  e.n_triggered = expn - e.n_background;
  wfree(ilog, expn, e.n_background, e.n_triggered);
  return e;
}

// "PROB_BACK.txt": every target row with its background probability and
// the two expected numbers.
void write_odds(const window_answers& w, int nlearn, int ntot, const expected_numbers& e) {
  const fitem numbers[] = {e.n_background, e.n_triggered};
  static constexpr std::string_view names[] = {"expected number of background events",
                                               "expected number of triggered events"};
  check_result("PROB_BACK.txt", "(2f10.2)", numbers, names, beyond_results_advice);
  open_unknown(event_unit, "PROB_BACK.txt");
  for (int i = nlearn + 1; i <= ntot; ++i) {
    int yr = 0, mo = 0, dy = 0, hr = 0, mi = 0;
    float se = 0;
    convers_time_date(w.itimeunit, w.year0, cat.t[i], yr, mo, dy, hr, mi, se);
    wfmt(event_unit, "(i6,i5,4i4,f7.2,2f12.3,f4.1,f8.2,2f10.2)", i, yr, mo, dy, hr, mi, se,
         cat.ylat[i], cat.xlon[i], cat.xmag[i], 1.0f - rho[i], e.n_background, e.n_triggered);
  }
  close_unit(event_unit);
}
}  // namespace

int main() {
  start_run("bgodds");
  open_log("logT.txt");
  open_answers("input_T.txt");
  const odds_answers a = read_answers();
  close_unit(answers_unit);
  const int ncells = read_background(a);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(a.w, step_w_variant{.learn_limit = true}, nlearn, ntarget, ntot);
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, a.w.ispacetime,
         step_t_variant{.tables = false});
  if (a.w.spacetime()) {
    wfree(screen, "identification cells");
    step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);
  }

  const expected_numbers e = expect_events(a, nlearn, ntarget);
  wfree(screen, "computation probabilities");
  triggering_probabilities(a.w.spacetime(), a.e, a.w.mag0, nlearn, ntarget);
  check_triggering_probabilities(nlearn, ntot, a.e.mu, a.w.spacetime(), rho);
  write_odds(a.w, nlearn, ntot, e);
  stop_run();
}
