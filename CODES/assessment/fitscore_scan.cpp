// fitscore_scan: the log-likelihood and the expected number of target
// events over nested scans of the ETAS parameters, the first parameter
// outermost, one record per combination.  In the space-time model only the
// events near the grid are scored.
#include <cmath>
#include <string>

#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "scored_answers.h"
#include "worktables.h"

namespace {

struct scan_line {
  float scan_start = 0, scan_end = 0, scan_step = 0;
  int scan_flag = 0;  // 0 additive step, any other value multiplicative
};

float next_value(const scan_line& s, float x) {
  return s.scan_flag == 0 ? x + s.scan_step : x * s.scan_step;
}

// A scan that goes on past its start ends when a value passes its end.
// With a fixed step the values either pass the end or come back to a value
// already taken: a fixed point (a step too small to change the value, a
// factor of 1 or 0, an infinity) or an alternation x, -x (a factor of -1,
// or a negative factor once the value is infinite).  Only those never end;
// a negative factor that makes the values swing ever wider does end.  An
// added step or a factor of 0 or more moves the values one way only, so
// once they fall they never reach the end.  Every value the scan evaluates
// must be one the model can take (param_limit).
void check_scan(const scan_line& s, const char* name) {
  const auto range = [&] {
    return "the scan of " + std::string(name) + " from " + num(s.scan_start) + " to " +
           num(s.scan_end) + (s.scan_flag == 0 ? " by adding " : " by multiplying by ") +
           num(s.scan_step);
  };
  const auto check_value = [&](float v) {
    const std::string limit = param_limit(name, v);
    if (!limit.empty())
      answer_fault(answers_unit,
                   range() + " evaluates " + std::string(name) + " = " + num(v) + "; " + limit);
  };
  check_value(s.scan_start);
  if (!(s.scan_end > s.scan_start)) return;
  const bool one_way = s.scan_flag == 0 || s.scan_step >= 0.0f;
  float before = s.scan_start, x = s.scan_start;
  for (;;) {
    const float next = next_value(s, x);
    if (!(next <= s.scan_end)) return;
    if (next == x || next == before || (one_way && next < x))
      answer_fault(answers_unit, range() + " comes back to " + num(next) +
                                     " and never passes its end; the step must carry the value "
                                     "beyond it");
    check_value(next);
    before = x;
    x = next;
  }
}

struct scan_answers {
  window_answers w;
  int npar = npar_time;            // scan lines: one per parameter of the model
  scan_line scan[npar_space + 1];  // one per parameter in xpar order, from 1
  std::string gridfile;
  float step = 0;
};

// The window, one scan line per parameter (each checked to end) and, in the
// space-time model, the grid file and its cell side.
scan_answers read_answers() {
  scan_answers a;
  a.w = answer_loglik_window();
  a.npar = a.w.spacetime() ? npar_space : npar_time;
  static const char* const labels[npar_space + 1] = {"",       "mu ", "k ", "p ",    "c ",
                                                     "alpha ", "d ",  "q ", "gamma "};
  static const char* const names[npar_space + 1] = {"",      "mu", "k", "p",    "c",
                                                    "alpha", "d",  "q", "gamma"};
  for (int l = 1; l <= a.npar; ++l) {
    scan_line& s = a.scan[l];
    read_free(answers_unit, names[l], s.scan_start, s.scan_end, s.scan_step, s.scan_flag);
    wfmt(ilog, "(a12 g15.4 g15.4 g15.4 i2)", labels[l], s.scan_start, s.scan_end, s.scan_step,
         s.scan_flag);
    check_scan(s, names[l]);
  }
  if (a.w.spacetime()) {
    a.gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    a.step = answer_cell_side("STEP ");
  }
  return a;
}

// Copy of the catalogue columns from which the selected rows are gathered.
float t0[nevmax + 1], xmag0[nevmax + 1], ylat0[nevmax + 1], xlon0[nevmax + 1];
int ilogic1[nevmax + 1], ilogic2[nevmax + 1];

// Keeps the events near the grid: the selected learning events, then the
// selected target events, each group in catalogue order; the two counts on
// the log.
void select_near_grid(int ncells, float step, int& nlearn, int& ntarget) {
  const int ntot = nlearn + ntarget;
  int nsel1 = 0, nsel2 = 0;
  select_eqk_grid(0, nlearn, ncells, step, nsel1, ilogic1);
  select_eqk_grid(nlearn, ntarget, ncells, step, nsel2, ilogic2);
  for (int i = 1; i <= ntot; ++i) {
    t0[i] = cat.t[i];
    xmag0[i] = cat.xmag[i];
    ylat0[i] = cat.ylat[i];
    xlon0[i] = cat.xlon[i];
  }
  int row = 0;
  for (const auto& [n, sel] : {std::pair{nsel1, ilogic1}, std::pair{nsel2, ilogic2}}) {
    for (int m = 1; m <= n; ++m) {
      ++row;
      cat.t[row] = t0[sel[m]];
      cat.xmag[row] = xmag0[sel[m]];
      cat.ylat[row] = ylat0[sel[m]];
      cat.xlon[row] = xlon0[sel[m]];
    }
  }
  const int nlearn_read = nlearn;
  nlearn = nsel1;
  ntarget = nsel2;
  wfree(ilog, "events LEARNING selected", nlearn);
  wfree(ilog, "events TARGET selected", ntarget);
  // No target event near the grid is none inside it.
  if (nsel2 == 0) check_events_in_grid(nlearn_read, ntot, 0, ylat0, xlon0);
}

// What every evaluation of the nested scans shares.
struct scan_job {
  const scan_answers* a = nullptr;
  int nlearn = 0, ntarget = 0;
  float loop_value[npar_space + 1] = {};  // the scanned values as written
  float xpar[npar_space + 1] = {};        // the values evaluated (p and q fixed), in xpar order
};

// A log-likelihood that is not a finite number (an intensity carried beyond
// single precision) is written as the combinations the model cannot score
// are: the lowest real number, "not scored".
void not_scored_if_not_finite(float& loglik) {
  if (!std::isfinite(loglik)) loglik = rejection;
}

// One scan record: the loop values, loglik, expn and ntarget.
void score_and_write(scan_job& job) {
  const float* v = job.loop_value;
  const float tlength = job.a->w.tlength();
  const etas_params e = params_from_xpar(job.xpar, job.a->npar);
  float expn = 0, loglik = 0;
  if (job.a->w.spacetime()) {
    fitscore_tms(0, job.nlearn, job.ntarget, e, tlength, expn, loglik);
    not_scored_if_not_finite(loglik);
    wfmt(scan_unit, "(8g15.4,2f20.5,i10)", v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], loglik,
         expn, job.ntarget);
  } else {
    fitscore_tm(0, job.nlearn, job.ntarget, e, tlength, expn, loglik);
    not_scored_if_not_finite(loglik);
    wfmt(scan_unit, "(5e10.3,2e20.8,i10)", v[1], v[2], v[3], v[4], v[5], loglik, expn, job.ntarget);
  }
}

