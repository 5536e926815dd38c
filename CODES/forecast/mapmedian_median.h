// Median of an odd number of values by successive binning (mapmedian).
#pragma once

// Median of x(1..n) (x[1..n], 1-based), reordered on return; sets imed to
// the position of the median where the search leaves it.  An even n gives
// 0 and leaves imed alone.
float bmedian(int n, float* x);
