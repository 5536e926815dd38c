// latlonmesh: a regular grid of cell centres over a latitude-longitude box.
//
// Answers ("input_GRID.txt"): the cell side in degrees, then the box
// (minimum and maximum latitude, minimum and maximum longitude).  Writes one
// cell-centre record per cell to "GRID_BACK.txt", column by column from west
// to east, each column from south to north.
#include <cstdio>
#include <string>

#include "fio.h"

namespace {

}  // namespace

int main() {
  const int ilog = 27;
  const int ians = 4;
  const int iout = 7;
  open_unknown(ilog, "logG.txt");
  open_old(ians, "input_GRID.txt");
  open_unknown(iout, "GRID_BACK.txt");

  float step = 0.0f;
  wfree(ilog, "step cell");
  read_free(ians, "step cell", step);
  wfree(ilog, step);

  float xlatmin = 0.0f, xlatmax = 0.0f, xlonmin = 0.0f, xlonmax = 0.0f;
  wfree(ilog, "xlatmin,xlatmax,xlonmin,xlonmax");
  read_free(ians, "xlatmin,xlatmax,xlonmin,xlonmax", xlatmin, xlatmax, xlonmin, xlonmax);
  wfree(ilog, xlatmin, xlatmax, xlonmin, xlonmax);

  // The centres advance by step: a step of zero or below never reaches the
  // box's upper edge.
  if (!(step > 0.0f)) {
    wfree(ilog, "step cell must be positive");
    fatal("input_GRID.txt: step cell must be positive, got " + num(step));
  }

  // Both loops test after their body: every column and the first centre of
  // every column are written even when the box is smaller than a cell.
  float x = static_cast<float>(static_cast<double>(xlonmin) + 0.5 * static_cast<double>(step));
  do {
    float y = static_cast<float>(static_cast<double>(xlatmin) + 0.5 * static_cast<double>(step));
    do {
      wfmt(iout, "(2f15.5)", y, x);
      const float ynext = y + step;
      if (ynext == y && ynext <= xlatmax) {
        wfree(ilog, "step cell too small to advance the latitude");
        fatal("input_GRID.txt: step cell " + num(step) +
              " is too small to advance the latitude beyond " + num(y));
      }
      y = ynext;
    } while (y <= xlatmax);
    const float xnext = x + step;
    if (xnext == x && xnext <= xlonmax) {
      wfree(ilog, "step cell too small to advance the longitude");
      fatal("input_GRID.txt: step cell " + num(step) +
            " is too small to advance the longitude beyond " + num(x));
    }
    x = xnext;
  } while (x <= xlonmax);

  close_unit(iout);
  close_all_units();
  return 0;
}
