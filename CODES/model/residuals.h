// Transformed (residual) times of the target events.
#pragma once

void compute_residuals(int nlearn, int ntarget, const float* xpar, float tstart, float* tau);
