// Likelihood consistency test: catalogues simulated under given ETAS
// parameters (after a real or a simulated learning period), each scored
// under the same parameters.  The log-likelihoods form the reference
// distribution against which the observed catalogue's score is set.
#include "fitcheck_body.h"

#include <string>

#include "alias.h"
#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "pair_rows.h"
#include "shared.h"
#include "simulation.h"
#include "worktables.h"

namespace {

constexpr int records_unit = 3;         // "fitcheck.txt"
constexpr int records_unit_multi = 29;  // "fitcheck" + rank + ".txt"

float dep[nevmax + 1];       // depths of the history events (unused further)
float pr[ncellmax + 1];      // cell shares of the background
float ralias[ncellmax + 1];  // alias table of the shares
int alt[ncellmax + 1];
int father[nevmax + 1];  // returned by the simulation, unused further
int igrs[nevmax + 1];    // cell of each simulated event

struct fitcheck_answers {
  int nsim = 0;
  simulation_window s;  // the window, the grid file and the simulation answers
  bool spacetime() const { return s.w.spacetime(); }
};

// The answers, the dates echoed as answered and converted after their echo;
// the parameters into `par`.  fitcheck logs the q it uses, fitcheck_multi
// the q as answered.  Closes the answers file.
fitcheck_answers read_answers(bool multi) {
  fitcheck_answers a;
  a.nsim = ask_int("number of catalogs", "nsim");
  check_count(answers_unit, a.nsim, "number of catalogs");
  a.s = answer_simulation_window("CATALOG FILE NAME  ", !multi);
  close_unit(answers_unit);
  return a;
}

// The learning catalogue, when answered, into the history rows of `cat`,
// then the helpers of the history rows.  Returns nlearn.
int read_history(const fitcheck_answers& a, bool rank0) {
  const window_answers& w = a.s.w;
  int nlearn = 0;
  if (a.s.learn_file) {
    learning_variant v;
    v.screen_line = rank0;
    v.check_order = false;  // the first catalogue's check takes in the history rows
    nlearn = read_learning(w, v, dep);
  }
  for (int i = 1; i <= nlearn; ++i) {
    dtend[i] = w.tend - cat.t[i];
    dtstart[i] = w.tstart - cat.t[i];
    dmag[i] = cat.xmag[i] - par.mag0;
  }
  return nlearn;
}

// Space-time model: the grid, the shares of its cells in the background
// and their alias table.  Returns the sum of the cell values.
float background_shares(const fitcheck_answers& a, bool rank0, int& ncells) {
  if (rank0) wfree(screen, "read background grid");
  ncells = read_grid(a.s.gridfile, a.s.sim.step);
  // Background events are drawn from the cell shares (the grid reader
  // makes sure their total is above 0).
  return cell_shares(ncells, pr, ralias, alt);
}

// The two rows found out of time order, on the log, then the stop.  In a
// multi-process run every simulating process meets the same pair (they all
// read the same history), so rank 1 alone adds them to the log.
[[noreturn]] void out_of_order(bool multi, int i, int j) {
  if (!multi || iproc == 1) {
    wfree(ilog, i, cat.t[i]);
    wfree(ilog, j, cat.t[j]);
  }
  stop_time_order(i, j, false);
}

// Helpers of the simulated rows nlearn+1..nev.
void simulated_helpers(const fitcheck_answers& a, int nlearn, int nev) {
  for (int j = nlearn + 1; j <= nev; ++j) {
    dtend[j] = a.s.w.tend - cat.t[j];
    dtstart[j] = 0.0f;
    dmag[j] = cat.xmag[j] - par.mag0;
  }
}

// Rows first..nev against every earlier row: the time-order check, and in
// the space-time model the points of the distances of the simulated rows.
// Each catalogue is scored once, so the score computes the pairs of each
// row as it reads it (pair_rows.h) and no pair table is filled.
void prepare_rows(bool spacetime, bool multi, int first, int nlearn, int nev) {
  int j = 0;
  if (const int i = first_out_of_order(first, nev, j); i > 0) out_of_order(multi, i, j);
  if (spacetime) prepare_pair_points(nlearn + 1, nev);
}

// The cell and the background density of every simulated event.
void simulated_background(int nlearn, int nev, int ncells, float sum_mu) {
  identify_cell(nlearn + 1, nev, ncells, cat.xlon, cat.ylat, igrs);
  for (int j = nlearn + 1; j <= nev; ++j) {
    const int c = igrs[j];
    backev[j] = c > 0 ? grid.valcell[c] / (grid.areacell[c] * sum_mu) : 0.0f;
  }
}

// nsim catalogues after the history, each scored and written as one
// consistency record on `unit`.
void simulate_and_score(const fitcheck_answers& a, bool multi, int nlearn, int ncells, float sum_mu,
                        int unit) {
  const bool spacetime = a.spacetime();
  const window_answers& w = a.s.w;
  use_pair_source(pair_source::computed);
  if (spacetime) prepare_pair_points(1, nlearn);
  // The history rows never change, so they are checked with the first
  // catalogue only.
  bool history_done = false;
  for (int isim = 1; isim <= a.nsim; ++isim) {
    if (multi)
      wfree(screen, "simulation", isim, "of", a.nsim, "for process", iproc);
    else
      wfree(screen, "simulation", isim, "of", a.nsim);
    int nev = 0;
    simulation(nlearn, ncells, w.tstart - a.s.sim.sim_learning_length, w.tstart + w.tlength(), nev,
               ralias, alt, pr, father);
    simulated_helpers(a, nlearn, nev);
    prepare_rows(spacetime, multi, history_done ? nlearn + 1 : 2, nlearn, nev);
    if (spacetime) simulated_background(nlearn, nev, ncells, sum_mu);
    history_done = true;

    const int ntarget = nev - nlearn;
    float expn = 0, loglik = 0;
    if (spacetime)
      fitscore_tms(0, nlearn, ntarget, par, w.tlength(), expn, loglik);
    else
      fitscore_tm(0, nlearn, ntarget, par, w.tlength(), expn, loglik);
    const fitem record[] = {loglik, nev};
    const std::string name = "log-likelihood of simulated catalogue " + std::to_string(isim);
    const std::string_view names[] = {name};
    check_result("the consistency record", "(f10.1 i10)", record, names, beyond_results_advice);
    write_items_fmt(unit, "(f10.1 i10)", record);
  }
}

}  // namespace

