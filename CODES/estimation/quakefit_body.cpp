#include "quakefit_body.h"

#include <string>
#include <vector>

#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "library.h"
#include "simann.h"
#include "worktables.h"

namespace {
// Result tables of the search, nrunmax rows.
float xopt[8 * nrunmax + 1];
float flik[nrunmax + 1];
float nexp[nrunmax + 1];
float tcur[nrunmax + 1];
float mu_xyoptv[static_cast<long>(ncellmax) * nrunmax + 1];
}  // namespace

void quakefit_run(bool multi) {
  const bool rank0 = iproc == 0;
  ilog = 27;
  // Every process reads the same answers and would write the same log
  // lines; rank 0 alone writes "logE.txt" so that the processes do not
  // overwrite one another's lines.
  open_unknown(ilog, rank0 ? "logE.txt" : "/dev/null");
  open_old(4, "input_QF.txt");

  int year0 = 0;
  const int Nrun = ask_int("Nrun", "Nrun");
  if (Nrun < 1 || Nrun > nrunmax)
    fatal("input_QF.txt: Nrun is " + std::to_string(Nrun) + "; it must be 1 to 100");
  logic.ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const bool st = logic.ispacetime == 1;
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  wfree(ilog, " ENTER CATALOG FILE NAME");
  const std::string catfile = read_text(4, 200, 200, "catfile");
  wfmt(ilog, "(a200)", catfile);

  const float mag0 = answer_real("(a12 f10.1)", "mag0 ", "mag0");
  answer_real("(a12 f10.1)", "magmax ", "magmax");  // echoed only: the fit does not use it
  const float depthmax = answer_real("(a12 f10.1)", "depthmax ", "depthmax");

  const float tlearn = ask_date(4, "enter the starting time of learning period", "tlearn",
                                itimeunit, year0, true, true);
  const float tstart = ask_date(4, "enter the starting time for parameters estimation",
                                "tstart", itimeunit, year0, false, true);
  const float tend = ask_date(4, "enter the ending time for parameters estimation", "tend",
                              itimeunit, year0, false, true);
  const float tlength = tend - tstart;

  auto bound = [&](int i, const char* label, const char* what) {
    read_free(4, what, bounds.parmin[i], bounds.parmax[i]);
    if (i == 7) fix_q_bounds(bounds.parmin[i], bounds.parmax[i]);
    wfmt(ilog, "(a12 g15.4 g15.4)", label, bounds.parmin[i], bounds.parmax[i]);
  };
  bound(1, "mu ", "the bounds of mu");
  bound(2, "k ", "the bounds of k");
  bound(3, "p ", "the bounds of p");
  bound(4, "c ", "the bounds of c");
  bound(5, "alpha ", "the bounds of alpha");

  int ncells = 0;
  if (st) {
    bound(6, "d ", "the bounds of d");
    bound(7, "q ", "the bounds of q");
    bound(8, "xgamma ", "the bounds of gamma");
    bounds.step = answer_real("(a12 f10.2)", "STEP ", "step");
    bandwidth.np = answer_int("np", "np");
    logic.iback = ask_int("background estimation? (yes=1,no=0)", "iback");
    const std::string gridfile = answer_text("BACKGROUND GRID FILE ", 200, "gridfile");
    if (rank0) wfree(screen, "read background grid");
    if (logic.iback == 0)
      read_grid(gridfile, bounds.step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin,
                grid2.xcmax, grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    else
      read_grid2(gridfile, bounds.step, grid.ycell, grid.xcell, grid2.xcmin, grid2.xcmax,
                 grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
  }

  const float TMP = answer_real_free("TMP", "TMP");
  const int npar = answer_int("npar", "npar");
  const int D = st ? 8 : 5;
  if (npar != D)
    fatal("input_QF.txt: npar is " + std::to_string(npar) + "; the " +
          (st ? "space-time" : "time-only") + " model has " + std::to_string(D) + " parameters");
  const float tol = answer_real_free("tol", "tol");
  const int nm = answer_int("nm", "nm");
  close_unit(4);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w_variant w;
  w.screen = rank0;
  step_w(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, tend, w, nlearn, ntarget,
         ntot);
  if (rank0) wfree(screen, "compute time and space distances");
  step_t_variant tv;
  tv.keep_rpair = true;
  step_t(nlearn, ntot, tstart, tend, mag0, logic.ispacetime, tv);

  if (st) {
    if (rank0) wfree(screen, "compute grid/events distances");
    if (static_cast<long>(ncells) * ntot > npairmax)
      fatal("the cell-event distance table holds 72005999 elements; " + std::to_string(ncells) +
            " cells times " + std::to_string(ntot) + " events do not fit");
    std::vector<dist_point> ev(ntot + 1);
    for (int i = 1; i <= ntot; ++i) ev[i] = dist_prepare(cat.ylat[i], cat.xlon[i]);
    for (long c = 1; c <= ncells; ++c) {
      const dist_point cell = dist_prepare(grid.ycell[c], grid.xcell[c]);
      float* row = dcell + (c - 1) * ntot;
      for (int i = 1; i <= ntot; ++i) row[i] = dist_pre(cell, ev[i]);
    }
    identify_cell(1, ntot, ncells, cat.xlon, cat.ylat, igr);
    int outside = 0;
    for (int i = nlearn + 1; i <= ntot; ++i)
      if (igr[i] == 0) ++outside;
    const int nin_grid = ntarget - outside;
    wfree(ilog, "observed number of events inside the grid", nin_grid);
    if (rank0) wfree(screen, "observed number of events inside the grid", nin_grid);
    if (bandwidth.np > ntot - 1)
      fatal("np is " + std::to_string(bandwidth.np) + " but only " + std::to_string(ntot - 1) +
            " other events exist: a bandwidth holding np neighbours cannot be found");
    compute_dp(bandwidth.np, nlearn, ntarget, 1.0f, bandwidth.dp);
  }
  close_unit(ilog);

  open_unknown(21, multi ? numbered_name("PAR_ETAS", iproc + 1) : std::string("PAR_ETAS.txt"));
  if (st)
    vfsa_tms(Nrun, TMP, tol, nm, nlearn, ntarget, ncells, tlength, xopt, flik, mu_xyoptv, nexp,
             tcur);
  else
    vfsa_tm(Nrun, TMP, tol, nm, nlearn, ntarget, tlength, xopt, flik, nexp, tcur);
  close_unit(21);

  if (st && logic.iback == 1) {
    // Background share of every cell in every run: the run's map divided
    // by its best mu.
    std::vector<float> v(static_cast<size_t>(ncellmax) * Nrun + 1);
    for (int r = 1; r <= Nrun; ++r) {
      const float mu = xopt[r];
      for (long c = 1; c <= ncells; ++c)
        v[(r - 1) * static_cast<size_t>(ncellmax) + c] = mu_xyoptv[(c - 1) * nrunmax + r] / mu;
    }
    write_grid(multi ? numbered_name("u_xy", iproc + 1) : std::string("u_xy.txt"), grid.ycell,
               grid.xcell, v.data(), ncells, Nrun);
  }
  stop_run();
}
