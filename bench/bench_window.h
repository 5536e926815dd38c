// A window of a real catalogue for the benchmarks, read and tabulated by
// the suite's own reader and working-catalogue steps: HORUS (central
// Italy), Mw >= 2.0 from 2016-08-01 in days, the first ntot events, one
// tenth of them learning events, the target period ending a day after the
// last event.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "catalog.h"
#include "dates.h"
#include "fio.h"
#include "grid.h"
#include "shared.h"
#include "worktables.h"

namespace bench {

struct window {
  int nlearn = 0, ntarget = 0, ntot = 0;
  float tstart = 0, tend = 0, tlength = 0;
  bool spacetime = false;
};

constexpr float mag0 = 2.0f;

// Fills cat, dtend, dtstart, dmag, tpair and, for the space-time model,
// r2pair and rpair.  Reloads only when the window changes.
inline const window& horus_window(int ntot, bool spacetime) {
  static window w;
  if (w.ntot == ntot && (w.spacetime || !spacetime)) return w;
  if (!unit_is_open(27)) {
    ilog = 27;
    open_unknown(ilog, "/dev/null");
  }
  static float t[nevmax + 1], ylat[nevmax + 1], xlon[nevmax + 1], xmag[nevmax + 1], dep[nevmax + 1];
  float t0 = 0;
  int day = 1;
  convers_date_time_day(2016, 2016, 8, day, 0, 0, 0.0f, t0);
  int ncat = 0;
  read_cat(DATA_DIR "/horus_central_italy_2015_m20.txt", 0, 2016, mag0, 1000.0f, t0, 1.0e9f, ncat,
           t, ylat, xlon, xmag, dep);
  if (ncat < ntot) {
    std::fprintf(stderr, "the window holds only %d events\n", ncat);
    std::exit(1);
  }
  for (int i = 1; i <= ntot; ++i) {
    cat.t[i] = t[i];
    cat.ylat[i] = ylat[i];
    cat.xlon[i] = xlon[i];
    cat.xmag[i] = xmag[i];
  }
  w.ntot = ntot;
  w.nlearn = ntot / 10;
  w.ntarget = ntot - w.nlearn;
  w.tstart = cat.t[w.nlearn];
  w.tend = cat.t[ntot] + 1.0f;
  w.tlength = w.tend - w.tstart;
  w.spacetime = spacetime;
  step_t_variant v;
  v.keep_rpair = true;
  step_t(w.nlearn, ntot, w.tstart, w.tend, mag0, spacetime ? 1 : 0, v);
  return w;
}

}  // namespace bench
