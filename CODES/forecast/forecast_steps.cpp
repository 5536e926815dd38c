/*
 * Supplies the steps a forecast is assembled from: reading the answers and the time window,
 * scaling the background grid, laying out sub-cells, binning magnitudes and summing event
 * contributions into rates. The steps meet in the shared records `par`, `grid`, `gridsb` and
 * `cat`, so order matters. `par.mu` must be set before the background is filled, and the cells and
 * `g.ncells` before the sub-cells are laid out. The rate functions have a space-time branch that
 * hands over to rate_etas_tms and a time-only branch that puts one total in element 1.
 */
#include "forecast_steps.h"

#include <cmath>
#include <string>

#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "shared.h"
#include "spacefunc.h"

namespace {
constexpr double ln10 = 2.302585092994046;
constexpr float rsub_km = 30.0f;  // cells nearer an event are integrated over their sub-cells

}  // namespace

float sum_cells(const float* v, int ncells) {
  float s = 0.0f;
  for (int j = 1; j <= ncells; ++j) s += v[j];
  return s;
}

void open_forecast_files(const std::string& log, const std::string& answers) {
  open_log(log);
  par.pi = 3.1415927f;
  open_answers(answers);
}

// Returns true only for the answer 0. With any other answer `w.catfile` is left alone and the
// window is asked for with a null learning date.
bool answer_forecast_window(window_answers& w, bool echo_times) {
  optional_window_dates q{.learn = "enter the starting time of the learning catalog",
                          .start = "enter the starting time of forecasting",
                          .end = "enter the ending time of forecasting"};
  if (echo_times) {
    q.learn_time = "tstart";
    q.start_time = "tstart_for";
    q.end_time = "tend_for";
  }
  const bool learn = ask_int("Learning catalog?(yes=0,no=1)", "learn_flag") == 0;
  date_answer learn_date{};
  if (learn) {
    w.catfile = answer_catalogue("catalog file");
    learn_date = answer_learning_date(w, q);
  }
  answer_window_after_learning(w, q, learn ? &learn_date : nullptr);
  return learn;
}

// Rescales the cell values to sum to `par.mu`: values 1 and 3 with mu 0.5 become 0.125 and 0.375.
// The sum is taken first because the loop overwrites what it is made of.
int read_forecast_grid(const std::string& gridfile, float step) {
  // The grid reader makes sure there is a cell and that the values sum to
  // more than 0.
  const int ncells = read_grid(gridfile, step);
  const float sum_mu = sum_cells(grid.valcell, ncells);
  for (int i = 1; i <= ncellmax; ++i) grid.valcell[i] = (grid.valcell[i] * par.mu) / sum_mu;
  return ncells;
}

// Every entry gets the whole of `par.mu`, not a share of it as in read_forecast_grid.
void uniform_background() {
  for (int i = 1; i <= ncellmax; ++i) grid.valcell[i] = par.mu;
}

