// synthcat: synthetic catalogues of the ETAS model with given parameters
// over a target period, one catalogue file per simulation, optionally
// following a real learning catalogue or a simulated learning period.
#include <string>

#include "alias.h"
#include "dates.h"
#include "fio.h"
#include "forecast_steps.h"
#include "frame.h"
#include "grid.h"
#include "simulation.h"
#include "worktables.h"

namespace {

constexpr int scat_unit = 3;  // the synthetic catalogue being written

float dep[nevmax + 1];  // depths of the history; simulated events have none
float pr[ncellmax + 1];
float ralias[ncellmax + 1];
int a[ncellmax + 1];
int father[nevmax + 1];

struct synth_answers {
  int nsim = 0;
  simulation_window s;  // the window, the grid file and the simulation answers
};

// The number of catalogues, then the window and the parameters into par;
// the dates are echoed as answered and converted after their echo.
synth_answers read_answers() {
  synth_answers y;
  y.nsim = ask_int("number of catalogs", "nsim");
  check_count(answers_unit, y.nsim, "number of catalogs");
  if (y.nsim > numbered_max)
    answer_fault(answers_unit, "number of catalogs " + std::to_string(y.nsim) + " above " +
                                   std::to_string(numbered_max) +
                                   ", the most the numbered catalogue names scat1.txt.. allow");
  y.s = answer_simulation_window("CATALOG FILE NAME", false);
  return y;
}

// The history: the learning events read into cat (their depths into dep).
int read_history(const synth_answers& y) {
  if (!y.s.learn_file) return 0;
  const window_answers& w = y.s.w;
  return read_learning(w, learning_variant{}, dep);
}

// Space-time: the cell shares of the background grid, its values taken as
// relative weights (no sub-cells).
int build_cell_shares(const synth_answers& y) {
  if (!y.s.w.spacetime()) return 0;
  const int ncells = read_grid(y.s.gridfile, y.s.sim.step);
  cell_shares(ncells, pr, ralias, a);
  return ncells;
}

// The record of a synthetic event, in the catalogue format.
constexpr char scat_format[] = "(5i5,f8.2,3f12.3,f6.1,i10)";
constexpr std::string_view scat_fields[] = {"year",   "month",    "day",      "hour",
                                            "minute", "second",   "latitude", "longitude",
                                            "depth",  "magnitude"};

// One synthetic catalogue: the simulation from tstart - the simulated
// learning length to tstart + tlength, then "scat" + isim + ".txt" with
// the events from tstart on.  The file is opened only once the catalogue is
// simulated, so a simulation that stops leaves no file cut short.
void write_catalogue(const synth_answers& y, int isim, int nlearn, int ncells) {
  const window_answers& w = y.s.w;
  wfree(ilog, "simulation ", isim, " of ", y.nsim);
  wfree(screen, "simulation ", isim, " of ", y.nsim);
  int nev = 0;
  simulation(nlearn, ncells, w.tstart - y.s.sim.sim_learning_length, w.tstart + w.tlength(), nev,
             ralias, a, pr, father);
  wfree(ilog, isim, nlearn, nev - nlearn);
  wfree(screen, isim, nlearn, nev - nlearn);
  const std::string name = numbered_name("scat", isim);
  open_unknown(scat_unit, name);
  for (int i = nlearn + 1; i <= nev; ++i) {
    if (cat.t[i] < w.tstart) continue;
    int iy = 0, imo = 0, id = 0, ih = 0, imi = 0;
    float sec = 0;
    convers_time_date(w.itimeunit, w.year0, cat.t[i], iy, imo, id, ih, imi, sec);
    const fitem record[] = {iy,  imo,         id,          ih,     imi,
                            sec, cat.ylat[i], cat.xlon[i], dep[i], cat.xmag[i]};
    // A magnitude drawn between a mag0 and a magmax far from any catalogue's,
    // or a year beyond five digits, does not fit the catalogue format.
    check_result(name, scat_format, record, scat_fields,
                 "the simulated magnitudes lie between mag0 and magmax, and the years of the "
                 "window are written in five columns; check mag0, magmax and the dates");
    write_items_fmt(scat_unit, scat_format, record);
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
