// synthcat: synthetic catalogues of the ETAS model with given parameters
// over a target period, one catalogue file per simulation, optionally
// following a real learning catalogue or a simulated learning period.
#include <string>

#include "dates.h"
#include "fio.h"
#include "forecast_steps.h"
#include "frame.h"
#include "grid.h"
#include "simulation.h"
#include "spacefunc.h"
#include "worktables.h"

namespace {

constexpr int scat_unit = 3;  // the synthetic catalogue being written

float dep[nevmax + 1];  // depths of the history; simulated events have none
float pr[ncellmax + 1];
float ralias[ncellmax + 1];
int a[ncellmax + 1];
int father[nevmax + 1];

struct synth_answers {
  window_answers w;  // catfile and tlearn only with a learning catalogue
  int nsim = 0;
  bool learn_file = false;  // learn_file_flag 1: a learning catalogue is read
  std::string gridfile;
  simulation_answers s;  // the simulated learning period and the cell side
};

// The answers up to the dates, then the parameters into par; the dates are
// echoed as answered and converted after their echo.
synth_answers read_answers() {
  synth_answers y;
  window_answers& w = y.w;
  y.nsim = ask_int("number of catalogs", "nsim");
  check_count(answers_unit, y.nsim, "number of catalogs");
  if (y.nsim > numbered_max)
    answer_fault(answers_unit, "number of catalogs " + std::to_string(y.nsim) + " above " +
                                   std::to_string(numbered_max) +
                                   ", the most the numbered catalogue names scat1.txt.. allow");
  logic.ispacetime = w.ispacetime = answer_spacetime();
  w.itimeunit = answer_timeunit();
  y.learn_file = ask_int("catalog file name for learning? (yes=1,no=0)", "learn_file_flag") == 1;
  int sim_learning_flag = 0;
  date_answer learn{};
  if (y.learn_file) {
    w.catfile = answer_text("CATALOG FILE NAME", 1000, "catfile");
    learn =
        ask_date_answer_then_convert(answers_unit, "enter the starting time of learning catalog",
                                     "tlearn", w.itimeunit, w.year0, true);
    w.tlearn = learn.t;
  } else {
    sim_learning_flag =
        ask_int("do you want a simulated learning period?(yes=1,no=0)", "sim_learning_flag");
  }
  if (w.spacetime())
    y.gridfile = answer_text("BACKGROUND INPUT SPATIAL GRID FILE", 1000, "gridfile");

  par.mag0 = w.mag0 = answer_real("(a12 f10.1)", "minimum magnitude", "mag0");
  w.depthmax = answer_real("(a12 f10.1)", "maximum depth", "depthmax");
  par.magmax = answer_real("(a12 f10.1)", "maximum  magnitude", "magmax");
  check_magmax(answers_unit, par.mag0, par.magmax);

  const date_answer start =
      ask_date_answer_then_convert(answers_unit, "enter the starting time of simulated catalogs",
                                   "tstart", w.itimeunit, w.year0, !y.learn_file);
  if (y.learn_file) check_learning_start(answers_unit, learn, start);
  const date_answer end =
      ask_date_answer_then_convert(answers_unit, "enter the ending time of simulated catalogs",
                                   "tend", w.itimeunit, w.year0, false);
  check_window_end(answers_unit, start, end);
  w.tstart = start.t;
  w.tend = end.t;

  y.s = answer_simulation_params(!y.learn_file && sim_learning_flag == 1, w.spacetime(), false);
  return y;
}

// The history: the learning events read into cat (their depths into dep).
int read_history(const synth_answers& y) {
  if (!y.learn_file) return 0;
  const window_answers& w = y.w;
  return read_learning(w.catfile, w.itimeunit, w.year0, w.mag0, w.depthmax, w.tlearn, w.tstart,
                       learning_variant{}, dep);
}

// Space-time: the cell shares of the background grid, its values taken as
// relative weights (no sub-cells).
int build_cell_shares(const synth_answers& y) {
  if (!y.w.spacetime()) return 0;
  const int ncells = read_background_grid(y.gridfile, y.s.step);
  cell_shares(ncells, pr, ralias, a);
  return ncells;
}

// One synthetic catalogue: the simulation from tstart - the simulated
// learning length to tstart + tlength, then "scat" + isim + ".txt" with
// the events from tstart on.  The file is opened only once the catalogue is
// simulated, so a simulation that stops leaves no file cut short.
void write_catalogue(const synth_answers& y, int isim, int nlearn, int ncells) {
  const window_answers& w = y.w;
  wfree(ilog, "simulation ", isim, " of ", y.nsim);
  wfree(screen, "simulation ", isim, " of ", y.nsim);
  int nev = 0;
  simulation(nlearn, ncells, w.tstart - y.s.sim_learning_length, w.tstart + w.tlength(), nev,
             ralias, a, pr, father);
  wfree(ilog, isim, nlearn, nev - nlearn);
  wfree(screen, isim, nlearn, nev - nlearn);
  open_unknown(scat_unit, numbered_name("scat", isim));
  for (int i = nlearn + 1; i <= nev; ++i) {
    if (cat.t[i] < w.tstart) continue;
    int iy = 0, imo = 0, id = 0, ih = 0, imi = 0;
    float sec = 0;
    convers_time_date(w.itimeunit, w.year0, cat.t[i], iy, imo, id, ih, imi, sec);
    wfmt(scat_unit, "(5i5,f8.2,3f12.3,f6.1,i10)", iy, imo, id, ih, imi, sec, cat.ylat[i],
         cat.xlon[i], dep[i], cat.xmag[i]);
  }
  close_unit(scat_unit);
}

}  // namespace

int main() {
  start_run("synthcat");
  open_forecast_files("logS.txt", "input_SIM.txt");
  const synth_answers y = read_answers();
  close_unit(answers_unit);
  stop_if_mu_zero();

  const int nlearn = read_history(y);
  const int ncells = build_cell_shares(y);
  for (int isim = 1; isim <= y.nsim; ++isim) write_catalogue(y, isim, nlearn, ncells);
  close_unit(ilog);
  stop_run();
}
