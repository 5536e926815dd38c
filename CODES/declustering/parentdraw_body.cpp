#include "parentdraw_body.h"

#include <string>
#include <vector>

#include "fio.h"
#include "frame.h"
#include "library.h"
#include "prob.h"
#include "worktables.h"

namespace {
// Runs held by the per-run tables.
constexpr int nrunmax_draw = 1000;

// Father probabilities of every pair, filled once.
float probft[npairmax + 1];
float backrate[nevmax + 1];
int index_run[nevmax + 1];  // fathers drawn in the current run
// probf(i, r) and indx(i, r) at [r][i]: per run, the probability of the
// link drawn and the father drawn for row i.
float probf[nrunmax_draw + 1][nevmax + 1];
int indx[nrunmax_draw + 1][nevmax + 1];

}  // namespace

void parentdraw_run(bool multi) {
  const bool rank0 = !multi || iproc == 0;
  ilog = 27;
  // Every process reads the same answers and would write the same log
  // lines; rank 0 alone writes "logI.txt" so that the processes do not
  // overwrite one another's lines.
  open_unknown(ilog, rank0 ? "logI.txt" : "/dev/null");
  open_old(4, "input_I.txt");
  if (multi && iproc + 1 > 99999)
    fatal("rank " + std::to_string(iproc) +
          ": the result files of a process are numbered up to 99999");

  const std::string catfile = ask_text("input catalog file name", 100, 200, "catfile");
  int year0 = 0;
  const int ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  if (ispacetime != 0 && ispacetime != 1)
    fatal("input_I.txt: ispacetime is " + std::to_string(ispacetime) +
          "; it must be 1 (space-time model) or 0 (time-only model)");
  const bool st = ispacetime == 1;
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");

  const float mag0 = answer_real("(a12 f10.1)", "mag0", "mag0");
  const float depthmax = answer_real("(a12 f10.1)", "depthmax", "depthmax");

  const float tlearn =
      ask_date(4, "enter the starting time learning", "tlearn", itimeunit, year0, true, true);
  const float tstart = ask_date(4, "enter the starting  time computation", "tstart", itimeunit,
                                year0, false, true);
  const float tend =
      ask_date(4, "enter the ending time computation", "tend", itimeunit, year0, false, true);

  float mu = 0, k = 0, p = 0, c = 0, alpha = 0;
  answer_time_params(mu, k, p, c, alpha);
  float d = 0, q = 0, gamma = 0, step = 0;
  std::string gridfile;
  if (st) {
    answer_space_params(d, q, gamma);
    gridfile = answer_text("BACKGROUND INPUT SPATIAL GRID FILE", 200, "gridfile");
    step = answer_real("(a12 g15.4)", "STEP", "step");
  }
  const int Nrun = answer_int("Nrun", "Nrun");
  if (Nrun > nrunmax_draw)
    fatal("input_I.txt: Nrun is " + std::to_string(Nrun) +
          "; the runs are held for at most 1000 runs");
  close_unit(4);

  int ncells = 0;
  if (st)
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, tend,
         step_w_variant{.screen = rank0, .learn_limit = true}, nlearn, ntarget, ntot);
  // The distances themselves are not needed beyond their squares.
  step_t(nlearn, ntot, tstart, tend, mag0, ispacetime, step_t_variant{.helpers = false});

  if (st) {
    step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);
    for (int n = 1; n <= nevmax; ++n) backrate[n] = mu * backev[n];
    comp_prob_father_etas_tms(nlearn, ntarget, mu, k, p, c, alpha, d, q, gamma, mag0, backrate,
                              igr, probft);
  } else {
    comp_prob_father_etas_tm(nlearn, ntarget, mu, k, p, c, alpha, mag0, probft);
  }

  for (int r = 1; r <= Nrun; ++r) {
    if (multi)
      wfree(screen, "process ", iproc, " run ", r, " of ", Nrun);
    else
      wfree(screen, "run ", r, " of ", Nrun);
    if (st)
      parentdraw_tms(nlearn, ntarget, mu, k, p, c, alpha, d, q, gamma, mag0, probft, index_run,
                     rho);
    else
      parentdraw_tm(nlearn, ntarget, mu, k, p, c, alpha, mag0, probft, index_run, rho);
    // rho is the same in every run: a row without a defined value (zero
    // total intensity) would be written as NaN.
    for (int i = nlearn + 1; i <= ntot; ++i) {
      const int f = index_run[i];
      probf[r][i] = f > 0 ? probft[pair_index(i, f)] : 0.0f;
      indx[r][i] = f;
    }
  }

  const std::string pname = multi ? numbered_name("PROB_ID_FATHER", iproc + 1) : "PROB_ID_FATHER.txt";
  const std::string iname =
      multi ? numbered_name("INDEX_ID_FATHER", iproc + 1) : "INDEX_ID_FATHER.txt";
  open_unknown(8, pname);
  open_unknown(9, iname);
  std::vector<fitem> prec, irec;
  for (int i = 1; i <= ntot; ++i) {
    prec = {wdates.year1[i], wdates.month1[i], wdates.day1[i], wdates.hour1[i], wdates.min1[i],
            wdates.sec1[i], cat.ylat[i], cat.xlon[i], wdates.dep[i], cat.xmag[i]};
    irec = prec;
    prec.push_back(rho[i]);
    for (int r = 1; r <= Nrun; ++r) {
      prec.push_back(probf[r][i]);
      irec.push_back(indx[r][i]);
    }
    write_items_fmt(8, "(i5,4i4,f7.2,2f13.3,2f10.1,10000f15.3)", prec);
    write_items_fmt(9, "(i5,4i4,f7.2,2f13.3,2f10.1,10000i6)", irec);
  }

  stop_run();
}
