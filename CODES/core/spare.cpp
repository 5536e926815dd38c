// Spare routines of the core library (no program of the suite calls them).
#include "spare.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fio.h"
#include "rnd.h"
#include "shared.h"
#include "sorting.h"

// ------------------------------------------------------------------ ignuin

int ignuin(int low, int high) {
  constexpr std::int64_t maxnum = 2147483561;
  const char* err = nullptr;
  if (low > high) {
    err = "LOW > HIGH in IGNUIN";
  } else if (std::int64_t{high} - low > maxnum) {
    err = " ( HIGH - LOW ) > 2,147,483,561 in IGNUIN";
  }
  if (err) {
    wfree(screen, std::string_view(err));
    wfree(screen, " LOW: ", low, " HIGH: ", high);
    wfree(screen, " Abort on Fatal ERROR");
    stop_text(err);
  }
  if (low == high) return low;
  const std::int64_t width = std::int64_t{high} - low + 1;
  std::int64_t maxnow = (maxnum / width) * width;
  // The full range of 2147483562 values leaves the limit at 0, and the
  // draws would have to wait for the one value 0; every value is then in
  // range.
  if (maxnow == 0) maxnow = maxnum;
  std::int64_t ign;
  do {
    ign = ignlgi() - 1;
  } while (ign > maxnow);
  return static_cast<int>(low + ign % width);
}

// ----------------------------------------------------------------- grid_km
//
// Near-equal-area nodes on the sphere.  The hemisphere is cut into N shares
// of `area`: a polar cap of three shares around the pole, then B latitude
// bands from the cap down to the equator, each holding a whole number of
// shares with one node per share on its lower latitude.  The southern
// hemisphere mirrors the northern one.

namespace {

struct hemisphere {
  std::vector<float> lat, lon;
  std::vector<int> band_count;  // kept nodes of each band, from the pole
};

bool inside_region(float lat, float lon) {
  return region.xlatmin <= lat && lat <= region.xlatmax && region.xlonmin <= lon &&
         lon <= region.xlonmax;
}

float snap(float x) { return std::fabs(x) <= 1e-6f ? 0.0f : x; }

void store_node(hemisphere& h, const hemisphere& other, int nmax, float lat, float lon) {
  if (static_cast<int>(h.lat.size()) >= nmax) {
    wfree(screen, "too much nodes");
    stop_run();
  }
  // Both hemispheres share the one node table of nmax columns.
  if (static_cast<long>(h.lat.size() + other.lat.size()) >= nmax)
    fatal(
        "grid_km: the two hemispheres together hold more than " + std::to_string(nmax) +
        " nodes (the capacity of the node table); use a larger area per node or a smaller region");
  h.lat.push_back(lat);
  h.lon.push_back(lon);
  ++h.band_count.back();
}

void new_band(hemisphere& h, const hemisphere& other, int nmax) {
  // nperband holds the bands of both hemispheres.
  if (static_cast<long>(h.band_count.size() + other.band_count.size()) >= nmax)
    fatal("grid_km: more than " + std::to_string(nmax) +
          " latitude bands (the capacity of the band table)");
  h.band_count.push_back(0);
}

}  // namespace

