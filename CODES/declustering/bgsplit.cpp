// bgsplit: background probability of every target event under given ETAS
// parameters, and declustered catalogues: one deterministic catalogue of
// the events whose background probability reaches a threshold, or Nrun
// random thinnings in which every event survives with its background
// probability.
#include <string>

#include "fio.h"
#include "frame.h"
#include "library.h"
#include "prob.h"
#include "rnd.h"
#include "worktables.h"

namespace {
// Output date of every target row, recomputed from its time.
int yr[nevmax + 1], mo[nevmax + 1], dy[nevmax + 1], hr[nevmax + 1], mi[nevmax + 1];
float se[nevmax + 1];

// The declustered files are numbered 1..Nrun in their names.
constexpr int nrun_names = 99999;
}  // namespace

int main() {
  ilog = 27;
  open_unknown(ilog, "logD.txt");
  open_old(4, "input_DECL.txt");

  const std::string catfile = ask_text("input catalog file name", 100, 200, "catfile");
  int year0 = 0;
  const int ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const bool st = ispacetime == 1;
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");

  const float mag0 = answer_real("(a12 f10.1)", "mag0", "mag0");
  const float depthmax = answer_real("(a12 f10.1)", "depthmax", "depthmax");

  const float tlearn =
      ask_date(4, "enter the starting time learning", "tlearn", itimeunit, year0, true, false);
  const float tstart = ask_date(4, "enter the starting  time declustering", "tstart", itimeunit,
                                year0, false, false);
  const float tend =
      ask_date(4, "enter the ending time declustering", "tend", itimeunit, year0, false, false);

  wfree(ilog, "PARAMETERS");
  float mu = 0, k = 0, p = 0, c = 0, alpha = 0;
  answer_time_params(mu, k, p, c, alpha);
  float d = 0, q = 0, gamma = 0, step = 0;
  std::string gridfile;
  if (st) {
    answer_space_params(d, q, gamma);
    gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    step = answer_real("(a12 g15.4)", "STEP", "step");
  }

  int Nrun = 0;
  float decl_threshold = 0;
  const int decl_method = ask_int("Declustering Method (0=DET,1=RND)", "decl_method");
  if (decl_method == 0) {
    decl_threshold = answer_real_free("deterministic declustering", "decl_threshold");
  } else {
    Nrun = answer_int("random declustering", "Nrun");
    if (Nrun > nrun_names)
      fatal("input_DECL.txt: Nrun is " + std::to_string(Nrun) +
            "; the declustered catalogues decl1.txt.. are numbered up to 99999");
  }
  close_unit(4);

  int ncells = 0;
  if (st) {
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    wfree(ilog, "ncells", ncells);
  }

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, tend, step_w_variant{},
         nlearn, ntarget, ntot);
  step_t(nlearn, ntot, tstart, tend, mag0, ispacetime, step_t_variant{.helpers = false});

  wfree(screen, "identification cells");
  if (st) step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);

  wfree(screen, "probabilities computation");
  if (st)
    prob_etas_tms(nlearn, ntarget, mu, k, p, c, alpha, d, q, gamma, mag0, rho);
  else
    prob_etas_tm(nlearn, ntarget, mu, k, p, c, alpha, mag0, rho);

  open_unknown(8, "PROB.txt");
  for (int i = nlearn + 1; i <= ntot; ++i) {
    convers_time_date(itimeunit, year0, cat.t[i], yr[i], mo[i], dy[i], hr[i], mi[i], se[i]);
    wfmt(8, "(i10,i5,4i4,f7.2,2f12.3,f10.1,f6.1,f8.2)", i, yr[i], mo[i], dy[i], hr[i], mi[i],
         se[i], cat.ylat[i], cat.xlon[i], wdates.dep[i], cat.xmag[i],
         1.0 - static_cast<double>(rho[i]));
  }
  close_unit(8);

  wfree(screen, "declustering");
  auto write_event = [](int i) {
    wfmt(7, "(i5,4i4,f7.2,2f12.3,f7.2,f6.1)", yr[i], mo[i], dy[i], hr[i], mi[i], se[i],
         cat.ylat[i], cat.xlon[i], wdates.dep[i], cat.xmag[i]);
  };
  if (decl_method == 0) {
    open_unknown(7, "decl.txt");
    for (int i = nlearn + 1; i <= ntot; ++i)
      if (1.0f - rho[i] >= decl_threshold) write_event(i);
    close_unit(7);
  } else {
    for (int r = 1; r <= Nrun; ++r) {
      open_unknown(7, numbered_name("decl", r));
      for (int i = nlearn + 1; i <= ntot; ++i) {
        const float u = ranf();
        if (u >= rho[i]) write_event(i);
      }
      close_unit(7);
    }
  }

  stop_run();
}
