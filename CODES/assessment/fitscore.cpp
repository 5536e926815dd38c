// fitscore: log-likelihood and expected number of target events of one
// given set of ETAS parameters, time-only or space-time.
#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "scored_answers.h"
#include "worktables.h"

namespace {

constexpr int result_unit = 15;

struct fitscore_answers {
  window_answers w;
  etas_params e;  // as used (p and q fixed)
  std::string gridfile;
  float step = 0;
};

// The window, the parameters and, in the space-time model, the grid file
// and its cell side; p and q are made 1.000001 and 1.001 after their echoes.
fitscore_answers read_answers() {
  fitscore_answers a;
  a.w = answer_loglik_window();
  answer_scored_params(a.e, a.w.spacetime());
  if (a.w.spacetime()) {
    a.gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    a.step = answer_cell_side("STEP ");
  }
  return a;
}

struct score {
  float expn = 0, loglik = 0;
  int ntarget = 0, nin_grid = 0;
};

// "LOGLIK.txt" with its labels, then "LOGLIK_tmp.txt" with the bare values,
// once both numbers are known to fit their fields.
void write_scores(const score& s, bool spacetime) {
  const fitem values[] = {s.expn, s.loglik};
  static constexpr std::string_view names[] = {"expected number of events", "log-likelihood"};
  check_result("LOGLIK.txt", "(2f10.1)", values, names, beyond_results_advice);
  open_unknown(result_unit, "LOGLIK.txt");
  wfmt(result_unit, "(a,f10.1)", "expected number of events", s.expn);
  wfree(result_unit, "observed number of events", s.ntarget);
  if (spacetime) wfree(result_unit, "observed number of events inside the grid", s.nin_grid);
  wfmt(result_unit, "(a,f10.1)", "LOGLIK", s.loglik);
  close_unit(result_unit);

  open_unknown(result_unit, "LOGLIK_tmp.txt");
  wfmt(result_unit, "(f10.1)", s.expn);
  wfree(result_unit, s.ntarget);
  wfmt(result_unit, "(f10.1)", s.loglik);
  close_unit(result_unit);
}

}  // namespace

int main() {
  start_run("fitscore");
  open_log("logL.txt");
  open_answers("input_LOGLIK.txt");

  const fitscore_answers a = read_answers();
  const bool spacetime = a.w.spacetime();
  int ncells = 0;
  float sum_mu = 0;
  if (spacetime) sum_mu = read_grid_summed(a.gridfile, a.step, true, ncells);

  int nlearn = 0, ntot = 0;
  score s;
  step_w(a.w, step_w_variant{}, nlearn, s.ntarget, ntot);
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, a.w.ispacetime,
         step_t_variant{.tables = false});
  if (spacetime) {
    wfree(screen, "identification cells");
    s.nin_grid = step_g2(nlearn + 1, nlearn, ntot, ncells, backev_formula::B, sum_mu);
  }

  wfree(screen, "log-likelihood computation");
  if (spacetime)
    fitscore_tms(0, nlearn, s.ntarget, a.e, a.w.tlength(), s.expn, s.loglik);
  else
    fitscore_tm(0, nlearn, s.ntarget, a.e, a.w.tlength(), s.expn, s.loglik);

  write_scores(s, spacetime);
  stop_run();
}
