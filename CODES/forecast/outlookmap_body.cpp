// Forecast of the expected number of events per cell in a window: the
// background and the direct aftershocks of the learning events, plus, per
// stochastic continuation of the catalogue, the direct aftershocks of the
// simulated events; scaled from mag0 to the forecast magnitude.
#include "outlookmap_body.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "fio.h"
#include "frame.h"
#include "library.h"
#include "rnd.h"
#include "simulation.h"

namespace {

constexpr int nsimmax = 1000;  // continuations: columns of fmed

float rdist_func[rdist_func_size];
float pr[ncellmax + 1], ralias[ncellmax + 1];
int a[ncellmax + 1];
int father[nevmax + 1];
float tp[nevmax + 1], ylatp[nevmax + 1], xlonp[nevmax + 1], magp[nevmax + 1], depp[nevmax + 1];
int nmg[nevmax + 1];
float t1[nevmax + 1], t2[nevmax + 1], ftime1[nevmax + 1], ftime2[nevmax + 1];
float rate_for[ncellmax + 1], rate_for2[ncellmax + 1];
// fmed(j, isim) at (isim - 1) * ncellmax + j.
float fmed[static_cast<long>(ncellmax) * nsimmax + 1];

inline float& fmed_at(int j, int isim) {
  return fmed[static_cast<long>(isim - 1) * ncellmax + j];
}

// Magnitude bin (kernel-table column) of a magnitude.
int magbin(bool multi, float xmag, float mag0) {
  const double diff = xmag - mag0;
  return static_cast<int>(multi ? std::lround(diff / 0.1) : std::lround(diff * 10.0)) + 1;
}

}  // namespace

