// mapmedian: forecast of the expected number of events per cell from the
// learning events and from simulated continuations of the catalogue,
// condensed into the median-based and the mean-based maps, the map without
// the background and the background alone.
#include <cmath>
#include <string>

#include "fio.h"
#include "frame.h"
#include "library.h"
#include "mapmedian_median.h"
#include "rnd.h"
#include "shared.h"
#include "simulation.h"

namespace {

constexpr int nsimmax = 100;  // columns of the per-simulation rates

float rdist_func[static_cast<long>(nrdist) * nmagbin + 1];
float pr[ncellmax + 1];
float ralias[ncellmax + 1];
int alt[ncellmax + 1];
int father[nevmax + 1];
float tp[nevmax + 1], ylatp[nevmax + 1], xlonp[nevmax + 1], magp[nevmax + 1], depp[nevmax + 1];
int nmg[nevmax + 1];
float t1[nevmax + 1], t2[nevmax + 1], ftime1[nevmax + 1], ftime2[nevmax + 1];
float rate_for[ncellmax + 1];
float rate_back[ncellmax + 1];
float rate_for2[ncellmax + 1];
float rate_for3[ncellmax + 1];
float rate_median2[ncellmax + 1];
// fmed(j, s) at (s-1)*ncellmax + j; xout(j, m) likewise.
float fmed[static_cast<long>(ncellmax) * nsimmax + 1];
float xout[static_cast<long>(ncellmax) * 4 + 1];
float row[nsimmax + 1];

inline float& fmed_at(int j, int s) { return fmed[static_cast<long>(s - 1) * ncellmax + j]; }
inline float& xout_at(int j, int m) { return xout[static_cast<long>(m - 1) * ncellmax + j]; }

// Magnitude bin of an event: the column of the kernel table.
int magnitude_bin(float xmag, float mag0) {
  return static_cast<int>(std::lround(static_cast<double>(xmag - mag0) * 10.0)) + 1;
}

float sum_cells(const float* v, int ncells) {
  float s = 0.0f;
  for (int j = 1; j <= ncells; ++j) s += v[j];
  return s;
}

}  // namespace

