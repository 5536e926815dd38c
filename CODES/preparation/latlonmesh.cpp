// latlonmesh: a regular grid of cell centres over a latitude-longitude box.
//
// Answers ("input_GRID.txt"): the cell side in degrees, then the box
// (minimum and maximum latitude, minimum and maximum longitude).  Writes one
// cell-centre record per cell to "GRID_BACK.txt", column by column from west
// to east, each column from south to north.
#include <cmath>
#include <string>

#include "fio.h"
#include "frame.h"
#include "shared.h"

namespace {

constexpr int mesh_log = log_unit;  // the log: a unit of this program's own, not the shared ilog
constexpr int iout = 7;

struct box {
  float xlatmin = 0, xlatmax = 0, xlonmin = 0, xlonmax = 0;
};

// The cell side; the centres advance by it, so a side of zero or below
// never reaches the box's upper edge.
float answer_step() {
  float step = 0.0f;
  wfree(mesh_log, "step cell");
  read_free(answers_unit, "step cell", step);
  wfree(mesh_log, step);
  if (!(step > 0.0f)) {
    wfree(mesh_log, "step cell must be positive");
    answer_fault(answers_unit, "step cell must be positive, got " + num(step));
  }
  // An answer beyond single precision (1e40, say) reads as infinity: no
  // centre could be placed.
  if (!std::isfinite(step))
    answer_fault(answers_unit, "step cell " + num(step) + " is not a finite number of degrees");
  return step;
}

// The box; its upper edges may not lie below its lower ones.
box answer_box() {
  box b;
  wfree(mesh_log, "xlatmin,xlatmax,xlonmin,xlonmax");
  read_free(answers_unit, "xlatmin,xlatmax,xlonmin,xlonmax", b.xlatmin, b.xlatmax, b.xlonmin,
            b.xlonmax);
  wfree(mesh_log, b.xlatmin, b.xlatmax, b.xlonmin, b.xlonmax);
  if (b.xlatmax < b.xlatmin || b.xlonmax < b.xlonmin)
    answer_fault(answers_unit, "the box is inverted (latitudes " + num(b.xlatmin) + " to " +
                                   num(b.xlatmax) + ", longitudes " + num(b.xlonmin) + " to " +
                                   num(b.xlonmax) + "); give each minimum before its maximum");
  // The box must lie on the Earth, as the grid readers take its centres:
  // latitudes first.
  if (!(b.xlatmin >= -90.0f && b.xlatmax <= 90.0f))
    answer_fault(answers_unit, "the latitudes of the box, " + num(b.xlatmin) + " to " +
                                   num(b.xlatmax) +
                                   ", lie beyond -90 to 90; the box is xlatmin, xlatmax, "
                                   "xlonmin, xlonmax, latitudes first");
  if (!(b.xlonmin >= -360.0f && b.xlonmax <= 360.0f))
    answer_fault(answers_unit, "the longitudes of the box, " + num(b.xlonmin) + " to " +
                                   num(b.xlonmax) + ", lie beyond -360 to 360");
  return b;
}

// First centre of a run of centres from a lower edge.
float first_centre(float edge, float step) {
  return static_cast<float>(static_cast<double>(edge) + 0.5 * static_cast<double>(step));
}

// The next centre of a run; a side too small to move the running value
// before the upper edge would never end the run.
float next_centre(float v, float step, float upper, const char* axis) {
  const float next = v + step;
  if (next == v && next <= upper) {
    wfree(mesh_log, std::string("step cell too small to advance the ") + axis);
    answer_fault(answers_unit, "step cell " + num(step) + " is too small to advance the " + axis +
                                   " beyond " + num(v));
  }
  return next;
}

// Centres of one run from `edge` to `upper`, counted up to `limit` + 1.
// The run tests after its body: its first centre is always there.
long count_centres(float edge, float upper, float step, const char* axis, long limit) {
  long n = 0;
  float v = first_centre(edge, step);
  do {
    ++n;
    v = next_centre(v, step, upper, axis);
  } while (v <= upper && n <= limit);
  return n;
}

// The first centre of a run lies half a step above its lower edge, the
// later ones at most at the upper edge: a step that puts the first one
// beyond the pole (or beyond 360 degrees of longitude) gives no centre on
// the Earth, nor one that "(2f15.5)" can write.
void check_first_centres(const box& b, float step) {
  const float y = first_centre(b.xlatmin, step), x = first_centre(b.xlonmin, step);
  if (!(y <= 90.0f && x <= 360.0f))
    answer_fault(answers_unit, "step cell " + num(step) + " puts the first centre at latitude " +
                                   num(y) + ", longitude " + num(x) +
                                   ", beyond 90 or 360 degrees; choose a step that fits the box");
}

// Every column has the same latitudes, so the grid holds rows x columns
// cells; a grid larger than the suite's readers hold is refused before
// anything is written.
void check_cell_count(const box& b, float step) {
  const long limit = ncellmax;
  const long rows = count_centres(b.xlatmin, b.xlatmax, step, "latitude", limit);
  const long columns = count_centres(b.xlonmin, b.xlonmax, step, "longitude", limit);
  if (rows * columns > limit)
    answer_fault(answers_unit,
                 "step cell " + num(step) + " over this box gives " +
                     (rows > limit || columns > limit ? "more than " + std::to_string(limit)
                                                      : std::to_string(rows * columns)) +
                     " cells, more than the " + std::to_string(limit) +
                     " a grid may hold; choose a larger step or a smaller box");
}

// "GRID_BACK.txt": the centres column by column, each column from south to
// north.  Both loops test after their body: every column and the first
// centre of every column are written even when the box is smaller than a
// cell.
void write_centres(const box& b, float step) {
  open_unknown(iout, "GRID_BACK.txt");
  float x = first_centre(b.xlonmin, step);
  do {
    float y = first_centre(b.xlatmin, step);
    do {
      wfmt(iout, "(2f15.5)", y, x);
      y = next_centre(y, step, b.xlatmax, "latitude");
    } while (y <= b.xlatmax);
    x = next_centre(x, step, b.xlonmax, "longitude");
  } while (x <= b.xlonmax);
  close_unit(iout);
}

}  // namespace

int main() {
  start_run("latlonmesh");
  open_unknown(mesh_log, "logG.txt");
  open_answers("input_GRID.txt");
  const float step = answer_step();
  const box b = answer_box();
  check_first_centres(b, step);
  check_cell_count(b, step);
  close_unit(answers_unit);
  write_centres(b, step);
  close_all_units();
  return 0;
}
