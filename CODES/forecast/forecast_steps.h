// Steps shared by the forecast programs (outlookmap, outlookmap_multi and
// mapmedian; synthcat opens its files with open_forecast_files): the
// forecast dates, the background
// grid rescaled to mu with its sub-cells, the magnitude bins of the kernel
// table, the learning-phase rate and the rate of the direct aftershocks of
// one simulated continuation.
#pragma once

#include <string>

#include "frame.h"
#include "spacefunc.h"

// The kernel table of the forecasts: distances up to 1000 km, magnitude
// bins of 0.1.
constexpr float kernel_rmax_km = 1000.0f;
constexpr float kernel_dm = 0.1f;

// v(1) + ... + v(ncells), a running single-precision sum in cell order.
float sum_cells(const float* v, int ncells);

// The frame of the simulating forecast programs: ilog set, the log opened
// (status "unknown"), pi stored in par, the answers file opened (status
// "old").
void open_forecast_files(const std::string& log, const std::string& answers);

// The learning catalogue and the window of a forecast: the answer
// "Learning catalog?(yes=0,no=1)" (any value but 0: none), then, with a
// learning catalogue, its file name and the start of its period (whose year
// becomes year0), and the start and the end of the forecast window (the
// start sets year0 without a learning catalogue).  Each date is echoed as
// its six fields; with echo_times (mapmedian) each echo is followed by a
// line with its time ("tstart", "tstart_for", "tend_for").  Stops at the
// answer when the learning catalogue starts after the window or the window
// ends before it starts.  Uses w.itimeunit; sets w.catfile, w.year0,
// w.tlearn, w.tstart, w.tend.  Returns whether a learning catalogue is read.
bool answer_forecast_window(window_answers& w, bool echo_times);

// read_grid into the shared grid records, then every slot of valcell
// rescaled to valcell * mu / (sum of valcell over the cells), so that the
// cells' background rates sum to mu.  Reads par.mu; writes grid, grid2.
// Returns the number of cells.
int read_forecast_grid(const std::string& gridfile, float step);
// The time-only background: valcell = mu in every slot.
void uniform_background();

// The answer "do you want subcells?" and, for 1, the sub-cell side: the
// sub-cells of every cell (gridsb) and their number per cell,
// (step / subsize) rounded, squared.  Without sub-cells each cell is its
// own sub-cell.  Cells within 30 km of an event are the ones integrated
// over their sub-cells.  Reads grid; writes gridsb and g.isub, g.nsub,
// g.rsub.
void answer_subcells(forecast_cells& g, float step);

// Column of the kernel table (magnitude bin) of a magnitude.  The
// single-process forecasts multiply the difference xmag - mag0 by 10, the
// multi-process one divides it by the double 0.1, as each has always done
// and as its stored forecasts were made.  The two agree but where
// (xmag - mag0) * 10 lies on a half: a difference of exactly 0.25 gives
// bin 4 by the product and bin 3 by the division (0.25 / 0.1 is just
// below 2.5 in double precision).
enum class bin_rule { times_ten, over_tenth };
// nmg(i) for rows first..last of cat.  Reads cat (xmag) and par (mag0).
void fill_magnitude_bins(int first, int last, bin_rule rule, int* nmg);

// Learning-phase rate of every cell: the background in the window plus the
// direct aftershocks ftime1 of the learning events rows 1..nlearn.
// Space-time: rate_etas_tms over the cells of g; time-only: one cell, the
// sum of ftime1 plus mu * tlength (g.ncells becomes 1).  Reads grid,
// gridsb, par (mu); writes rate_for.
void learning_phase_rate(bool spacetime, forecast_cells& g, int nlearn, float tlength,
                         const float* ftime1, const int* nmg, float* rate_for);

// Rate of one continuation, from its simulated rows nlearn + 1..nev: their
// direct aftershocks ftime2 placed in the cells (space-time, rate cleared
// first in every slot) or summed (time-only, rate(1)).
void simulated_event_rate(bool spacetime, const forecast_cells& g, int nlearn, int nev,
                          float tlength, const float* ftime2, const int* nmg, float* rate);

// Gutenberg-Richter factor from mag0 to the forecast magnitude,
// 10^(-bvalue * (mag0_for - mag0)) as exp(-(diff * bvalue) * ln 10), the
// difference in single and the rest in double precision; the
// multi-process forecast groups it as exp(-diff * (bvalue * ln 10)).
float gutenberg_richter_factor(float mag0_for, float mag0, float bvalue, bool grouped);