void fitcheck_run(bool multi, void (*sync)()) {
  const bool rank0 = iproc == 0;
  // Every process reads the answers; only rank 0 keeps the log, the others
  // write theirs to nowhere so that no two processes write one file.
  open_log(!multi || rank0 ? "logLT.txt" : "/dev/null");
  par.pi = 3.1415927f;
  open_answers("input_LTEST.txt");

  const fitcheck_answers a = read_answers(multi);
  stop_if_mu_zero();
  const int nlearn = read_history(a, rank0);
  int ncells = 0;
  float sum_mu = 0;
  if (a.spacetime()) sum_mu = background_shares(a, rank0, ncells);

  if (!multi) {
    open_unknown(records_unit, "fitcheck.txt");
    simulate_and_score(a, multi, nlearn, ncells, sum_mu, records_unit);
    close_unit(ilog);
    stop_run();
  }

  // Rank 0 has written the whole log; once every process is past this
  // point the simulating ones add to its end what they meet (the rows out
  // of time order, a cell of no probability drawn by the simulation).
  close_unit(ilog);
  if (sync) sync();
  if (rank0) {
    wfree(screen, "end process", iproc);
    stop_run();
  }
  open_append(ilog, "logLT.txt");
  open_unknown(records_unit_multi, numbered_name("fitcheck", iproc));
  simulate_and_score(a, multi, nlearn, ncells, sum_mu, records_unit_multi);
  close_unit(records_unit_multi);
  wfree(screen, "end process", iproc);
  stop_run();
}