void answer_subcells(forecast_cells& g, float step) {
  reserve_subcells();
  g.rsub = rsub_km;
  g.isub = ask_int("do you want subcells?", "isub");
  // Each cell becomes its own single sub-cell, so the index (j-1)*nsub + l reduces to j.
  if (g.isub != 1) {
    g.nsub = 1;
    for (int j = 1; j <= g.ncells; ++j) {
      gridsb.xsub[j] = grid.xcell[j];
      gridsb.ysub[j] = grid.ycell[j];
      gridsb.areasub[j] = grid.areacell[j];
    }
    return;
  }
  float subsize = 0;
  read_free(answers_unit, "subsize", subsize);
  wfree(ilog, subsize);
  // Written as a negation so that a size that is not a number is refused too.
  if (!(subsize > 0.0f))
    answer_fault(answers_unit, "the sub-cell size must be positive, got " + num(subsize));
  // The 1e5 limit is tested before any rounding, and the count is formed in double precision, so
  // an extreme ratio cannot overflow an integer.
  const float side = step / subsize;
  // nsub sub-cells per cell, at (j-1)*nsub + l: the count must fit the
  // sub-cell arrays and match the sub-cells laid out for every cell.
  if (!(side < 1.0e5f) ||
      static_cast<double>(std::lround(side)) * static_cast<double>(std::lround(side)) * g.ncells >
          static_cast<double>(nsubmax))
    answer_fault(answers_unit, "sub-cells: " + std::to_string(g.ncells) + " cells of side " +
                                   num(step) + " split by " + num(subsize) + " exceed " +
                                   std::to_string(nsubmax) + " sub-cells");
  // A step of 0.1 with size 0.05 gives n1 = 2 and nsub = 4; a ratio below one half rounds to 0 and
  // is refused next.
  const long n1 = std::lround(side);
  g.nsub = static_cast<int>(n1 * n1);
  if (g.nsub == 0)
    answer_fault(answers_unit, "sub-cells: the sub-cell size " + num(subsize) +
                                   " gives no sub-cell in a cell of side " + num(step));
  int nsubtot = 0;
  assign_subcells(grid.ycell, grid.xcell, g.ncells, step, subsize, nsubtot, gridsb.ysub,
                  gridsb.xsub, gridsb.areasub);
  // `nsubtot` is compared as one more than the number of sub-cells laid out.
  if (static_cast<long>(nsubtot) - 1 != static_cast<long>(g.nsub) * g.ncells)
    answer_fault(answers_unit, "sub-cells: the size " + num(subsize) + " lays out " +
                                   std::to_string(nsubtot - 1) + " sub-cells over " +
                                   std::to_string(g.ncells) + " cells, not the " +
                                   std::to_string(g.nsub) +
                                   " per cell of (step/size) squared: the running sums of the "
                                   "sub-cell centres, in single precision, pass the cells' "
                                   "edges; choose a larger size that divides the cell side");
}

// Bins are a tenth wide, centred on `mag0` and numbered from 1: with mag0 3.0, magnitude 3.2 falls
// in bin 3. A magnitude a tenth below mag0 would give 0. The two rules can differ only through
// rounding near a bin edge.
void fill_magnitude_bins(int first, int last, bin_rule rule, int* nmg) {
  for (int i = first; i <= last; ++i) {
    const double diff = cat.xmag[i] - par.mag0;
    const long bin =
        rule == bin_rule::over_tenth ? std::lround(diff / 0.1) : std::lround(diff * 10.0);
    nmg[i] = static_cast<int>(bin) + 1;
  }
}

void learning_phase_rate(bool spacetime, forecast_cells& g, int nlearn, float tlength,
                         const float* ftime1, const int* nmg, float* rate_for) {
  if (spacetime) {
    rate_etas_tms(0, nlearn, g, 0, tlength, ftime1, nmg, rate_for);
    return;
  }
  // The time-only model is treated as one cell, and the caller's record is changed to say so.
  g.ncells = 1;
  float s = 0.0f;
  for (int i = 1; i <= nlearn; ++i) s += ftime1[i];
  rate_for[1] = s + par.mu * tlength;
}

// Only events nlearn+1 to nev count, and the time-only sum has no background term; with no such
// events it is 0.
void simulated_event_rate(bool spacetime, const forecast_cells& g, int nlearn, int nev,
                          float tlength, const float* ftime2, const int* nmg, float* rate) {
  if (spacetime) {
    for (int j = 1; j <= ncellmax; ++j) rate[j] = 0.0f;
    rate_etas_tms(nlearn, nev - nlearn, g, 1, tlength, ftime2, nmg, rate);
    return;
  }
  float s = 0.0f;
  for (int i = nlearn + 1; i <= nev; ++i) s += ftime2[i];
  rate[1] = s;
}

// Computes 10^(-b*(mag0_for - mag0)): b = 1 and a threshold one unit higher give 0.1. `grouped`
// changes only the order of the products, hence at most the last digits.
float gutenberg_richter_factor(float mag0_for, float mag0, float bvalue, bool grouped) {
  const double diff = mag0_for - mag0;
  const double b = bvalue;
  return static_cast<float>(grouped ? std::exp(-diff * (b * ln10)) : std::exp(-(diff * b) * ln10));
}
