// Grids of square cells: grid and cell-centre files, cell boxes and areas,
// sub-cells, the cell of each event, events near the grid, grid result
// files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "fio.h"
#include "geometry.h"
#include "grid.h"
#include "units.h"

namespace {

constexpr float huge_value = 3.4028235e38f;

// Box and area of cell i of the shared grid records from its centre.
void set_cell(int i, float step) {
  const float half = 0.5f * step;
  grid2.xcmin[i] = grid.xcell[i] - half;
  grid2.xcmax[i] = grid.xcell[i] + half;
  grid2.ycmin[i] = grid.ycell[i] - half;
  grid2.ycmax[i] = grid.ycell[i] + half;
  grid.areacell[i] = dist(grid.ycell[i], grid2.xcmin[i], grid.ycell[i], grid2.xcmax[i]) *
                     dist(grid2.ycmin[i], grid.xcell[i], grid2.ycmax[i], grid.xcell[i]);
}

// Outer edges of cells 1..ncells.
void set_region(int ncells) {
  region.xlatmin = huge_value;
  region.xlatmax = -huge_value;
  region.xlonmin = huge_value;
  region.xlonmax = -huge_value;
  for (int i = 1; i <= ncells; ++i) {
    if (grid2.ycmin[i] < region.xlatmin) region.xlatmin = grid2.ycmin[i];
    if (grid2.ycmax[i] > region.xlatmax) region.xlatmax = grid2.ycmax[i];
    if (grid2.xcmin[i] < region.xlonmin) region.xlonmin = grid2.xcmin[i];
    if (grid2.xcmax[i] > region.xlonmax) region.xlonmax = grid2.xcmax[i];
  }
}

// A cell centre where no place on the Earth is: stopped at its record.
void check_centre(int unit, const char* what, float ylat, float xlon) {
  if (!(ylat >= -90.0f && ylat <= 90.0f))
    answer_fault(unit, "the latitude of the " + std::string(what) + " is " + num(ylat) +
                           "; it must be -90 to 90 (a record gives the latitude first, then the "
                           "longitude)");
  if (!(xlon >= -360.0f && xlon <= 360.0f))
    answer_fault(unit, "the longitude of the " + std::string(what) + " is " + num(xlon) +
                           "; it must be -360 to 360");
}

// Two cells whose centres lie closer than the cell side in latitude and in
// longitude overlap: a cell listed twice, or a side larger than the spacing
// of the centres.  The centres of a regular grid lie one side apart, up to
// the rounding of the written and the single-precision values, which the
// margin covers.  The cells are sorted by squares of one side, so that each
// is compared only with the cells of its own square and of the squares
// beside it (east, and the row to the north).  Stops with both lines.
void check_overlap(const std::string& name, float step, int n, const float* ycell,
                   const float* xcell, const std::vector<long>& line) {
  const double side = step;
  const double margin = std::max(0.01 * side, 1e-4);
  const double close = side - margin;
  if (!(close > 0.0)) return;
  struct entry {
    std::int64_t ky, kx;
    int i;
  };
  std::vector<entry> e(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i)
    e[i - 1] = {static_cast<std::int64_t>(std::floor(ycell[i] / side)),
                static_cast<std::int64_t>(std::floor(xcell[i] / side)), i};
  const auto key = [](const entry& a) { return std::tie(a.ky, a.kx, a.i); };
  std::sort(e.begin(), e.end(), [&](const entry& a, const entry& b) { return key(a) < key(b); });
  const auto overlaps = [&](int i, int j) {
    return std::fabs(static_cast<double>(ycell[i]) - ycell[j]) < close &&
           std::fabs(static_cast<double>(xcell[i]) - xcell[j]) < close;
  };
  const auto stop = [&](int i, int j) {
    if (i > j) std::swap(i, j);
    fatal(name + ", lines " + std::to_string(line[i]) + " and " + std::to_string(line[j]) +
          ": the cells centred at latitude " + num(ycell[i]) + ", longitude " + num(xcell[i]) +
          " and at latitude " + num(ycell[j]) + ", longitude " + num(xcell[j]) +
          " lie closer than the cell side of " + num(step) +
          " degrees: the cells overlap (a cell listed twice, or a cell side larger than the "
          "spacing of the grid)");
  };
  const auto before = [](const entry& a, std::int64_t ky, std::int64_t kx) {
    return a.ky < ky || (a.ky == ky && a.kx < kx);
  };
  for (size_t p = 0; p < e.size(); ++p) {
    const entry& a = e[p];
    // The rest of its own square and the square to the east follow it.
    for (size_t q = p + 1; q < e.size() && e[q].ky == a.ky && e[q].kx <= a.kx + 1; ++q)
      if (overlaps(a.i, e[q].i)) stop(a.i, e[q].i);
    // The three squares of the row to the north.
    auto q = std::lower_bound(
        e.begin() + static_cast<long>(p), e.end(), a,
        [&](const entry& x, const entry&) { return before(x, a.ky + 1, a.kx - 1); });
    for (; q != e.end() && q->ky == a.ky + 1 && q->kx <= a.kx + 1; ++q)
      if (overlaps(a.i, q->i)) stop(a.i, q->i);
  }
}

}  // namespace

