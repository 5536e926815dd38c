// Transformed (residual) times of the target events.  Reads cat (times),
// tpair (its rows through pair_rows.h), dmag and dtstart; writes none
// (results go to tau).
#pragma once

void compute_residuals(int nlearn, int ntarget, const float* xpar, float tstart, float* tau);