void grid_km(float& area, int& ng, float (*g)[2], int nmax, int& nband, int* nperband, int* iband,
             int* ipos) {
  const float r = 6371.0f;
  const float pi = 3.1415927f;
  const float pih = 1.5707964f;
  const float deg = 180.0f / pi;

  for (int i = 0; i <= nmax; ++i) {
    nperband[i] = 0;
    iband[i] = 0;
    ipos[i] = 0;
  }
  hemisphere north, south;

  const float hemi = 2.0f * pi * (r * r);
  // The polar cap of three shares needs area < hemi/3; the share count
  // must be a 4-byte integer.
  if (!(area > 0.0f && area < hemi / 3.0f && hemi / area < 2.0e9f))
    fatal("grid_km: area per node " + std::to_string(area) +
          " km^2 out of range (it must lie between hemisphere/2e9 and a third of the hemisphere, " +
          std::to_string(hemi) + " km^2)");
  int nshares = static_cast<int>(std::lround(hemi / area));
  if (hemi - static_cast<float>(nshares) * area <= 0.0f) {
    nshares = nshares - 1;
  } else {
    nshares = nshares + 1;
  }
  area = static_cast<float>(static_cast<double>(hemi) / static_cast<double>(nshares));
  wfree(screen, "Area emisfero= ", hemi);
  wfree(screen, "Area calcolata= ", area);
  wfree(screen, "N.ro aree= ", nshares);
  wfree(screen, "Diff= ", hemi - static_cast<float>(nshares) * area);

  // Polar caps: three nodes each.
  const float theta = std::asin(1.0f - 3.0f * area / hemi);
  const float cap_lat = theta * deg;
  new_band(north, south, nmax);
  new_band(south, north, nmax);
  for (const float lon : {120.0f, 240.0f, 360.0f}) {
    if (inside_region(cap_lat, lon)) store_node(north, south, nmax, cap_lat, lon);
  }
  for (const float lon : {120.0f, 240.0f, 360.0f}) {
    if (inside_region(-cap_lat, lon)) store_node(south, north, nmax, -cap_lat, lon);
  }

  // Bands from the cap towards the equator.
  const int nb = static_cast<int>(std::lround(theta / (pih - theta)));
  float h = theta / static_cast<float>(nb);
  const float latlim = std::fmax(std::fabs(region.xlatmin), std::fabs(region.xlatmax));
  float phiu = theta;
  float asum = 0.0f;
  for (int k = 1; k <= nb; ++k) {
    const int c =
        static_cast<int>(std::lround(hemi * (std::sin(phiu) + std::sin(h - phiu)) / area));
    const float phil = std::asin(std::sin(phiu) - static_cast<float>(c) * area / hemi);
    asum = asum + static_cast<float>(c) * area;
    const float lat = phil * deg;
    if (lat <= latlim) {
      new_band(north, south, nmax);
      new_band(south, north, nmax);
      const float dlon = static_cast<float>(2.0 * static_cast<double>(pi) / c);
      for (int j = 1; j <= c; ++j) {
        const float lon = snap(static_cast<float>(
            static_cast<double>(j) * static_cast<double>(dlon) * static_cast<double>(deg)));
        const float latn = snap(lat);
        const float lats = snap(-lat);
        if (inside_region(latn, lon)) store_node(north, south, nmax, latn, lon);
        if (inside_region(lats, lon)) store_node(south, north, nmax, lats, lon);
      }
    }
    if (k < nb) h = phil / static_cast<float>(nb - k);
    phiu = phil;
  }

  const int nn = static_cast<int>(north.lat.size());
  const int ns = static_cast<int>(south.lat.size());
  wfree(screen, "Area calcolata effettivamente= ", asum);
  wfree(screen, "Diff. con area stimata= ", static_cast<float>(nshares) * area - asum);
  wfree(screen, "Diff. con area emisfero= ", hemi - asum);
  wfree(screen, nn);
  wfree(screen, ns);

  // Node table: the northern nodes as created, then the southern bands
  // from the equator back to the pole, each band in its own order.
  const int nbn = static_cast<int>(north.band_count.size());
  const int nbs = static_cast<int>(south.band_count.size());
  int m = 0, b = 0;
  int first = 0;
  for (int kb = 0; kb < nbn; ++kb) {
    ++b;
    nperband[b] = north.band_count[kb];
    for (int p = 1; p <= north.band_count[kb]; ++p) {
      ++m;
      g[m][0] = north.lat[first + p - 1];
      g[m][1] = north.lon[first + p - 1];
      iband[m] = b;
      ipos[m] = p;
    }
    first += north.band_count[kb];
  }
  std::vector<int> band_start(nbs + 1, 0);
  for (int kb = 0; kb < nbs; ++kb) band_start[kb + 1] = band_start[kb] + south.band_count[kb];
  for (int kb = nbs - 1; kb >= 0; --kb) {
    ++b;
    nperband[b] = south.band_count[kb];
    for (int p = 1; p <= south.band_count[kb]; ++p) {
      ++m;
      g[m][0] = south.lat[band_start[kb] + p - 1];
      g[m][1] = south.lon[band_start[kb] + p - 1];
      iband[m] = b;
      ipos[m] = p;
    }
  }
  ng = nn + ns;
  nband = nbn + nbs;
  int total = 0;
  for (int kb = 1; kb <= nband; ++kb) total += nperband[kb];
  wfree(screen, ng, nbn, nbs, total);
  wfree(screen, nperband[1], nperband[nband]);
  wfree(screen, "****", m, ng, iband[1], ipos[1], iband[ng], ipos[ng]);

  read_free(5, "the closing record of the node grid");
}

