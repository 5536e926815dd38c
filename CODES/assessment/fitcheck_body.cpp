// Likelihood consistency test: catalogues simulated under given ETAS
// parameters (after a real or a simulated learning period), each scored
// under the same parameters.  The log-likelihoods form the reference
// distribution against which the observed catalogue's score is set.
#include "fitcheck_body.h"

#include <cstdio>
#include <string>

#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "library.h"
#include "rnd.h"
#include "shared.h"
#include "simulation.h"

namespace {

float dep[nevmax + 1];       // depths of the history events (unused further)
float pr[ncellmax + 1];      // cell shares of the background
float ralias[ncellmax + 1];  // alias table of the shares
int alt[ncellmax + 1];
int father[nevmax + 1];
int igrs[nevmax + 1];        // cell of each simulated event
dist_point pos[nevmax + 1];  // per-row part of the distances

constexpr int resunit_single = 3;
constexpr int resunit_multi = 29;

// The two rows found out of time order.  One process writes them: the log
// of a single run is still open; in a multi-process run it was closed after
// the preparation, and every simulating process meets the same pair (they
// all read the same history), so rank 1 alone appends them to the log
// rather than several processes writing into one file at once.
[[noreturn]] void out_of_order(bool multi, int i, int j) {
  if (!multi) {
    wfree(ilog, i, cat.t[i]);
    wfree(ilog, j, cat.t[j]);
    stop_run();
  }
  if (iproc == 1) {
    std::FILE* f = std::fopen("logLT.txt", "a");
    if (!f) fatal("logLT.txt: cannot open the log to add the rows out of time order");
    const std::string rec = free_record({i, cat.t[i]}) + free_record({j, cat.t[j]});
    std::fwrite(rec.data(), 1, rec.size(), f);
    std::fclose(f);
  }
  stop_run();
}

}  // namespace