int main() {
  ilog = 27;
  open_unknown(ilog, "log.txt");
  par.pi = 3.1415927f;
  const float rmax = 1000.0f;
  open_old(4, "input_RATIO.txt");

  int year0 = 0;
  const int ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const bool spacetime = ispacetime == 1;
  logic.ispacetime = ispacetime;
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  const int nsim = ask_int("number of catalogs", "nsim");
  if (nsim < 0 || nsim > nsimmax)
    fatal("input_RATIO.txt: number of catalogs " + std::to_string(nsim) + " outside 0.." +
          std::to_string(nsimmax) + " (the columns of the per-simulation rates)");
  const int learn_flag = ask_int("Learning catalog?(yes=0,no=1)", "learn_flag");
  // Any answer but 0 means no learning catalogue, and the forecast start
  // sets the reference year.
  const bool learn = learn_flag == 0;

  std::string catfile;
  float tlearn = 0;
  if (learn) {
    catfile = ask_text("catalog file", 100, 200, "catfile");
    tlearn = ask_date(4, "enter the starting time of the learning catalog", "tlearn", itimeunit,
                      year0, true, false);
    wfree(ilog, "tstart", tlearn);
  }
  const float tstart = ask_date(4, "enter the starting time of forecasting", "tstart", itimeunit,
                                year0, !learn, false);
  wfree(ilog, "tstart_for", tstart);
  const float tend =
      ask_date(4, "enter the ending time of forecasting", "tend", itimeunit, year0, false, false);
  wfree(ilog, "tend_for", tend);

  float mag0_for = 0, depthmax = 0;
  wfree(ilog, "minimumm magnitude");
  read_free(4, "mag0", par.mag0);
  wfree(ilog, par.mag0);
  wfree(ilog, "enter maximum magnitude of output catalog (one decimal digit)");
  read_free(4, "magmax", par.magmax);
  wfree(ilog, "maximum  magnitude", par.magmax);
  wfree(ilog, "threshold magnitude forecast");
  read_free(4, "mag0_for", mag0_for);
  wfree(ilog, mag0_for);
  wfree(ilog, "maximum depth");
  read_free(4, "depthmax", depthmax);
  wfree(ilog, depthmax);

  auto param = [](const char* label, float& v) { v = answer_real_free(label, label); };
  param("bvalue", par.bvalue);
  param("mu", par.mu);
  param("k", par.k);
  param("p", par.p);
  param("c", par.c);
  param("alpha", par.alpha);
  float step = 0;
  if (spacetime) {
    param("d", par.d);
    param("q", par.q);
    param("gamma", par.gamma);
    read_free(4, "step", step);
    wfree(ilog, step);
  }

  int ncells = 0, isub = 0, nsub = 1;
  if (spacetime) {
    const std::string gridfile = ask_text("grid background file", 200, 200, "gridfile");
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    // Background events are drawn from the cell shares: a grid without a
    // cell has nowhere to put them, and without a positive total the shares
    // (and every rate built on them) are not numbers.
    if (ncells == 0) fatal(trim_name(gridfile) + ": the background grid holds no cell");
    float sum_mu = sum_cells(grid.valcell, ncells);
    if (!(sum_mu > 0.0f))
      fatal(trim_name(gridfile) + ": the background values of the grid sum to " + num(sum_mu) +
            ", not above 0");
    for (int i = 1; i <= ncellmax; ++i) grid.valcell[i] = (grid.valcell[i] * par.mu) / sum_mu;

    isub = ask_int("do you want subcells?", "isub");
    if (isub == 1) {
      float subsize = 0;
      read_free(4, "subsize", subsize);
      wfree(ilog, subsize);
      if (!(subsize > 0.0f))
        fatal("input_RATIO.txt: the sub-cell size must be positive, got " + num(subsize));
      const float side = step / subsize;
      // nsub sub-cells per cell, at (j-1)*nsub + l: the count must fit the
      // sub-cell arrays and match the sub-cells laid out for every cell.
      if (!(side < 1.0e5f) ||
          static_cast<double>(std::lround(side)) * static_cast<double>(std::lround(side)) * ncells >
              static_cast<double>(nsubmax))
        fatal("sub-cells: " + std::to_string(ncells) + " cells of side " + num(step) +
              " split by " + num(subsize) + " exceed " + std::to_string(nsubmax) + " sub-cells");
      const long n1 = std::lround(side);
      nsub = static_cast<int>(n1 * n1);
      if (nsub == 0)
        fatal("sub-cells: the sub-cell size " + num(subsize) +
              " gives no sub-cell in a cell of side " + num(step));
      int nsubtot = 0;
      assign_subcells(grid.ycell, grid.xcell, ncells, step, subsize, nsubtot, gridsb.ysub,
                      gridsb.xsub, gridsb.areasub);
      if (static_cast<long>(nsubtot) - 1 != static_cast<long>(nsub) * ncells)
        fatal("sub-cells: the size " + num(subsize) + " lays out " + std::to_string(nsubtot - 1) +
              " sub-cells over " + std::to_string(ncells) + " cells, not the " +
              std::to_string(nsub) + " per cell of (step/size) squared");
    } else {
      nsub = 1;
      for (int j = 1; j <= ncells; ++j) {
        gridsb.xsub[j] = grid.xcell[j];
        gridsb.ysub[j] = grid.ycell[j];
        gridsb.areasub[j] = grid.areacell[j];
      }
    }

    assign_spacefunc(par.d, par.q, par.gamma, rmax, par.mag0, par.magmax, 0.1f, rdist_func);
    sum_mu = sum_cells(grid.valcell, ncells);
    wfree(ilog, "sum_mu", sum_mu);
    for (int i = 1; i <= ncellmax; ++i) pr[i] = grid.valcell[i] / sum_mu;
    alias(pr, ncells, ralias, alt);
  } else {
    for (int i = 1; i <= ncellmax; ++i) grid.valcell[i] = par.mu;
  }
  close_unit(4);

  const float mag0 = par.mag0, p = par.p, c = par.c, k = par.k, alpha = par.alpha;
  const float omp = 1.0f - p, pm1 = p - 1.0f;
  int nlearn = 0;
  if (learn) {
    read_cat(catfile, itimeunit, year0, mag0, depthmax, tlearn, tstart, nlearn, tp, ylatp, xlonp,
             magp, depp);
    wfree(ilog, "ntot LEARNING PHASE", nlearn);
    for (int i = 1; i <= nlearn; ++i) {
      cat.t[i] = tp[i];
      cat.xmag[i] = magp[i];
      cat.ylat[i] = ylatp[i];
      cat.xlon[i] = xlonp[i];
    }
    for (int i = 1; i <= nlearn; ++i) {
      nmg[i] = magnitude_bin(cat.xmag[i], mag0);
      t1[i] = powf(tstart - cat.t[i] + c, omp);
      t2[i] = powf(tend - cat.t[i] + c, omp);
      ftime1[i] = (t1[i] - t2[i]) / pm1;
      ftime1[i] = expf((cat.xmag[i] - mag0) * alpha) * ftime1[i] * k;
    }
  }

  const float tlength = tend - tstart;
  for (int j = 1; j <= ncellmax; ++j) rate_for[j] = rate_for2[j] = rate_for3[j] = 0.0f;
  if (spacetime) {
    rate_etas_tms(0, nlearn, isub, 0, tlength, ftime1, nmg, ncells, nsub, rdist_func, 30.0f,
                  rate_for);
    for (int j = 1; j <= ncells; ++j) rate_back[j] = grid.valcell[j] * tlength;
  } else {
    ncells = 1;
    float s = 0.0f;
    for (int i = 1; i <= nlearn; ++i) s += ftime1[i];
    rate_for[1] = s + par.mu * tlength;
    rate_back[1] = par.mu * tlength;
  }
  wfree(ilog, "sumrate, learning+background", sum_cells(rate_for, ncells),
        sum_cells(rate_back, ncells));
  wfree(ilog, "simulations", nsim);

  float coeff = 0.0f;
  float expected = sum_cells(rate_for, ncells);  // no simulation: learning and background
  if (nsim != 0) {
    const float cp = powf(c, omp);
    for (int isim = 1; isim <= nsim; ++isim) {
      wfree(ilog, "simulation", isim, "of", nsim);
      int nev = 0;
      for (int i = nlearn + 1; i <= nevmax; ++i) {
        ftime2[i] = 0.0f;
        t2[i] = 0.0f;
        nmg[i] = 0;
      }
      simulation(nlearn, ncells, tstart, tend, nev, ralias, alt, pr, father);
      wfree(ilog, isim, nlearn, nev);
      if (nev == nlearn) continue;
      for (int i = nlearn + 1; i <= nev; ++i) {
        nmg[i] = magnitude_bin(cat.xmag[i], mag0);
        t2[i] = powf(tend - cat.t[i] + c, omp);
        ftime2[i] = (cp - t2[i]) / pm1;
        ftime2[i] = expf((cat.xmag[i] - mag0) * alpha) * ftime2[i] * k;
      }
      if (spacetime) {
        for (int j = 1; j <= ncellmax; ++j) rate_for3[j] = 0.0f;
        rate_etas_tms(nlearn, nev - nlearn, isub, 1, tlength, ftime2, nmg, ncells, nsub, rdist_func,
                      30.0f, rate_for3);
      } else {
        float s = 0.0f;
        for (int i = nlearn + 1; i <= nev; ++i) s += ftime2[i];
        rate_for3[1] = s;
      }
      wfree(ilog, "sumrate 2", sum_cells(rate_for3, ncells));
      for (int j = 1; j <= ncellmax; ++j) rate_for2[j] = rate_for3[j] + rate_for2[j];
      for (int j = 1; j <= ncells; ++j) fmed_at(j, isim) = rate_for3[j];
    }

    const float fn = static_cast<float>(nsim);
    for (int j = 1; j <= ncellmax; ++j) rate_for2[j] = rate_for2[j] / fn;
    expected = sum_cells(rate_for2, ncells) + sum_cells(rate_for, ncells);

    float sumsim[nsimmax + 1] = {};
    for (int j = 1; j <= ncells; ++j) {
      for (int s = 1; s <= nsim; ++s) {
        row[s] = fmed_at(j, s);
        sumsim[s] = fmed_at(j, s) + sumsim[s];
      }
      rate_median2[j] = bmedian(nsim, row);
      for (int s = 1; s <= nsim; ++s) fmed_at(j, s) = row[s];
    }
    coeff = bmedian(nsim, sumsim);
    wfree(ilog, coeff, imed);
  }

  const float fact = static_cast<float>(
      std::exp(-(static_cast<double>(mag0_for - mag0) * static_cast<double>(par.bvalue)) *
               2.302585092994046));
  wfree(ilog, "fact", fact);
  wfree(ilog, "coeff", coeff);
  const float coeff2 = sum_cells(rate_median2, ncells);
  wfree(ilog, "coeff2", coeff2);

  // With every median 0 (an even number of simulations, or more than half
  // of them empty) the medians carry no total to rescale: map 1 then holds
  // the learning-phase rate alone.
  float s1 = 0, s2 = 0, s3 = 0, s4 = 0, sb = 0;
  for (int j = 1; j <= ncells; ++j) {
    const float med = coeff2 != 0.0f ? (rate_median2[j] * coeff) / coeff2 : 0.0f;
    xout_at(j, 1) = (med + rate_for[j]) * fact;
    s1 += xout_at(j, 1);
  }
  wfree(screen, "sumxout1", s1);
  for (int j = 1; j <= ncells; ++j) {
    xout_at(j, 2) = (rate_for2[j] + rate_for[j]) * fact;
    s2 += xout_at(j, 2);
  }
  wfree(screen, "sumxout2", s2);
  for (int j = 1; j <= ncells; ++j) {
    xout_at(j, 3) = xout_at(j, 1) - rate_back[j] * fact;
    s3 += xout_at(j, 3);
    sb += rate_back[j];
  }
  wfree(screen, "sumxout3", s3, s1, sb);
  for (int j = 1; j <= ncells; ++j) {
    xout_at(j, 4) = rate_back[j] * fact;
    s4 += xout_at(j, 4);
  }
  wfree(screen, "sumxout4", s4);

  write_grid("mapmedian.txt", grid.ycell, grid.xcell, xout, ncells, 4);
  for (int s = 1; s <= nsim; ++s)
    for (int j = 1; j <= ncells; ++j) fmed_at(j, s) = (rate_for[j] + fmed_at(j, s)) * fact;
  write_grid("sim_rates.txt", grid.ycell, grid.xcell, fmed, ncells, nsim);

  wfree(ilog, "expected rate", expected, expected * fact);
  stop_run();
}
