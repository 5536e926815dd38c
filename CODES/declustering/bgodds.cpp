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

}  // namespace

int main() {
  ilog = 27;
  open_unknown(ilog, "logT.txt");
  open_old(4, "input_T.txt");

  const std::string catfile = ask_text("input catalog file name", 100, 200, "catfile");
  int year0 = 0;
  const int ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const bool st = ispacetime == 1;
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");

  auto param = [](const char* label, const char* what) {
    return answer_real("(a12 g15.4)", label, what);
  };
  const float mag0 = param("mag0", "mag0");
  const float depthmax = param("depthmax", "depthmax");

  const float tlearn =
      ask_date(4, "enter the starting time learning", "tlearn", itimeunit, year0, true, true);
  const float tstart = ask_date(4, "enter the starting  time computation", "tstart", itimeunit,
                                year0, false, true);
  const float tend =
      ask_date(4, "enter the ending time computation", "tend", itimeunit, year0, false, true);
  const float tlength = tend - tstart;

  float mu = 0, k = 0, p = 0, c = 0, alpha = 0;
  answer_time_params(mu, k, p, c, alpha);
  float xpar[6] = {0, mu, k, p, c, alpha};
  float d = 0, q = 0, gamma = 0, step = 0;
  std::string gridfile;
  if (st) {
    answer_space_params(d, q, gamma);
    gridfile = ask_text(" ENTER THE INPUT BACKGROUND FILE NAME", 200, 200, "gridfile");
    step = param("STEP", "step");
  }
  close_unit(4);

  wfree(screen, "read background grid");
  int ncells = 0;
  if (st)
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, tend,
         step_w_variant{.learn_limit = true}, nlearn, ntarget, ntot);
  step_t(nlearn, ntot, tstart, tend, mag0, ispacetime, step_t_variant{});

  if (st) {
    wfree(screen, "identification cells");
    step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);
  }

  const float expn = compute_expectedn(nlearn, ntarget, xpar, tlength, esp);
  const float n_background = mu * tlength;
  const float n_triggered = expn - n_background;
  wfree(ilog, expn, n_background, n_triggered);

  wfree(screen, "computation probabilities");
  if (st)
    prob_etas_tms(nlearn, ntarget, mu, k, p, c, alpha, d, q, gamma, mag0, rho);
  else
    prob_etas_tm(nlearn, ntarget, mu, k, p, c, alpha, mag0, rho);

  open_unknown(8, "PROB_BACK.txt");
  for (int i = nlearn + 1; i <= ntot; ++i) {
    int yr = 0, mo = 0, dy = 0, hr = 0, mi = 0;
    float se = 0;
    convers_time_date(itimeunit, year0, cat.t[i], yr, mo, dy, hr, mi, se);
    wfmt(8, "(i6,i5,4i4,f7.2,2f12.3,f4.1,f8.2,2f10.2)", i, yr, mo, dy, hr, mi, se, cat.ylat[i],
         cat.xlon[i], cat.xmag[i], 1.0f - rho[i], n_background, n_triggered);
  }
  close_unit(8);

  stop_run();
}
