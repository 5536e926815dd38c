// Expected direct offspring of events in a forecast window: the Omori
// integral of each event's triggering rate over the part of the window
// after it.
#include <cmath>

#include "etas.h"

void omori_window_offspring(int first, int last, float tstart, float tend, bool from_own_time,
                            float* offspring) {
  const float omp = 1.0f - par.p;
  const float pm1 = par.p - 1.0f;
  // An event inside the window starts its integral at its own time, where
  // (t - t + c)^(1-p) is c^(1-p) for every event.
  const float own_start = powf(par.c, omp);
  for (int i = first; i <= last; ++i) {
    const float at_start = from_own_time ? own_start : powf(tstart - cat.t[i] + par.c, omp);
    const float at_end = powf(tend - cat.t[i] + par.c, omp);
    const float integral = (at_start - at_end) / pm1;
    offspring[i] = expf((cat.xmag[i] - par.mag0) * par.alpha) * integral * par.k;
  }
}