// ------------------------------------------------------ assign_subcells_km

namespace {
// Saved node table of the driver: (latitude, longitude) of each node.
float gnodes[nsubmax + 1][2];
}  // namespace

void assign_subcells_km(const float* ycell, const float* xcell, int ncells, float step, float subkm,
                        float* sublat, float* sublon, int& nband, int* nperband, int* iband,
                        int* ipos) {
  float ymin = std::numeric_limits<float>::max(), ymax = -ymin;
  float xmin = ymin, xmax = -ymin;
  for (int i = 1; i <= ncells; ++i) {
    if (ycell[i] < ymin) ymin = ycell[i];
    if (ycell[i] > ymax) ymax = ycell[i];
    if (xcell[i] < xmin) xmin = xcell[i];
    if (xcell[i] > xmax) xmax = xcell[i];
  }
  const float half = 0.5f * step;
  region.xlatmin = ymin - half;
  region.xlatmax = ymax + half;
  region.xlonmin = xmin - half;
  region.xlonmax = xmax + half;
  wfree(screen, region.xlatmin, region.xlatmax, region.xlonmin, region.xlonmax);

  float area = subkm * subkm;
  wfree(screen, area);
  int ng = 0;
  grid_km(area, ng, gnodes, nsubmax, nband, nperband, iband, ipos);
  wfree(screen, "ng", ng);
  wfree(screen, gnodes[1][0], gnodes[1][1]);
  wfree(screen, gnodes[ng][0], gnodes[ng][1]);
  for (int m = 1; m <= nsubmax; ++m) {
    sublat[m] = gnodes[m][0];
    sublon[m] = gnodes[m][1];
  }
}

// --------------------------------------------------------- select_grid_eqk

void select_grid_eqk(int nlearn, int ntarget, int ncells, float dmarg, int& nsel, int* isel) {
  const int ntot = nlearn + ntarget;
  if (ntot > nevmax)
    fatal("select_grid_eqk: " + std::to_string(ntot) + " events, more than the " +
          std::to_string(nevmax) + " rows of the working catalogue");
  if (ncells > ncellmax)
    fatal("select_grid_eqk: " + std::to_string(ncells) + " cells, more than the " +
          std::to_string(ncellmax) + " cells of the grid");
  float ymin = std::numeric_limits<float>::max(), ymax = -ymin;
  float xmin = ymin, xmax = -ymin;
  for (int i = 1; i <= ntot; ++i) {
    if (cat.ylat[i] < ymin) ymin = cat.ylat[i];
    if (cat.ylat[i] > ymax) ymax = cat.ylat[i];
    if (cat.xlon[i] < xmin) xmin = cat.xlon[i];
    if (cat.xlon[i] > xmax) xmax = cat.xlon[i];
  }
  const float ylo = ymin - dmarg, yhi = ymax + dmarg;
  const float xlo = xmin - dmarg, xhi = xmax + dmarg;
  nsel = 0;
  for (int j = 1; j <= ncells; ++j) {
    if (grid.ycell[j] >= ylo && grid.ycell[j] <= yhi && grid.xcell[j] >= xlo &&
        grid.xcell[j] <= xhi)
      isel[++nsel] = j;
  }
}

