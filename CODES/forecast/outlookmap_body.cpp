// Forecast of the expected number of events per cell in a window: the
// background and the direct aftershocks of the learning events, plus, per
// stochastic continuation of the catalogue, the direct aftershocks of the
// simulated events; scaled from mag0 to the forecast magnitude.
#include "outlookmap_body.h"

#include <string>

#include "alias.h"
#include "etas.h"
#include "fio.h"
#include "forecast_steps.h"
#include "frame.h"
#include "grid.h"
#include "simulation.h"
#include "spacefunc.h"
#include "worktables.h"

namespace {

// Continuations are only scaled and written, so every one keeps its own
// column of fmed for all cells.
constexpr int nsimmax = nsimmax_outlook;
constexpr int count_unit = 28;  // simN.txt, simN_<n>.txt
constexpr int empty_unit = 7;   // logF_<n>.txt, opened and never written

float rdist_func[rdist_func_size];
float pr[ncellmax + 1], ralias[ncellmax + 1];
int a[ncellmax + 1];
int father[nevmax + 1];
int nmg[nevmax + 1];
float ftime1[nevmax + 1], ftime2[nevmax + 1];
float rate_for[ncellmax + 1], rate_for2[ncellmax + 1];
// fmed(j, isim) at (isim - 1) * ncellmax + j; reserved once the answers
// are read.
constexpr std::size_t fmed_size = static_cast<std::size_t>(ncellmax) * nsimmax + 1;
float* fmed = nullptr;

inline float& fmed_at(int j, int isim) { return fmed[static_cast<long>(isim - 1) * ncellmax + j]; }

struct outlook_answers {
  window_answers w;  // catfile, tlearn and depthmax only with a learning catalogue
  int nsim = 0;
  bool learn = false;  // learn_flag 0: a learning catalogue is read
  float mag0_for = 0;
  float step = 0;
};

// Answers 1 to 22: the window, the magnitudes, bvalue and the ETAS
// parameters into par.
outlook_answers read_answers() {
  outlook_answers o;
  logic.ispacetime = o.w.ispacetime = answer_spacetime();
  o.w.itimeunit = answer_timeunit();
  o.nsim = ask_int("number of catalogs", "nsim");
  check_count(answers_unit, o.nsim, "number of catalogs");
  if (o.nsim > nsimmax)
    answer_fault(answers_unit, "number of catalogs " + std::to_string(o.nsim) + " above " +
                                   std::to_string(nsimmax) + ", the most the forecast keeps");
  o.learn = answer_forecast_window(o.w, false);

  auto real_f = [](const char* label, const char* what) {
    return answer_real("(a12 f10.1)", label, what);
  };
  par.mag0 = o.w.mag0 = real_f("mag0", "mag0");
  par.magmax = real_f("magmax", "magmax");
  check_magmax(answers_unit, par.mag0, par.magmax);
  o.mag0_for = real_f("mag0 FOR", "mag0_for");
  if (o.learn) o.w.depthmax = real_f("depthmax", "depthmax");
  par.bvalue = answer_param("bvalue", "bvalue");
  answer_params(par, o.w.spacetime());
  if (o.w.spacetime()) o.step = answer_cell_side();
  return o;
}

// Space-time: answers 23 to 25, the grid rescaled to mu, the sub-cells, the
// kernel table and the cell shares; time-only: a uniform background.
forecast_cells build_cells(const outlook_answers& o, bool rank0) {
  forecast_cells g;
  if (!o.w.spacetime()) {
    uniform_background();
    return g;
  }
  const std::string gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
  if (rank0) wfree(screen, "read background grid");
  g.ncells = read_forecast_grid(gridfile, o.step);
  answer_subcells(g, o.step);
  assign_spacefunc(par, kernel_rmax_km, par.mag0, par.magmax, kernel_dm, rdist_func);
  g.rdist_func = rdist_func;
  wfmt(ilog, "(a12 g15.4)", "sum_mu", cell_shares(g.ncells, pr, ralias, a));
  return g;
}

// The learning events and their direct aftershocks in the window.
int read_learning_events(const outlook_answers& o, bin_rule rule) {
  if (!o.learn) return 0;
  const window_answers& w = o.w;
  const int nlearn = read_learning(w, learning_variant{.log_label = "ntot LEARNING PHASE"});
  fill_magnitude_bins(1, nlearn, rule, nmg);
  omori_window_offspring(1, nlearn, w.tstart, w.tend, false, ftime1);
  return nlearn;
}

// The learning-phase rate of every cell, its total on the log.
void learning_rate(const outlook_answers& o, forecast_cells& g, int nlearn) {
  learning_phase_rate(o.w.spacetime(), g, nlearn, o.w.tlength(), ftime1, nmg, rate_for);
  wfree(ilog, "sumrate, learning+background", sum_cells(rate_for, g.ncells));
  wfree(ilog, "simulations", o.nsim);
}

// The count file of the single process is there even with no
// continuation; the numbered files of a process only with some.
void open_count_files(const outlook_answers& o, bool multi) {
  if (!multi) {
    open_unknown(count_unit, "simN.txt");
  } else if (o.nsim != 0) {
    open_unknown(empty_unit, numbered_name("logF_", iproc + 1));
    open_unknown(count_unit, numbered_name("simN_", iproc + 1));
  }
}

// Every continuation's column: the learning-phase rate plus the direct
// aftershocks of its simulated events; one count record each.
void run_continuations(const outlook_answers& o, const forecast_cells& g, int nlearn, bool multi,
                       bin_rule rule) {
  const window_answers& w = o.w;
  for (int isim = 1; isim <= o.nsim; ++isim) {
    if (multi)
      wfree(screen, "simulation", isim, "of", o.nsim, "for process", iproc);
    else
      wfree(screen, "simulation", isim, "of", o.nsim);
    for (int j = 1; j <= g.ncells; ++j) fmed_at(j, isim) = rate_for[j];
    int nev = 0;
    for (int i = nlearn + 1; i <= nevmax; ++i) {
      ftime2[i] = 0.0f;
      nmg[i] = 0;
    }
    simulation(nlearn, g.ncells, w.tstart, w.tend, nev, ralias, a, pr, father);
    int nbig = 0;
    for (int i = nlearn + 1; i <= nev; ++i)
      if (cat.xmag[i] >= o.mag0_for) ++nbig;
    wfree(count_unit, isim, nlearn, nev - nlearn, nbig);
    if (nev == nlearn) continue;
    fill_magnitude_bins(nlearn + 1, nev, rule, nmg);
    omori_window_offspring(nlearn + 1, nev, w.tstart, w.tend, true, ftime2);
    simulated_event_rate(w.spacetime(), g, nlearn, nev, w.tlength(), ftime2, nmg, rate_for2);
    for (int j = 1; j <= g.ncells; ++j) fmed_at(j, isim) = rate_for2[j] + fmed_at(j, isim);
  }
}

// "sim_rates.txt" (or "sim_rates" + n + ".txt"): every column scaled to the
// forecast magnitude.
void write_rates(const outlook_answers& o, const forecast_cells& g, bool multi) {
  const float fact = gutenberg_richter_factor(o.mag0_for, par.mag0, par.bvalue, multi);
  for (int isim = 1; isim <= o.nsim; ++isim)
    for (int j = 1; j <= g.ncells; ++j) fmed_at(j, isim) = fmed_at(j, isim) * fact;
  write_grid(multi ? numbered_name("sim_rates", iproc + 1) : std::string("sim_rates.txt"),
             grid.ycell, grid.xcell, fmed, g.ncells, o.nsim);
}

}  // namespace

void outlookmap_run(bool multi) {
  const bool rank0 = !multi || iproc == 0;
  const bin_rule rule = multi ? bin_rule::over_tenth : bin_rule::times_ten;
  open_forecast_files(rank0 ? "logF.txt" : "/dev/null", "input_FORE.txt");

  const outlook_answers o = read_answers();
  fmed = reserve_floats(fmed_size, "rates of the simulations");
  forecast_cells g = build_cells(o, rank0);
  const int nlearn = read_learning_events(o, rule);
  learning_rate(o, g, nlearn);
  open_count_files(o, multi);
  run_continuations(o, g, nlearn, multi, rule);
  close_unit(ilog);
  write_rates(o, g, multi);
  stop_run();
}
