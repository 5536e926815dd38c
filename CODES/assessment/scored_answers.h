// Answers and the grid shared by the programs that score given parameters:
// fitscore and fitscore_scan ask for the same window with the same
// questions and sum the values of their background grid; fitscore and
// warptest ask for the parameters with the same echoes.
#pragma once

#include <string>

#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "shared.h"

// The space-time switch, the time unit, the catalogue, mag0, depthmax and
// the three dates of the log-likelihood window (echoed without their times).
inline window_answers answer_loglik_window() {
  window_answers w;
  w.ispacetime = answer_spacetime();
  w.itimeunit = answer_timeunit();
  w.catfile = answer_catalogue(" ENTER CATALOG FILE NAME");
  answer_mag0_depthmax(w);
  answer_window_dates(w,
                      {"enter the starting time of learning period",
                       "enter the starting time for loglik calculation",
                       "enter the ending time for loglik calculation"},
                      false);
  return w;
}

// The parameters of the scored model into e: mu, k, p, c, alpha and, in the
// space-time model, d, q, gamma, each echoed "(a12 g15.4)" under its name
// and a blank and checked (check_param); p and q are made 1.000001 and
// 1.001 after their echoes.
inline void answer_scored_params(etas_params& e, bool spacetime) {
  answer_time_params(e, " ");
  if (spacetime) answer_space_params(e, false, " ");
}

// The background grid into `grid`, `grid2` and `region`; the sum of its
// values, in cell order, on the log as "sum_mu", after the cell count
// "ncells" when log_ncells.  Returns the sum.
inline float read_grid_summed(const std::string& gridfile, float step, bool log_ncells,
                              int& ncells) {
  ncells = read_grid(gridfile, step);
  if (log_ncells) wfree(ilog, "ncells", ncells);
  float sum_mu = 0;
  for (int c = 1; c <= ncells; ++c) sum_mu += grid.valcell[c];
  wfmt(ilog, "(a12 g15.4)", "sum_mu ", sum_mu);
  return sum_mu;
}
