// mapmedian: forecast of the expected number of events per cell from the
// learning events and from simulated continuations of the catalogue,
// condensed into the median-based and the mean-based maps, the map without
// the background and the background alone.
#include <string>
#include <string_view>

#include "alias.h"
#include "etas.h"
#include "fio.h"
#include "forecast_steps.h"
#include "frame.h"
#include "grid.h"
#include "mapmedian_median.h"
#include "shared.h"
#include "simulation.h"
#include "spacefunc.h"
#include "worktables.h"

namespace {

// Every simulation keeps its column for all cells, and each cell's row is
// sorted for its median, so the table is held to 100 columns.
constexpr int nsimmax = nsimmax_median;
constexpr int nmaps = 4;

float rdist_func[rdist_func_size];
float pr[ncellmax + 1];
float ralias[ncellmax + 1];
int alt[ncellmax + 1];
int father[nevmax + 1];
int nmg[nevmax + 1];
float ftime1[nevmax + 1], ftime2[nevmax + 1];
float rate_for[ncellmax + 1];      // learning-phase rate
float rate_back[ncellmax + 1];     // background in the window
float rate_for2[ncellmax + 1];     // sum, then mean, of the simulated-event rates
float rate_for3[ncellmax + 1];     // simulated-event rate of one simulation
float rate_median2[ncellmax + 1];  // median over the simulations
// fmed(j, s) at (s-1)*ncellmax + j; xout(j, m) likewise.
float fmed[static_cast<long>(ncellmax) * nsimmax + 1];
float xout[static_cast<long>(ncellmax) * nmaps + 1];
float row[nsimmax + 1];

inline float& fmed_at(int j, int s) { return fmed[static_cast<long>(s - 1) * ncellmax + j]; }
inline float& xout_at(int j, int m) { return xout[static_cast<long>(m - 1) * ncellmax + j]; }

struct median_answers {
  window_answers w;
  int nsim = 0;
  bool learn = false;  // learn_flag 0: a learning catalogue is read
  float mag0_for = 0;
  float step = 0;
};

// The number of simulations: the median of an even count is not formed
// (the median routine gives 0), so a map of medians needs an odd count, or
// none at all for the learning-phase and background maps alone.
int answer_nsim() {
  const int nsim = ask_int("number of catalogs", "nsim");
  if (nsim < 0 || nsim > nsimmax)
    answer_fault(answers_unit, "number of catalogs " + std::to_string(nsim) + " outside 0.." +
                                   std::to_string(nsimmax) +
                                   " (the columns of the per-simulation rates)");
  if (nsim > 0 && nsim % 2 == 0)
    answer_fault(answers_unit, "number of catalogs " + std::to_string(nsim) +
                                   " is even; the median map needs an odd number of catalogs");
  return nsim;
}

// A real answer with its question before it and the value echoed alone.
float ask_real(const char* question, const char* what) {
  float v = 0;
  wfree(ilog, question);
  read_free(answers_unit, what, v);
  wfree(ilog, v);
  return v;
}

// Answers 1 to 22; p and q are used as answered.  The parameters are
// checked (check_param).
median_answers read_answers() {
  median_answers m;
  logic.ispacetime = m.w.ispacetime = answer_spacetime();
  m.w.itimeunit = answer_timeunit();
  m.nsim = answer_nsim();
  m.learn = answer_forecast_window(m.w, true);

  par.mag0 = m.w.mag0 = ask_real("minimumm magnitude", "mag0");
  wfree(ilog, "enter maximum magnitude of output catalog (one decimal digit)");
  read_free(answers_unit, "magmax", par.magmax);
  wfree(ilog, "maximum  magnitude", par.magmax);
  check_magmax(answers_unit, par.mag0, par.magmax);
  m.mag0_for = ask_real("threshold magnitude forecast", "mag0_for");
  m.w.depthmax = ask_real("maximum depth", "depthmax");

  // Each checked as answered.  This program fixes neither p nor q, so a p
  // of 1 would divide the Omori integral by p - 1 = 0 and a q of 1 would
  // make every spatial kernel 0.
  auto param = [](const char* label, float& v) {
    v = answer_real_free(label, label);
    check_param(answers_unit, label, v);
    if (v == 1.0f && (label == std::string_view("p") || label == std::string_view("q")))
      answer_fault(
          answers_unit,
          std::string(label) + " is 1, which this program uses as answered: " +
              (label == std::string_view("p")
                   ? "the Omori integral divides by p - 1; give 1.000001 for p = 1"
                   : "the spatial kernel has the factor q - 1 and would be 0 everywhere; give "
                     "1.001 for q = 1"));
  };
  param("bvalue", par.bvalue);
  param("mu", par.mu);
  param("k", par.k);
  param("p", par.p);
  param("c", par.c);
  param("alpha", par.alpha);
  if (m.w.spacetime()) {
    param("d", par.d);
    param("q", par.q);
    param("gamma", par.gamma);
    read_free(answers_unit, "step", m.step);
    wfree(ilog, m.step);
    check_cell_side(answers_unit, m.step);
  }
  return m;
}

// Space-time: answers 23 to 25, the grid rescaled to mu, the sub-cells, the
// kernel table and the cell shares; time-only: a uniform background.
forecast_cells build_cells(const median_answers& m) {
  forecast_cells g;
  if (!m.w.spacetime()) {
    uniform_background();
    return g;
  }
  const std::string gridfile = ask_text("grid background file", 200, 200, "gridfile");
  g.ncells = read_forecast_grid(gridfile, m.step);
  answer_subcells(g, m.step);
  assign_spacefunc(par, kernel_rmax_km, par.mag0, par.magmax, kernel_dm, rdist_func);
  g.rdist_func = rdist_func;
  wfree(ilog, "sum_mu", cell_shares(g.ncells, pr, ralias, alt));
  return g;
}

// The learning events and their direct aftershocks in the window.  A
// learning period that fills the working catalogue leaves no row to
// simulate into: it stops.
int read_learning_events(const median_answers& m) {
  if (!m.learn) return 0;
  const window_answers& w = m.w;
  const int nlearn = read_learning(w, learning_variant{.log_label = "ntot LEARNING PHASE"});
  fill_magnitude_bins(1, nlearn, bin_rule::times_ten, nmg);
  omori_window_offspring(1, nlearn, w.tstart, w.tend, false, ftime1);
  return nlearn;
}

// The learning-phase rate and the background of every cell in the window.
void learning_and_background(const median_answers& m, forecast_cells& g, int nlearn) {
  const float tlength = m.w.tlength();
  for (int j = 1; j <= ncellmax; ++j) rate_for[j] = rate_for2[j] = rate_for3[j] = 0.0f;
  learning_phase_rate(m.w.spacetime(), g, nlearn, tlength, ftime1, nmg, rate_for);
  if (m.w.spacetime())
    for (int j = 1; j <= g.ncells; ++j) rate_back[j] = grid.valcell[j] * tlength;
  else
    rate_back[1] = par.mu * tlength;
  wfree(ilog, "sumrate, learning+background", sum_cells(rate_for, g.ncells),
        sum_cells(rate_back, g.ncells));
  wfree(ilog, "simulations", m.nsim);
}

// Every simulation's rate into its column of fmed and into the sum
// rate_for2; an empty simulation leaves its column 0.
void run_simulations(const median_answers& m, const forecast_cells& g, int nlearn) {
  const window_answers& w = m.w;
  for (int isim = 1; isim <= m.nsim; ++isim) {
    wfree(ilog, "simulation", isim, "of", m.nsim);
    int nev = 0;
    for (int i = nlearn + 1; i <= nevmax; ++i) {
      ftime2[i] = 0.0f;
      nmg[i] = 0;
    }
    simulation(nlearn, g.ncells, w.tstart, w.tend, nev, ralias, alt, pr, father);
    wfree(ilog, isim, nlearn, nev);
    if (nev == nlearn) continue;
    fill_magnitude_bins(nlearn + 1, nev, bin_rule::times_ten, nmg);
    omori_window_offspring(nlearn + 1, nev, w.tstart, w.tend, true, ftime2);
    simulated_event_rate(w.spacetime(), g, nlearn, nev, w.tlength(), ftime2, nmg, rate_for3);
    wfree(ilog, "sumrate 2", sum_cells(rate_for3, g.ncells));
    for (int j = 1; j <= ncellmax; ++j) rate_for2[j] = rate_for3[j] + rate_for2[j];
    for (int j = 1; j <= g.ncells; ++j) fmed_at(j, isim) = rate_for3[j];
  }
}

// The mean rate of every cell, the median of every cell (its row of fmed
// left as the median routine leaves it) and coeff, the median of the
// simulations' totals.  Returns the expected total.
float means_and_medians(int nsim, int ncells, float& coeff) {
  const float fn = static_cast<float>(nsim);
  for (int j = 1; j <= ncellmax; ++j) rate_for2[j] = rate_for2[j] / fn;
  const float expected = sum_cells(rate_for2, ncells) + sum_cells(rate_for, ncells);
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
  return expected;
}

// The four maps, scaled to the forecast magnitude, each followed by its sum
// on the screen.
void form_maps(int ncells, float coeff, float coeff2, float fact) {
  // With every median 0 (more than half of the simulations empty, or none
  // run) the medians carry no total to rescale: map 1 then holds the
  // learning-phase rate alone.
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
}

// "mapmedian.txt" and "sim_rates.txt" (learning-phase rate plus each
// simulation's rate, scaled).
void write_maps_and_rates(int nsim, int ncells, float fact) {
  write_grid("mapmedian.txt", grid.ycell, grid.xcell, xout, ncells, nmaps);
  for (int s = 1; s <= nsim; ++s)
    for (int j = 1; j <= ncells; ++j) fmed_at(j, s) = (rate_for[j] + fmed_at(j, s)) * fact;
  write_grid("sim_rates.txt", grid.ycell, grid.xcell, fmed, ncells, nsim);
}

}  // namespace

int main() {
  start_run("mapmedian");
  open_forecast_files("log.txt", "input_RATIO.txt");
  const median_answers m = read_answers();
  forecast_cells g = build_cells(m);
  close_unit(answers_unit);

  const int nlearn = read_learning_events(m);
  learning_and_background(m, g, nlearn);
  run_simulations(m, g, nlearn);
  float coeff = 0.0f;
  // With no simulation the expected total is the learning-phase rate.
  const float expected =
      m.nsim != 0 ? means_and_medians(m.nsim, g.ncells, coeff) : sum_cells(rate_for, g.ncells);

  const float fact = gutenberg_richter_factor(m.mag0_for, par.mag0, par.bvalue, false);
  wfree(ilog, "fact", fact);
  wfree(ilog, "coeff", coeff);
  const float coeff2 = sum_cells(rate_median2, g.ncells);
  wfree(ilog, "coeff2", coeff2);
  form_maps(g.ncells, coeff, coeff2, fact);
  write_maps_and_rates(m.nsim, g.ncells, fact);
  wfree(ilog, "expected rate", expected, expected * fact);
  stop_run();
}