// The scan of one level, each of its values with every combination of the
// inner levels; the start value is always evaluated.
void run_level(scan_job& job, int level) {
  const scan_line& s = job.a->scan[level];
  float x = s.scan_start;
  for (;;) {
    job.loop_value[level] = x;
    job.xpar[level] = x;
    if (level == 3) job.xpar[level] = fix_p(x);
    if (level == 7) job.xpar[level] = fix_q(x);
    if (level == job.a->npar)
      score_and_write(job);
    else
      run_level(job, level + 1);
    x = next_value(s, x);
    if (!(x <= s.scan_end && s.scan_end > s.scan_start)) return;
  }
}

}  // namespace

int main() {
  start_run("fitscore_scan");
  open_log("logLv.txt");
  open_answers("input_LOGLIK_ERR.txt");

  const scan_answers a = read_answers();
  const bool spacetime = a.w.spacetime();
  int ncells = 0;
  float sum_mu = 0;
  if (spacetime) sum_mu = read_grid_summed(a.gridfile, a.step, false, ncells);

  // This program's working catalogue holds every row of the reader.
  step_w_variant wv;
  wv.screen = false;
  wv.total_limit = nevmax;
  wv.message = false;
  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(a.w, wv, nlearn, ntarget, ntot);
  if (spacetime) {
    select_near_grid(ncells, a.step, nlearn, ntarget);
    ntot = nlearn + ntarget;
  }
  step_t_variant tv;
  tv.one_pass = true;
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, a.w.ispacetime, tv);
  if (spacetime) step_g2(1, nlearn, ntot, ncells, backev_formula::B, sum_mu);

  scan_job job;
  job.a = &a;
  job.nlearn = nlearn;
  job.ntarget = ntarget;
  open_unknown(scan_unit, "LOGLIK_ERR.txt");
  run_level(job, 1);
  close_unit(scan_unit);
  stop_run();
}
