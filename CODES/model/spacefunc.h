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
void rate_etas_tms(int nlearn, int ntarget, int isub, int iacc, float tlength, const float* wtrig,
                   const int* nmg, int ncells, int nsub, const float* rdist_func, float rsub,
                   float* rate);
