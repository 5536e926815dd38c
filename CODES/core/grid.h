// Grids and cells: grid files into the cell arrays, sub-cells, the cell of
// an event.  Arrays are 1-based (element 0 unused) with the capacities of
// shared.h.  Each routine names the shared records it reads and writes.
#pragma once

#include <string>

#include "shared.h"

// Grid file (latitude, longitude, value, one cell a line) of cells of side
// `step` (degrees) into the shared cell records: the centres, values and
// areas into `grid` (every slot of valcell cleared first), the boxes into
// `grid2`, the outer edges into `region`; "number of cells" on the log
// (`ilog`).  Returns the number of cells.  An empty grid, a cell side of 0
// or below, a short line, more than ncellmax cells, a negative or infinite
// value or values that do not sum to more than 0 stop with an error.
int read_grid(const std::string& gridfile, float step);
// Cell-centre file (latitude, longitude) into the same records; valcell
// untouched.
int read_grid2(const std::string& gridfile, float step);
// Grid result file (shared records: none): one free-format record per cell:
// latitude, longitude, then v(i, 1..ncol), where v(i, k) is
// v[(k-1)*ncellmax + i].  The name is the first 100 characters of resfile.
// A value that is not finite stops the job (stop_job) before the file is
// written.
void write_grid(const std::string& resfile, const float* ycell, const float* xcell, const float* v,
                int ncells, int ncol);
// Square sub-cells (shared records: none) of side subsize, column by column
// west to east, each column south to north; nsubtot ends one above the count
// written.  Stops with a message rather than pass nsubmax.
void assign_subcells(const float* ycell, const float* xcell, int ncells, float step, float subsize,
                     int& nsubtot, float* ysub, float* xsub, float* areasub);
// Cell of events ifirst..ilast into icell (0 outside the grid), from `grid`
// and `grid2` (read); callers pass the shared `igr` or an array of their own.
void identify_cell(int ifirst, int ilast, int ncells, const float* xlon, const float* ylat,
                   int* icell);
// EVENTS near the grid (fitscore_scan): the target events
// nlearn+1..nlearn+ntarget of `cat` whose distance to the grid,
// max(min over the cells of |lat - ycell|, min over the cells of
// |lon - xcell|) in degrees (the nearest latitude and the nearest longitude
// taken over all cells apart, not at one cell), is at most dmax; their rows,
// ascending, into isel(1..nsel).  Its mirror select_grid_eqk (spare.h)
// selects CELLS near the events.  Shared records: reads `cat` and `grid`.
void select_eqk_grid(int nlearn, int ntarget, int ncells, float dmax, int& nsel, int* isel);
