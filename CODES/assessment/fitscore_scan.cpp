// fitscore_scan: the log-likelihood and the expected number of target
// events over nested scans of the ETAS parameters, the first parameter
// outermost, one record per combination.  In the space-time model only the
// events near the grid are scored.
#include <string>

#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "library.h"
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
// once they fall they never reach the end.
void check_scan(const scan_line& s, const char* name) {
  if (!(s.scan_end > s.scan_start)) return;
  const bool one_way = s.scan_flag == 0 || s.scan_step >= 0.0f;
  float before = s.scan_start, x = s.scan_start;
  for (;;) {
    const float next = next_value(s, x);
    if (!(next <= s.scan_end)) return;
    if (next == x || next == before || (one_way && next < x))
      fatal("input_LOGLIK_ERR.txt: the scan of " + std::string(name) + " from " +
            std::to_string(s.scan_start) + " to " + std::to_string(s.scan_end) +
            (s.scan_flag == 0 ? " by adding " : " by multiplying by ") +
            std::to_string(s.scan_step) + " comes back to " + std::to_string(next) +
            " and never passes its end; the step must carry the value beyond it");
    before = x;
    x = next;
  }
}

scan_line scan[9];
float loop_value[9];
float xpar[9];
int npar = 5;
int nlearn = 0, ntarget = 0;
float tlength = 0;
bool spacetime = false;

void run_level(int level) {
  const scan_line& s = scan[level];
  float x = s.scan_start;
  for (;;) {
    loop_value[level] = x;
    xpar[level] = x;
    if (level == 3) xpar[level] = fix_p(x);
    if (level == 7) xpar[level] = fix_q(x);
    if (level == npar) {
      float expn = 0, loglik = 0;
      if (spacetime) {
        fitscore_tms(0, nlearn, ntarget, xpar, tlength, expn, loglik);
        wfmt(16, "(8g15.4,2f20.5,i10)", loop_value[1], loop_value[2], loop_value[3], loop_value[4],
             loop_value[5], loop_value[6], loop_value[7], loop_value[8], loglik, expn, ntarget);
      } else {
        fitscore_tm(0, nlearn, ntarget, xpar, tlength, expn, loglik);
        wfmt(16, "(5e10.3,2e20.8,i10)", loop_value[1], loop_value[2], loop_value[3], loop_value[4],
             loop_value[5], loglik, expn, ntarget);
      }
    } else {
      run_level(level + 1);
    }
    x = next_value(s, x);
    if (!(x <= s.scan_end && s.scan_end > s.scan_start)) return;
  }
}

// Copy of the catalogue columns from which the selected rows are gathered.
float t0[nevmax + 1], xmag0[nevmax + 1], ylat0[nevmax + 1], xlon0[nevmax + 1];
int ilogic1[nevmax + 1], ilogic2[nevmax + 1];

}  // namespace

int main() {
  ilog = 27;
  open_unknown(ilog, "logLv.txt");
  open_old(4, "input_LOGLIK_ERR.txt");

  int year0 = 0;
  const int ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  const std::string catfile = ask_text(" ENTER CATALOG FILE NAME", 100, 200, "catfile");
  const float mag0 = answer_real("(a12 f10.1)", "mag0", "mag0");
  const float depthmax = answer_real("(a12 f10.1)", "depthmax", "depthmax");

  const float tlearn = ask_date(4, "enter the starting time of learning period", "tlearn",
                                itimeunit, year0, true, false);
  const float tstart = ask_date(4, "enter the starting time for loglik calculation", "tstart",
                                itimeunit, year0, false, false);
  const float tend = ask_date(4, "enter the ending time for loglik calculation", "tend", itimeunit,
                              year0, false, false);
  tlength = tend - tstart;

  spacetime = ispacetime == 1;
  npar = spacetime ? 8 : 5;
  static const char* const labels[9] = {"",       "mu ", "k ", "p ",    "c ",
                                        "alpha ", "d ",  "q ", "gamma "};
  static const char* const names[9] = {"", "mu", "k", "p", "c", "alpha", "d", "q", "gamma"};
  for (int l = 1; l <= npar; ++l) {
    scan_line& s = scan[l];
    read_free(4, names[l], s.scan_start, s.scan_end, s.scan_step, s.scan_flag);
    wfmt(ilog, "(a12 g15.4 g15.4 g15.4 i2)", labels[l], s.scan_start, s.scan_end, s.scan_step,
         s.scan_flag);
    check_scan(s, names[l]);
  }

  int ncells = 0;
  float sum_mu = 0, step = 0;
  if (spacetime) {
    const std::string gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    step = answer_real("(a12 g15.4)", "STEP ", "step");
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    for (int c = 1; c <= ncells; ++c) sum_mu += grid.valcell[c];
    wfmt(ilog, "(a12 g15.4)", "sum_mu ", sum_mu);
  }

  int ntot = 0;
  step_w_variant w;
  w.screen = false;
  w.total_limit = 12000;
  w.message = false;
  step_w(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, tend, w, nlearn, ntarget, ntot);

  if (spacetime) {
    // Keep the events near the grid: the selected learning events, then the
    // selected target events, each group in catalogue order.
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
    nlearn = nsel1;
    ntarget = nsel2;
    ntot = nlearn + ntarget;
    wfree(ilog, "events LEARNING selected", nlearn);
    wfree(ilog, "events TARGET selected", ntarget);
  }

  step_t_variant tv;
  tv.one_pass = true;
  step_t(nlearn, ntot, tstart, tend, mag0, ispacetime, tv);
  if (spacetime) step_g2(1, nlearn, ntot, ncells, backev_formula::B, sum_mu);

  open_unknown(16, "LOGLIK_ERR.txt");
  run_level(1);
  close_unit(16);
  stop_run();
}
