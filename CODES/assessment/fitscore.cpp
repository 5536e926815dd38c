// fitscore: log-likelihood and expected number of target events of one
// given set of ETAS parameters, time-only or space-time.
#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "library.h"
#include "worktables.h"

int main() {
  ilog = 27;
  open_unknown(ilog, "logL.txt");
  open_old(4, "input_LOGLIK.txt");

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
  const float tlength = tend - tstart;

  float xpar[9] = {};
  auto param = [](const char* label, const char* what) {
    return answer_real("(a12 g15.4)", label, what);
  };
  xpar[1] = param("mu ", "mu");
  xpar[2] = param("k ", "k");
  xpar[3] = fix_p(param("p ", "p"));
  xpar[4] = param("c ", "c");
  xpar[5] = param("alpha ", "alpha");

  int ncells = 0;
  float sum_mu = 0;
  if (ispacetime == 1) {
    xpar[6] = param("d ", "d");
    xpar[7] = fix_q(param("q ", "q"));
    xpar[8] = param("gamma ", "gamma");
    const std::string gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    const float step = param("STEP ", "step");
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    wfree(ilog, "ncells", ncells);
    for (int c = 1; c <= ncells; ++c) sum_mu += grid.valcell[c];
    wfmt(ilog, "(a12 g15.4)", "sum_mu ", sum_mu);
  }

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, tend, step_w_variant{},
         nlearn, ntarget, ntot);
  step_t(nlearn, ntot, tstart, tend, mag0, ispacetime, step_t_variant{});

  int nin_grid = 0;
  if (ispacetime == 1) {
    wfree(screen, "identification cells");
    nin_grid = step_g2(nlearn + 1, nlearn, ntot, ncells, backev_formula::B, sum_mu);
  }

  wfree(screen, "log-likelihood computation");
  float expn = 0, loglik = 0;
  if (ispacetime == 1)
    fitscore_tms(0, nlearn, ntarget, xpar, tlength, expn, loglik);
  else
    fitscore_tm(0, nlearn, ntarget, xpar, tlength, expn, loglik);

  open_unknown(15, "LOGLIK.txt");
  wfmt(15, "(a,f10.1)", "expected number of events", expn);
  wfree(15, "observed number of events", ntarget);
  if (ispacetime == 1) wfree(15, "observed number of events inside the grid", nin_grid);
  wfmt(15, "(a,f10.1)", "LOGLIK", loglik);
  close_unit(15);

  open_unknown(15, "LOGLIK_tmp.txt");
  wfmt(15, "(f10.1)", expn);
  wfree(15, ntarget);
  wfmt(15, "(f10.1)", loglik);
  close_unit(15);

  stop_run();
}
