// Test helper: load a window of a real catalogue straight into the working
// catalogue and fill the per-event helpers and the pair tables, without the
// suite's own reader (so the model tests do not depend on it).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "shared.h"

namespace model_test {

// Days from 00:00 of 1 January year0 to the given date (proleptic Gregorian).
inline double days_since(int year0, int y, int mo, int d, int h, int mi, double sec) {
  auto leap = [](int yy) { return (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0; };
  static const int cum[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  double days = 0;
  for (int yy = year0; yy < y; ++yy) days += leap(yy) ? 366 : 365;
  days += cum[mo - 1] + (mo > 2 && leap(y) ? 1 : 0) + (d - 1);
  return days + (h + (mi + sec / 60.0) / 60.0) / 24.0;
}

// Simple planar distance in km (the model only needs some distance table).
inline float flat_dist(float lat1, float lon1, float lat2, float lon2) {
  const float kmdeg = 111.19f;
  const float cl = cosf(0.5f * (lat1 + lat2) * 0.017453293f);
  const float dx = (lon1 - lon2) * cl * kmdeg;
  const float dy = (lat1 - lat2) * kmdeg;
  return sqrtf(dx * dx + dy * dy);
}

struct window {
  int nlearn = 0, ntarget = 0;
  float tstart = 0, tend = 0;
};

// Events with magnitude >= mag0 and tlearn < t <= tend (days since year0,
// in single precision); rows with t <= tstart are learning events.  At most
// nmax rows.  Fills cat, dtend, dtstart, dmag, tpair and (if spacetime)
// r2pair and rpair.  Returns false when the file cannot be read.
inline bool load_window(const std::string& file, int year0, float mag0, float tlearn, float tstart,
                        float tend, int nmax, bool spacetime, window& w) {
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return false;
  char line[256];
  int n = 0;
  w = window{};
  w.tstart = tstart;
  w.tend = tend;
  while (n < nmax && std::fgets(line, sizeof line, f)) {
    int y, mo, d, h, mi;
    float sec, lat, lon, dep, mag;
    if (std::sscanf(line, "%d %d %d %d %d %f %f %f %f %f", &y, &mo, &d, &h, &mi, &sec, &lat, &lon,
                    &dep, &mag) != 10)
      continue;
    if (y < year0 || mag < mag0) continue;
    const float t = static_cast<float>(days_since(year0, y, mo, d, h, mi, sec));
    if (t <= tlearn) continue;
    if (t > tend) break;
    ++n;
    cat.t[n] = t;
    cat.xmag[n] = mag;
    cat.ylat[n] = lat;
    cat.xlon[n] = lon < 0 ? lon + 360.0f : lon;
    if (t <= tstart) w.nlearn = n;
  }
  std::fclose(f);
  w.ntarget = n - w.nlearn;
  for (int i = 1; i <= n; ++i) {
    dtend[i] = tend - cat.t[i];
    dtstart[i] = i <= w.nlearn ? tstart - cat.t[i] : 0.0f;
    dmag[i] = cat.xmag[i] - mag0;
  }
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) {
      const long l = pair_index(i, j);
      tpair[l] = cat.t[i] - cat.t[j];
      if (spacetime) {
        const float r = flat_dist(cat.ylat[i], cat.xlon[i], cat.ylat[j], cat.xlon[j]);
        rpair[l] = r;
        r2pair[l] = r * r;
      }
    }
  return true;
}

}  // namespace model_test