namespace {

// Grid or cell-centre file into the shared cells: with values when
// with_values.  Each record is one line; the grid must hold 1 to ncellmax cells
// of a side above 0.  A value is a cell's background weight, in any scale
// (the programs divide it by the sum over the cells): each one finite and
// not negative, their sum above 0, or no cell would have a background
// density that is a number.
int read_cells(const std::string& gridfile, float step, bool with_values) {
  float* const ycell = grid.ycell;
  float* const xcell = grid.xcell;
  float* const valcell = with_values ? grid.valcell : nullptr;
  const std::string name = trim_name(std::string_view(gridfile).substr(0, 200));
  if (!(step > 0.0f))
    fatal("grid file '" + name + "': the cell side is " + num(step) +
          " degrees; it must be above 0");
  if (!std::isfinite(step))
    fatal("grid file '" + name + "': the cell side is " + num(step) +
          "; it must be a finite number of degrees");
  open_old(grid_unit, name);
  static constexpr std::string_view names[3] = {"latitude", "longitude", "value"};
  const char* what = valcell ? "grid record" : "cell-centre record";
  int n = 0;
  std::vector<long> line(1);  // the line of each cell, for the messages
  for (int i = 1; i <= ncellmax; ++i) {
    const rtarget with_value[3] = {&ycell[i], &xcell[i], &valcell[i]};
    const rtarget centre_only[2] = {&ycell[i], &xcell[i]};
    const bool got = valcell ? read_record(grid_unit, what, with_value, names)
                             : read_record(grid_unit, what, centre_only, names);
    if (!got) break;
    check_centre(grid_unit, what, ycell[i], xcell[i]);
    line.push_back(line_read(grid_unit));
    if (valcell && !(valcell[i] >= 0.0f && std::isfinite(valcell[i])))
      answer_fault(grid_unit, "the value of the grid record is " + num(valcell[i]) +
                                  "; a background weight must be a finite number, 0 or above");
    if (xcell[i] < 0.0f) xcell[i] = xcell[i] + 360.0f;
    set_cell(i, step);
    n = i;
  }
  if (n == ncellmax) {
    // One more record would be cut off with every event beyond it.
    float y = 0, x = 0, v = 0;
    const rtarget extra[3] = {&y, &x, &v};
    if (read_record(grid_unit, what, std::span<const rtarget>(extra, valcell ? 3 : 2), names))
      answer_fault(grid_unit, "the grid holds more than " + std::to_string(ncellmax) +
                                  " cells, the most a grid may hold; use larger cells or a "
                                  "smaller region");
  }
  close_unit(grid_unit);
  if (n == 0) fatal("grid file '" + name + "' holds no cell");
  check_overlap(name, step, n, ycell, xcell, line);
  const int ncells = n;
  set_region(ncells);
  wfree(ilog, "number of cells", ncells);
  if (valcell) {
    float sum = 0.0f;
    for (int i = 1; i <= ncells; ++i) sum += valcell[i];
    if (!(sum > 0.0f))
      fatal(name + ": the background values of the grid sum to " + num(sum) + ", not above 0");
  }
  return ncells;
}

}  // namespace

int read_grid(const std::string& gridfile, float step) {
  for (int i = 1; i <= ncellmax; ++i) grid.valcell[i] = 0.0f;
  return read_cells(gridfile, step, true);
}

int read_grid2(const std::string& gridfile, float step) {
  return read_cells(gridfile, step, false);
}

void write_grid(const std::string& resfile, const float* ycell, const float* xcell, const float* v,
                int ncells, int ncol) {
  const std::string name = trim_name(std::string_view(resfile).substr(0, 100));
  // Every value is a number the file promises: one that is not finite
  // stops the job before the file is written.
  for (int k = 1; k <= ncol; ++k)
    for (int i = 1; i <= ncells; ++i) {
      const float x = v[static_cast<long>(k - 1) * ncellmax + i];
      if (std::isfinite(x)) continue;
      const fitem value[] = {x};
      const std::string what =
          "value of cell " + std::to_string(i) + " in column " + std::to_string(k);
      const std::string_view names[] = {what};
      check_result(name, "", value, names, beyond_results_advice);
    }
  open_unknown(grid_unit, name);
  // An empty grid gives an empty file.
  std::vector<fitem> rec(2 + static_cast<size_t>(ncol > 0 ? ncol : 0));
  for (int i = 1; i <= ncells; ++i) {
    rec[0] = ycell[i];
    rec[1] = xcell[i];
    for (int k = 1; k <= ncol; ++k) rec[1 + k] = v[static_cast<long>(k - 1) * ncellmax + i];
    write_items_free(grid_unit, rec);
  }
  close_unit(grid_unit);
}

