// The spatial-kernel table and the expected number of events per cell.
// Arrays are 1-based.
#pragma once

#include "shared.h"

// Kernel table rdist_func(ir, jm) at rdist_func[(jm-1)*10000 + ir].
constexpr int nrdist = 10000;
constexpr int nmagbin = 100;
constexpr long rdist_func_size = static_cast<long>(nrdist) * nmagbin + 1;  // slot 0 unused
// The kernel table of the parameter set e (d, q and gamma enter) reads and
// writes no shared record; rate_etas_tms reads cat (positions), grid,
// gridsb and writes none (results go to rate).
void assign_spacefunc(const etas_params& e, float rmax, float mag0, float magmax, float dm,
                      float* rdist_func);
// The cells of a forecast and how each is integrated: cells 1..ncells of
// `grid`; with isub = 1 a cell whose centre lies within rsub km (rounded)
// of an event is integrated over its nsub sub-cells of `gridsb`, every
// other cell over its own area; rdist_func is the kernel table.
struct forecast_cells {
  int ncells = 0;  // 1 in the time-only model once the learning-phase rate is formed
  int isub = 0;    // 1: cells near an event are integrated over their sub-cells
  int nsub = 1;    // sub-cells per cell
  float rsub = 0;  // km
  const float* rdist_func = nullptr;
};
// The expected number of events of every cell: its background in the
// window (valcell * tlength, when iacc = 0; iacc = 1 adds to rate as it is)
// plus the direct aftershocks wtrig(i) that each event i of rows nlearn + 1
// .. nlearn + ntarget places in it through the kernel column nmg(i).
void rate_etas_tms(int nlearn, int ntarget, const forecast_cells& g, int iacc, float tlength,
                   const float* wtrig, const int* nmg, float* rate);