void outlookmap_run(bool multi) {
  const bool rank0 = !multi || iproc == 0;
  ilog = 27;
  open_unknown(ilog, rank0 ? "logF.txt" : "/dev/null");
  par.pi = 3.1415927f;
  if (!multi) open_unknown(28, "simN.txt");
  open_old(4, "input_FORE.txt");

  int year0 = 0;
  logic.ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  const int nsim = ask_int("number of catalogs", "nsim");
  if (nsim > nsimmax)
    fatal("input_FORE.txt: number of catalogs " + std::to_string(nsim) + " above " +
          std::to_string(nsimmax) + ", the most the forecast keeps");
  const int learn_flag = ask_int("Learning catalog?(yes=0,no=1)", "learn_flag");
  // Any value but 0 means no learning catalogue.
  const bool learn = learn_flag == 0;

  std::string catfile;
  float tlearn = 0;
  if (learn) {
    catfile = ask_text("catalog file", 100, 200, "catfile");
    tlearn = ask_date(4, "enter the starting time of the learning catalog", "tlearn", itimeunit,
                      year0, true, false);
  }
  const float tstart = ask_date(4, "enter the starting time of forecasting", "tstart", itimeunit,
                                year0, !learn, false);
  const float tend = ask_date(4, "enter the ending time of forecasting", "tend", itimeunit, year0,
                              false, false);

  auto real_f = [](const char* label, const char* what) {
    return answer_real("(a12 f10.1)", label, what);
  };
  auto real_g = [](const char* label, const char* what) {
    return answer_real("(a12 g15.4)", label, what);
  };
  par.mag0 = real_f("mag0", "mag0");
  par.magmax = real_f("magmax", "magmax");
  const float mag0_for = real_f("mag0 FOR", "mag0_for");
  float depthmax = 0;
  if (learn) depthmax = real_f("depthmax", "depthmax");
  par.bvalue = real_g("bvalue", "bvalue");
  answer_time_params(par.mu, par.k, par.p, par.c, par.alpha);
  float step = 0;
  if (logic.ispacetime == 1) {
    answer_space_params(par.d, par.q, par.gamma);
    step = real_g("STEP", "step");
  }

  int ncells = 0, isub = 0, nsub = 1;
  if (logic.ispacetime == 1) {
    const std::string gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    if (rank0) wfree(screen, "read background grid");
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    float sum_mu = 0;
    for (int i = 1; i <= ncells; ++i) sum_mu += grid.valcell[i];
    // The cell values are weights of mu: without a positive total every
    // cell's rate would be undefined.
    if (!(sum_mu > 0.0f))
      fatal("grid file '" + trim_name(gridfile) + "': " + std::to_string(ncells) +
            " cells whose values do not sum to a positive number");
    for (int i = 1; i <= ncellmax; ++i) grid.valcell[i] = (grid.valcell[i] * par.mu) / sum_mu;

    isub = ask_int("do you want subcells?", "isub");
    if (isub == 1) {
      float subsize = 0;
      read_free(4, "subsize", subsize);
      wfree(ilog, subsize);
      int nsubtot = 0;
      assign_subcells(grid.ycell, grid.xcell, ncells, step, subsize, nsubtot, gridsb.ysub,
                      gridsb.xsub, gridsb.areasub);
      const long side = std::lround(step / subsize);
      // Sub-cell l of cell j is read at (j - 1) * nsub + l: the cells must
      // hold nsub sub-cells each.
      if (side * side * ncells != static_cast<long>(nsubtot) - 1)
        fatal("sub-cells: " + std::to_string(nsubtot - 1) + " sub-cells of size " +
              num(subsize) + " in " + std::to_string(ncells) +
              " cells of side " + num(step) + ", not " +
              std::to_string(side * side) + " per cell; choose a size that divides the cell side");
      nsub = static_cast<int>(side * side);
    } else {
      nsub = 1;
      for (int j = 1; j <= ncells; ++j) {
        gridsb.xsub[j] = grid.xcell[j];
        gridsb.ysub[j] = grid.ycell[j];
        gridsb.areasub[j] = grid.areacell[j];
      }
    }
    assign_spacefunc(par.d, par.q, par.gamma, 1000.0f, par.mag0, par.magmax, 0.1f, rdist_func);
    sum_mu = 0;
    for (int i = 1; i <= ncells; ++i) sum_mu += grid.valcell[i];
    wfmt(ilog, "(a12 g15.4)", "sum_mu", sum_mu);
    for (int i = 1; i <= ncellmax; ++i) pr[i] = grid.valcell[i] / sum_mu;
    alias(pr, ncells, ralias, a);
  } else {
    for (int i = 1; i <= ncellmax; ++i) grid.valcell[i] = par.mu;
  }

  int nlearn = 0;
  const float p1 = 1.0f - par.p;
  const float pm1 = par.p - 1.0f;
  if (learn) {
    read_cat(catfile, itimeunit, year0, par.mag0, depthmax, tlearn, tstart, nlearn, tp, ylatp,
             xlonp, magp, depp);
    wfree(ilog, "ntot LEARNING PHASE", nlearn);
    if (nlearn > 11999) {
      wfree(ilog, "too many events");
      stop_run();
    }
    for (int i = 1; i <= nlearn; ++i) {
      cat.t[i] = tp[i];
      cat.xmag[i] = magp[i];
      cat.ylat[i] = ylatp[i];
      cat.xlon[i] = xlonp[i];
    }
    for (int i = 1; i <= nlearn; ++i) {
      nmg[i] = magbin(multi, cat.xmag[i], par.mag0);
      t1[i] = powf(tstart - cat.t[i] + par.c, p1);
      t2[i] = powf(tend - cat.t[i] + par.c, p1);
      ftime1[i] = (t1[i] - t2[i]) / pm1;
      ftime1[i] = expf((cat.xmag[i] - par.mag0) * par.alpha) * ftime1[i] * par.k;
    }
  }

  const float tlength = tend - tstart;
  if (logic.ispacetime == 1) {
    rate_etas_tms(0, nlearn, isub, 0, tlength, ftime1, nmg, ncells, nsub, rdist_func, 30.0f,
                  rate_for);
  } else {
    ncells = 1;
    float s = 0;
    for (int i = 1; i <= nlearn; ++i) s += ftime1[i];
    rate_for[1] = s + par.mu * tlength;
  }
  float sumrate = 0;
  for (int j = 1; j <= ncells; ++j) sumrate += rate_for[j];
  wfree(ilog, "sumrate, learning+background", sumrate);
  wfree(ilog, "simulations", nsim);

  if (nsim != 0) {
    if (multi) {
      const int n = iproc + 1;
      open_unknown(7, numbered_name("logF_", n));
      open_unknown(28, numbered_name("simN_", n));
    }
    const float cp1 = powf(par.c, p1);
    for (int isim = 1; isim <= nsim; ++isim) {
      if (multi)
        wfree(screen, "simulation", isim, "of", nsim, "for process", iproc);
      else
        wfree(screen, "simulation", isim, "of", nsim);
      for (int j = 1; j <= ncells; ++j) fmed_at(j, isim) = rate_for[j];
      int nev = 0;
      for (int i = nlearn + 1; i <= nevmax; ++i) {
        ftime2[i] = 0.0f;
        t2[i] = 0.0f;
        nmg[i] = 0;
      }
      simulation(nlearn, ncells, tstart, tend, nev, ralias, a, pr, father);
      int nbig = 0;
      for (int i = nlearn + 1; i <= nev; ++i)
        if (cat.xmag[i] >= mag0_for) ++nbig;
      wfree(28, isim, nlearn, nev - nlearn, nbig);
      if (nev == nlearn) continue;
      for (int i = nlearn + 1; i <= nev; ++i) {
        nmg[i] = magbin(multi, cat.xmag[i], par.mag0);
        t2[i] = powf(tend - cat.t[i] + par.c, p1);
        ftime2[i] = (cp1 - t2[i]) / pm1;
        ftime2[i] = expf((cat.xmag[i] - par.mag0) * par.alpha) * ftime2[i] * par.k;
      }
      if (logic.ispacetime == 1) {
        for (int j = 1; j <= ncellmax; ++j) rate_for2[j] = 0.0f;
        rate_etas_tms(nlearn, nev - nlearn, isub, 1, tlength, ftime2, nmg, ncells, nsub,
                      rdist_func, 30.0f, rate_for2);
      } else {
        float s = 0;
        for (int i = nlearn + 1; i <= nev; ++i) s += ftime2[i];
        rate_for2[1] = s;
      }
      for (int j = 1; j <= ncells; ++j) fmed_at(j, isim) = rate_for2[j] + fmed_at(j, isim);
    }
  }
  close_unit(ilog);

  const float diff = mag0_for - par.mag0;
  const float fact =
      multi ? static_cast<float>(std::exp(-static_cast<double>(diff) *
                                          (static_cast<double>(par.bvalue) * 2.302585092994046)))
            : static_cast<float>(std::exp(-(static_cast<double>(diff) * par.bvalue) *
                                          2.302585092994046));
  for (int isim = 1; isim <= nsim; ++isim)
    for (int j = 1; j <= ncells; ++j) fmed_at(j, isim) = fmed_at(j, isim) * fact;
  write_grid(multi ? numbered_name("sim_rates", iproc + 1) : std::string("sim_rates.txt"),
             grid.ycell, grid.xcell, fmed, ncells, nsim);
  stop_run();
}
