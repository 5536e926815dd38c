// Transformed (residual) times of the target events.  Reads cat (times),
// tpair (its rows through pair_rows.h), dmag and dtstart; writes none
// (results go to tau).
#pragma once

#include "shared.h"

// The time-only model: mu, k, p, c and alpha of e enter.
void compute_residuals(int nlearn, int ntarget, const etas_params& e, float tstart, float* tau);