// ------------------------------------------------------------------ pbinom

float pbinom(int n, int k, float p) {
  const float lp = std::log(p);
  const float lq = std::log(1.0f - p);
  float sum = 0.0f;
  for (int i = k; i <= n; ++i) {
    float lnc = 0.0f;
    for (int j = 1; j <= i; ++j)
      lnc = static_cast<float>(static_cast<double>(lnc) + std::log(static_cast<double>(n - j + 1) /
                                                                   static_cast<double>(i - j + 1)));
    const double ex = static_cast<double>(lnc) + static_cast<double>(i) * static_cast<double>(lp) +
                      static_cast<double>(n - i) * static_cast<double>(lq);
    sum = sum + std::exp(static_cast<float>(ex));
  }
  return sum;
}

// ------------------------------------------------------------ do_grid_perc

void do_grid_perc(float* a, int n, float perc, int ncells, float* out) {
  if (ncells > perc_rows)
    fatal("do_grid_perc: " + std::to_string(ncells) + " cells, more than the " +
          std::to_string(perc_rows) + " rows of the sample table");
  int m = static_cast<int>(static_cast<float>(n) * perc);
  if (m < 1) m = 1;
  if (m > n) m = n;
  std::vector<float> row(static_cast<std::size_t>(n > 0 ? n : 0) + 1);
  for (int i = 1; i <= ncells; ++i) {
    for (int j = 1; j <= n; ++j) row[j] = a[static_cast<long>(j - 1) * perc_rows + i];
    sort(n, row.data());
    for (int j = 1; j <= n; ++j) a[static_cast<long>(j - 1) * perc_rows + i] = row[j];
    out[i] = n >= 1 ? row[m] : 0.0f;
  }
}

// ------------------------------------------------------------------- dsort
//
// Quicksort on (value descending, initial position ascending): a strict
// order on the pairs, so that equal values keep the order of their
// positions.  The middle element is the pivot; segments of at most 12
// elements are finished by straight insertion; the larger part of each
// partition waits on the stack while the smaller one is processed.

void dsort(float* a, int n, int* idx) {
  for (int i = 1; i <= n; ++i) idx[i] = i;
  if (n <= 1) return;
  auto before = [&](float va, int ia, float vb, int ib) {
    return va > vb || (va == vb && ia < ib);
  };
  std::vector<std::pair<int, int>> stack;
  int lo = 1, hi = n;
  for (;;) {
    if (hi - lo + 1 <= 12) {
      for (int i = lo + 1; i <= hi; ++i) {
        const float v = a[i];
        const int id = idx[i];
        int j = i - 1;
        while (j >= lo && before(v, id, a[j], idx[j])) {
          a[j + 1] = a[j];
          idx[j + 1] = idx[j];
          --j;
        }
        a[j + 1] = v;
        idx[j + 1] = id;
      }
      if (stack.empty()) return;
      lo = stack.back().first;
      hi = stack.back().second;
      stack.pop_back();
      continue;
    }
    const int mid = lo + (hi - lo) / 2;
    const float pv = a[mid];
    const int pi = idx[mid];
    int i = lo, j = hi;
    while (i <= j) {
      while (i < hi && before(a[i], idx[i], pv, pi)) ++i;
      while (j > lo && before(pv, pi, a[j], idx[j])) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        std::swap(idx[i], idx[j]);
        ++i;
        --j;
      }
    }
    // Parts lo..j and i..hi.
    if (j - lo < hi - i) {
      stack.emplace_back(i, hi);
      hi = j;
    } else {
      stack.emplace_back(lo, j);
      lo = i;
    }
  }
}
