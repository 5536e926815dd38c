// The guard of the declustering programs against an undefined triggering
// probability.
#pragma once

#include <cmath>
#include <string>

#include "fio.h"
#include "worktables.h"

// A target row whose total intensity is zero (an event outside the grid with
// no earlier event to trigger it, or mu = 0 with no earlier event) gets the
// quotient 0/0 as its triggering probability; writing it would put a NaN
// into the results, so the run stops and names the row.
inline void stop_on_undefined_rho(int nlearn, int ntot, const float* rho) {
  for (int i = nlearn + 1; i <= ntot; ++i) {
    if (std::isfinite(rho[i])) continue;
    fatal("triggering probability of row " + std::to_string(i) + " (" +
          std::to_string(wdates.year1[i]) + "-" + std::to_string(wdates.month1[i]) + "-" +
          std::to_string(wdates.day1[i]) +
          ") is undefined: its total intensity is zero or not finite (an event outside the "
          "grid with no earlier event to trigger it, or mu = 0 with no earlier event)");
  }
}