namespace {

// Sub-cells of one cell: the columns from west to east, each from south to
// north; both loops test after their body.  visit(x, y) is called for each
// and ends the walk by returning false.
template <class F>
void for_each_subcell(float ycell, float xcell, float step, float subsize, F visit) {
  const float xend = xcell + 0.5f * step;
  const float yend = ycell + 0.5f * step;
  float x = xcell - 0.5f * step + 0.5f * subsize;
  do {
    float y = ycell - 0.5f * step + 0.5f * subsize;
    do {
      if (!visit(x, y)) return;
      y = y + subsize;
    } while (y <= yend);
    x = x + subsize;
  } while (x <= xend);
}

}  // namespace

void assign_subcells(const float* ycell, const float* xcell, int ncells, float step, float subsize,
                     int& nsubtot, float* ysub, float* xsub, float* areasub) {
  // The columns advance by subsize; a size of zero or below never reaches
  // the cell's edge.
  if (!(subsize > 0.0f))
    fatal("sub-cells: the sub-cell size must be positive, got " + num(subsize) + " degrees");
  // Count first (the same running sums), so that the sub-cell arrays are
  // never overrun; the count stops as soon as it passes the limit.
  long count = 0;
  for (int i = 1; i <= ncells && count <= nsubmax; ++i)
    for_each_subcell(ycell[i], xcell[i], step, subsize,
                     [&](float, float) { return ++count <= nsubmax; });
  if (count > nsubmax)
    fatal("sub-cells: more than " + std::to_string(nsubmax) + " sub-cells (" +
          std::to_string(ncells) + " cells, step " + num(step) + " degrees, sub-cell size " +
          num(subsize) + " degrees)");
  const float half = 0.5f * subsize;
  nsubtot = 1;
  for (int i = 1; i <= ncells; ++i)
    for_each_subcell(ycell[i], xcell[i], step, subsize, [&](float x, float y) {
      xsub[nsubtot] = x;
      ysub[nsubtot] = y;
      areasub[nsubtot] = dist(y, x - half, y, x + half) * dist(y - half, x, y + half, x);
      ++nsubtot;
      return true;
    });
}

void identify_cell(int ifirst, int ilast, int ncells, const float* xlon, const float* ylat,
                   int* icell) {
  for (int i = ifirst; i <= ilast; ++i) {
    if (ncells < 1) {
      icell[i] = 0;
      continue;
    }
    const float x = xlon[i];
    const float y = ylat[i];
    int best = 1;
    float top = -huge_value;
    for (int j = 1; j <= ncells; ++j) {
      const float score =
          (grid2.xcmax[j] - x) * (x - grid2.xcmin[j]) + (grid2.ycmax[j] - y) * (y - grid2.ycmin[j]);
      if (score > top) {
        top = score;
        best = j;
      }
    }
    // Farther from the chosen centre than the cell's diagonal: outside.
    if (dist(grid.ycell[best], grid.xcell[best], ylat[i], xlon[i]) >
        sqrtf(2.0f * grid.areacell[best]))
      icell[i] = 0;
    else
      icell[i] = best;
  }
}

void select_eqk_grid(int nlearn, int ntarget, int ncells, float dmax, int& nsel, int* isel) {
  constexpr int nmax = 100000;
  static float r[nmax + 1];
  static int integers[nmax + 1];
  const int n = nlearn + ntarget;
  if (n > nevmax)
    fatal("events near the grid: " + std::to_string(n) + " events, more than the catalogue's " +
          std::to_string(nevmax));
  for (int k = 1; k <= nmax; ++k) integers[k] = k;
  for (int o = 1; o <= n; ++o) {
    float rlat = huge_value;
    float rlon = huge_value;
    for (int j = 1; j <= ncells; ++j) {
      const float a = std::fabs(cat.ylat[o] - grid.ycell[j]);
      if (a < rlat) rlat = a;
      const float b = std::fabs(cat.xlon[o] - grid.xcell[j]);
      if (b < rlon) rlon = b;
    }
    r[o] = rlat > rlon ? rlat : rlon;
  }
  nsel = 0;
  for (int o = nlearn + 1; o <= n; ++o)
    if (r[o] <= dmax) isel[++nsel] = integers[o];
}
