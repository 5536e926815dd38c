// bgodds: background probability of every target event under given ETAS
// parameters, beside the expected numbers of background and triggered
// events in the target period.
#include <string>

#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "library.h"
#include "prob.h"
#include "worktables.h"

namespace {
float esp[nevmax + 1];

struct odds_answers {
  window_answers w;
  float mu = 0, k = 0, p = 0, c = 0, alpha = 0;  // p fixed after its echo
  float xpar[6] = {};                            // 1..5: mu, k, p, c, alpha
  float d = 0, q = 0, gamma = 0, step = 0;       // space-time only
  std::string gridfile;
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
  answer_time_params(a.mu, a.k, a.p, a.c, a.alpha);
  a.xpar[1] = a.mu;
  a.xpar[2] = a.k;
  a.xpar[3] = a.p;
  a.xpar[4] = a.c;
  a.xpar[5] = a.alpha;
  if (w.spacetime()) {
    answer_space_params(a.d, a.q, a.gamma);
    a.gridfile = ask_text(" ENTER THE INPUT BACKGROUND FILE NAME", 200, 200, "gridfile");
    a.step = answer_real("(a12 g15.4)", "STEP", "step");
    check_cell_side(answers_unit, a.step);
  }
  return a;
}

// The background grid (space-time only); returns the number of cells.
int read_background(const odds_answers& a) {
  wfree(screen, "read background grid");
  if (!a.w.spacetime()) return 0;
  int ncells = 0;
  read_grid(a.gridfile, a.step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
            grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
  return ncells;
}

// Expected numbers of background and triggered events in the target
// period; the expected number of events and these two are logged on one
// line.
struct expected_numbers {
  float n_background = 0, n_triggered = 0;
};
expected_numbers expect_events(const odds_answers& a, int nlearn, int ntarget) {
  const float tlength = a.w.tlength();
  const float expn = compute_expectedn(nlearn, ntarget, a.xpar, tlength, esp);
  expected_numbers e;
  e.n_background = a.mu * tlength;
  e.n_triggered = expn - e.n_background;
  wfree(ilog, expn, e.n_background, e.n_triggered);
  return e;
}

// rho of every target row: the probability that it was triggered.
void triggering_probabilities(const odds_answers& a, int nlearn, int ntarget) {
  wfree(screen, "computation probabilities");
  if (a.w.spacetime())
    prob_etas_tms(nlearn, ntarget, a.mu, a.k, a.p, a.c, a.alpha, a.d, a.q, a.gamma, a.w.mag0, rho);
  else
    prob_etas_tm(nlearn, ntarget, a.mu, a.k, a.p, a.c, a.alpha, a.w.mag0, rho);
}

// "PROB_BACK.txt": every target row with its background probability and
// the two expected numbers.
void write_odds(const window_answers& w, int nlearn, int ntot, const expected_numbers& e) {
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
  open_log("logT.txt");
  open_answers("input_T.txt");
  const odds_answers a = read_answers();
  close_unit(answers_unit);
  const int ncells = read_background(a);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(a.w, step_w_variant{.learn_limit = true}, nlearn, ntarget, ntot);
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, a.w.ispacetime, step_t_variant{});
  if (a.w.spacetime()) {
    wfree(screen, "identification cells");
    step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);
  }

  const expected_numbers e = expect_events(a, nlearn, ntarget);
  triggering_probabilities(a, nlearn, ntarget);
  write_odds(a.w, nlearn, ntot, e);
  stop_run();
}
