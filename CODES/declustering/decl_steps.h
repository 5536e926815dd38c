// Steps shared by the declustering programs bgsplit and bgodds: the ETAS
// parameters they are given, the background grid and the triggering
// probability of every target event.
#pragma once

#include <string>

// The parameters as answered (p made 1.000001 after its echo, q made 1.001
// before it), and in the space-time model the grid file and its cell side.
struct etas_answers {
  float mu = 0, k = 0, p = 0, c = 0, alpha = 0;
  float d = 0, q = 0, gamma = 0;  // space-time only
  std::string gridfile;
  float step = 0;
};

// Answers mu to alpha and, in the space-time model, d, q, gamma, each echoed
// "(a12 g15.4)" under its own name.
etas_answers answer_etas_params(bool spacetime);
// The cell side "STEP", echoed "(a12 g15.4)" and checked above 0.
void answer_cell_side(etas_answers& e);

// rho(nlearn + 1..nlearn + ntarget): the probability that each target event
// was triggered, by prob_etas_tms (space-time) or prob_etas_tm.  Reads the
// pair tables and backev; writes rho.
void triggering_probabilities(bool spacetime, const etas_answers& e, float mag0, int nlearn,
                              int ntarget);
