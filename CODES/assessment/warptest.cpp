// warptest: residual analysis of given ETAS parameters.  The time of every
// target event is transformed into the expected number of events since
// tstart; the increments of the transformed times are tested with the runs
// test about their mean and the Kolmogorov-Smirnov test against the unit
// exponential law, and the expected number of target events is set beside
// the observed one.
#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "library.h"
#include "prob.h"
#include "residuals.h"
#include "stats.h"
#include "worktables.h"

namespace {
float tau[nevmax + 1];  // transformed time of each target event
float yy[nevmax + 1];   // transformed inter-event time
float esp[nevmax + 1];  // work array of the expected number
}  // namespace

int main() {
  ilog = 27;
  open_unknown(ilog, "logR.txt");
  open_old(4, "input_RES.txt");

  int year0 = 0;
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  const int ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const std::string catfile = ask_text(" ENTER CATALOG FILE NAME", 100, 200, "catfile");

  const float tlearn =
      ask_date(4, " Enter the memory starting time", "tlearn", itimeunit, year0, true, true);
  const float tstart =
      ask_date(4, "Enter the residuals starting time", "tstart", itimeunit, year0, false, true);
  const float tend =
      ask_date(4, " Enter the residuals final time", "tend", itimeunit, year0, false, true);

  const float mag0 = answer_real("(a12 f10.1)", "mag0", "mag0");
  const float depthmax = answer_real("(a12 f10.1)", "depthmax", "depthmax");
  const float tlength = tend - tstart;

  auto param = [](const char* label, const char* what) {
    return answer_real("(a12 g15.4)", label, what);
  };
  const float mu = param("mu ", "mu");
  const float k = param("k ", "k");
  const float p = fix_p(param("p ", "p"));
  const float c = param("c ", "c");
  const float alpha = param("alpha ", "alpha");

  // Any switch value but 1 runs the time-only model throughout.
  const bool spacetime = ispacetime == 1;
  float d = 0, q = 0, gamma = 0;
  int ncells = 0;
  if (spacetime) {
    d = param("d ", "d");
    q = fix_q(param("q ", "q"));
    gamma = param("gamma ", "gamma");
    const float step = param("STEP ", "step");
    const std::string gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
  }
  close_unit(4);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, tend, step_w_variant{}, nlearn,
         ntarget, ntot);
  step_t(nlearn, ntot, tstart, tend, mag0, spacetime ? 1 : 0, step_t_variant{});

  const float xpar[6] = {0, mu, k, p, c, alpha};
  wfree(screen, "COMPUTE_RESIDUALS");
  compute_residuals(nlearn, ntarget, xpar, tstart, tau);

  if (!spacetime) {
    prob_etas_tm(nlearn, ntarget, mu, k, p, c, alpha, mag0, rho);
  } else {
    step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);
    prob_etas_tms(nlearn, ntarget, mu, k, p, c, alpha, d, q, gamma, mag0, rho);
  }

  // Increments of the transformed times; the compensator at tstart is 0.
  for (int j = nlearn + 1; j <= ntot; ++j) yy[j] = tau[j] - (j > nlearn + 1 ? tau[j - 1] : 0.0f);

  open_unknown(8, "warptest.txt");
  for (int i = nlearn + 1; i <= ntot; ++i)
    wfmt(8, "(2f20.3,'   ',5i8,f8.2,f4.1,4x,f8.2)", tau[i], cat.t[i], wdates.year1[i],
         wdates.month1[i], wdates.day1[i], wdates.hour1[i], wdates.min1[i], wdates.sec1[i],
         cat.xmag[i], 1.0f - rho[i]);
  close_unit(8);

  const float expn = compute_expectedn(nlearn, ntarget, xpar, tlength, esp);

  // The runs test reads the increments in time order; ksone then sorts them.
  float prob_runs = 0, prob_ks = 0, dks = 0, dummy = 0;
  open_unknown(9, "test_warptest.txt");
  wfree(9, "expected number of events", expn);
  wfree(9, "observed number of events", ntarget);
  runs(yy + nlearn, ntarget, prob_runs, dummy);
  wfree(9, "RUNS TEST", prob_runs);
  ksone(yy + nlearn, ntarget, cdfexp, dks, prob_ks);
  wfree(9, "KS1-TEST", prob_ks);
  close_unit(9);

  double sum_back = 0;
  float sum_trig = 0;
  for (int i = nlearn + 1; i <= ntot; ++i) {
    sum_back += 1.0f - rho[i];
    sum_trig += rho[i];
  }
  open_unknown(11, "test_warptest_tmp.txt");
  wfree(11, expn);
  wfree(11, ntarget);
  wfree(11, prob_runs);
  wfree(11, prob_ks);
  wfree(11, tlength * mu);
  wfree(11, sum_back);
  wfree(11, expn - tlength * mu);
  wfree(11, sum_trig);
  close_unit(11);

  stop_run();
}
