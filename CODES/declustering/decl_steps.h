// The step shared by the declustering programs bgsplit and bgodds: the
// triggering probability of every target event.
#pragma once

#include "shared.h"

// rho(nlearn + 1..nlearn + ntarget): the probability that each target event
// was triggered, by prob_etas_tms (space-time) or prob_etas_tm.  Reads the
// pair rows (pair_rows.h: computed from `cat` in both programs) and backev;
// writes rho.
void triggering_probabilities(bool spacetime, const etas_params& e, float mag0, int nlearn,
                              int ntarget);
