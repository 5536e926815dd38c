// The spatial kernel tabulated by distance and magnitude bin, and the
// expected number of events per cell: the background of the cell plus the
// direct aftershocks that each event is expected to place inside it.
#include <cmath>
#include <cstdio>
#include <string>

#include "fio.h"
#include "geometry.h"
#include "spacefunc.h"

namespace {

// Sub-cell points kept prepared for the distances of one call.
constexpr long subcache = 1000000;

// Rows 1..9999 of the table are read; row 10000 never.
constexpr int lastrow = nrdist - 1;

inline float table(const float* rdist_func, int ir, int jm) {
  return rdist_func[static_cast<long>(jm - 1) * nrdist + ir];
}

// Table value at a rounded distance id (km) and bin jm, 0 where the table
// has no row or no column: such pairs add nothing to a cell.
inline float kernel_at(const float* rdist_func, int id, int jm) {
  if (jm < 1 || jm > nmagbin) return 0.0f;
  if (id + 1 > lastrow) return 0.0f;
  return table(rdist_func, id + 1, jm);
}

// Rounded distance, never below 1 km.
inline int rounded_km(float r) {
  const long id = std::lround(r);
  return id < 1 ? 1 : (id > 2 * nrdist ? 2 * nrdist : static_cast<int>(id));
}

}  // namespace

void assign_spacefunc(const etas_params& e, float rmax, float mag0, float magmax, float dm,
                      float* rdist_func) {
  const float d = e.d, q = e.q, gamma = e.gamma;
  static float rdist[nrdist + 1];
  constexpr float pi = 3.1415927f;

  // Distances 0, 1, 2, ... km while they do not pass rmax.
  rdist[1] = 0.0f;
  int nrow = 1;
  while (rdist[nrow] + 1.0f <= rmax) {
    if (nrow == nrdist)
      fatal("kernel table: the largest distance " + num(rmax) + " km needs more than the " +
            std::to_string(nrdist) + " rows of the table");
    rdist[nrow + 1] = rdist[nrow] + 1.0f;
    ++nrow;
  }

  // Magnitude bins mag0, mag0 + dm, ... while they do not pass magmax + dm/2.
  static float esp2[nmagbin + 1];  // exp(2 gamma (m - mag0)) of each bin
  float c0 = 0.0f;
  int nbin = 0;
  float m = mag0;
  do {
    if (nbin == nmagbin)
      fatal("kernel table: magnitudes " + num(mag0) + " to " + num(magmax) + " in bins of " +
            num(dm) + " need more than the " + std::to_string(nmagbin) +
            " columns of the table; the answers mag0 and magmax (the range of the simulated "
            "magnitudes) may lie at most " +
            num(dm * static_cast<float>(nmagbin - 1)) + " apart");
    ++nbin;
    esp2[nbin] = expf(2.0f * ((m - mag0) * gamma));
    c0 = ((q - 1.0f) / pi) * powf(1.0f * d * d, q - 1.0f);
    m = dm + m;
  } while (m <= 0.5f * dm + magmax);

  for (long l = 1; l <= static_cast<long>(nrdist) * nmagbin; ++l) rdist_func[l] = 0.0f;

  for (int ir = 1; ir <= nrow; ++ir) {
    const float r = rdist[ir];
    for (int j = 1; j <= nbin; ++j) {
      const float x = esp2[j] * (d * d) + r * r;
      const float a = c0 * powf(esp2[j], q - 1.0f);
      rdist_func[static_cast<long>(j - 1) * nrdist + ir] = powf(x, -q) * a;
    }
  }
}

void rate_etas_tms(int nlearn, int ntarget, const forecast_cells& g, int iacc, float tlength,
                   const float* wtrig, const int* nmg, float* rate) {
  const int ncells = g.ncells, isub = g.isub, nsub = g.nsub;
  const float rsub = g.rsub;
  const float* const rdist_func = g.rdist_func;
  if (iacc == 0)
    for (int j = 1; j <= ncells; ++j) rate[j] = grid.valcell[j] * tlength;
  if (ntarget <= 0) return;

  // The per-point part of every cell-centre distance, once per call.
  static dist_point centre[ncellmax + 1];
  for (int j = 1; j <= ncells; ++j) centre[j] = dist_prepare(grid.ycell[j], grid.xcell[j]);

  // The sub-cells of a cell are prepared the first time the cell is near an
  // event in this call, when they fit the cache; otherwise on the spot.
  static dist_point subpt[subcache + 1];
  static int stamp[ncellmax + 1];
  static int call = 0;
  ++call;
  const bool cached = static_cast<long>(ncells) * nsub <= subcache;

  for (int i = nlearn + 1; i <= nlearn + ntarget; ++i) {
    const dist_point ev = dist_prepare(cat.ylat[i], cat.xlon[i]);
    const int jm = nmg[i];
    for (int j = 1; j <= ncells; ++j) {
      const int id = rounded_km(dist_pre(ev, centre[j]));
      float s = 0.0f;
      if (static_cast<float>(id) <= rsub && isub == 1) {
        const long base = static_cast<long>(j - 1) * nsub;
        if (cached && stamp[j] != call) {
          for (long k = base + 1; k <= base + nsub; ++k)
            subpt[k] = dist_prepare(gridsb.ysub[k], gridsb.xsub[k]);
          stamp[j] = call;
        }
        for (int l = 1; l <= nsub; ++l) {
          const long k = base + l;
          const int idl = rounded_km(
              dist_pre(ev, cached ? subpt[k] : dist_prepare(gridsb.ysub[k], gridsb.xsub[k])));
          s += gridsb.areasub[k] * kernel_at(rdist_func, idl, jm);
        }
      } else {
        s = grid.areacell[j] * kernel_at(rdist_func, id, jm);
      }
      rate[j] = wtrig[i] * s + rate[j];
    }
  }
}