void fitcheck_run(bool multi, void (*sync)()) {
  const bool rank0 = iproc == 0;
  ilog = 27;
  // Every process reads the answers; only rank 0 keeps the log, the others
  // write theirs to nowhere so that no two processes write one file.
  open_unknown(ilog, !multi || rank0 ? "logLT.txt" : "/dev/null");
  par.pi = 3.1415927f;
  int nlearn = 0;
  open_old(4, "input_LTEST.txt");

  int sim_learning_flag = 0;
  int year0 = 0;
  std::string catfile, gridfile;
  float tlearn = 0, sim_learning_length = 0;

  const int nsim = ask_int("number of catalogs", "nsim");
  const int ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  // Any answer but 1 is the time-only model, for the simulation, the tables
  // and the score alike.
  const bool spacetime = ispacetime == 1;
  logic.ispacetime = ispacetime;
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  const int learn_file_flag =
      ask_int("catalog file name for learning? (yes=1,no=0)", "learn_file_flag");
  const bool learn_file = learn_file_flag == 1;
  if (learn_file) {
    catfile = answer_text("CATALOG FILE NAME  ", 1000, "catfile");
    tlearn = ask_date_then_convert(4, "enter the starting time of learning catalog", "tlearn",
                                   itimeunit, year0, true);
  } else {
    sim_learning_flag =
        ask_int("do you want a simulated learning period?(yes=1,no=0)", "sim_learning_flag");
  }
  if (spacetime) {
    gridfile = answer_text("BACKGROUND INPUT SPATIAL GRID FILE", 1000, "gridfile");
  }

  par.mag0 = answer_real("(a12 f10.1)", "minimum magnitude", "mag0");
  const float depthmax = answer_real("(a12 f10.1)", "maximum depth", "depthmax");
  par.magmax = answer_real("(a12 f10.1)", "maximum  magnitude", "magmax");

  // The dates are echoed as answered (a day 0 stays 0 in the log) and
  // converted after the echo, as synthcat does with the same answers.
  const float tstart = ask_date_then_convert(4, "enter the starting time of simulated catalogs",
                                             "tstart", itimeunit, year0, !learn_file);
  const float tend = ask_date_then_convert(4, "enter the ending time of simulated catalogs", "tend",
                                           itimeunit, year0, false);
  auto param = [](const char* label, const char* what) {
    return answer_real("(a12 g15.4)", label, what);
  };
  if (!learn_file && sim_learning_flag == 1)
    sim_learning_length = param("time lenght simulated learning period", "sim_learning_length");

  answer_time_params(par.mu, par.k, par.p, par.c, par.alpha);
  float xpar[9] = {0, par.mu, par.k, par.p, par.c, par.alpha};
  if (spacetime) {
    xpar[6] = par.d = param("d", "d");
    // fitcheck logs the q it uses; fitcheck_multi logs it as answered.
    const float q = answer_real("(a12 g15.4)", "q", "q", multi ? nullptr : fix_q);
    xpar[7] = par.q = fix_q(q);
    xpar[8] = par.gamma = param("gamma", "gamma");
  }
  par.bvalue = param("bvalue", "bvalue");
  float step = 0;
  if (spacetime) step = param("STEP", "step");
  const float tlength = tend - tstart;
  close_unit(4);

  if (par.mu == 0.0f) {
    wfmt(ilog, "(a12 g15.4)", "mu equal to 0", par.mu);
    close_unit(ilog);
    stop_run();
  }

  if (learn_file) {
    if (rank0) wfree(screen, "read LEARNING events");
    read_cat(catfile, itimeunit, year0, par.mag0, depthmax, tlearn, tstart, nlearn, cat.t, cat.ylat,
             cat.xlon, cat.xmag, dep);
    wfree(ilog, "ntot learning", nlearn);
  }
  for (int i = 1; i <= nlearn; ++i) {
    dtend[i] = tend - cat.t[i];
    dtstart[i] = tstart - cat.t[i];
    dmag[i] = cat.xmag[i] - par.mag0;
  }

  int ncells = 0;
  float sum_mu = 0;
  if (spacetime) {
    if (rank0) wfree(screen, "read background grid");
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    // Background events are drawn from the cell shares: a grid without a
    // cell has nowhere to put them, and without a positive total the shares
    // (and every background density) are not numbers.
    if (ncells == 0) fatal(trim_name(gridfile) + ": the background grid holds no cell");
    for (int j = 1; j <= ncells; ++j) sum_mu += grid.valcell[j];
    if (!(sum_mu > 0.0f))
      fatal(trim_name(gridfile) + ": the background values of the grid sum to " + num(sum_mu) +
            ", not above 0");
    for (int j = 1; j <= ncells; ++j) pr[j] = grid.valcell[j] / sum_mu;
    alias(pr, ncells, ralias, alt);
  }

  int resunit = resunit_single;
  if (multi) {
    close_unit(ilog);
    if (sync) sync();
    if (rank0) {
      wfree(screen, "end process", iproc);
      stop_run();
    }
    resunit = resunit_multi;
    open_unknown(resunit, numbered_name("fitcheck", iproc));
  } else {
    open_unknown(resunit, "fitcheck.txt");
  }

  for (int i = 1; i <= nlearn; ++i) pos[i] = dist_prepare(cat.ylat[i], cat.xlon[i]);
  // The history rows never change, so their pairs are built (and checked)
  // with the first catalogue and kept for the others.
  bool history_done = false;

  for (int isim = 1; isim <= nsim; ++isim) {
    if (multi)
      wfree(screen, "simulation", isim, "of", nsim, "for process", iproc);
    else
      wfree(screen, "simulation", isim, "of", nsim);
    int nev = 0;
    simulation(nlearn, ncells, tstart - sim_learning_length, tstart + tlength, nev, ralias, alt, pr,
               father);
    for (int j = nlearn + 1; j <= nev; ++j) {
      dtend[j] = tend - cat.t[j];
      dtstart[j] = 0.0f;
      dmag[j] = cat.xmag[j] - par.mag0;
    }

    const int first = history_done ? nlearn + 1 : 2;
    for (int i = first; i <= nev; ++i) {
      float* tp = tpair + pair_index(i, i);
      const float ti = cat.t[i];
      for (int j = 1; j < i; ++j) {
        const float v = ti - cat.t[j];
        tp[i - j] = v;
        if (v < 0.0f) out_of_order(multi, i, j);
      }
    }
    if (spacetime) {
      for (int i = nlearn + 1; i <= nev; ++i) pos[i] = dist_prepare(cat.ylat[i], cat.xlon[i]);
      for (int i = first; i <= nev; ++i) {
        float* r2 = r2pair + pair_index(i, i);
        for (int j = i - 1; j >= 1; --j) {
          const float d = dist_pre(pos[i], pos[j]);
          r2[i - j] = d * d;
        }
      }
      identify_cell(nlearn + 1, nev, ncells, cat.xlon, cat.ylat, igrs);
      for (int j = nlearn + 1; j <= nev; ++j) {
        const int c = igrs[j];
        backev[j] = c > 0 ? grid.valcell[c] / (grid.areacell[c] * sum_mu) : 0.0f;
      }
    }
    history_done = true;

    const int ntarget = nev - nlearn;
    float expn = 0, loglik = 0;
    if (spacetime)
      fitscore_tms(0, nlearn, ntarget, xpar, tlength, expn, loglik);
    else
      fitscore_tm(0, nlearn, ntarget, xpar, tlength, expn, loglik);
    wfmt(resunit, "(f10.1 i10)", loglik, nev);
  }

  if (multi) {
    close_unit(resunit);
    wfree(screen, "end process", iproc);
  } else {
    close_unit(ilog);
  }
  stop_run();
}
