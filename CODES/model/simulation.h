// Stochastic simulation of the ETAS model, the spatial-kernel table and the
// expected number of events per cell.  Arrays are 1-based.
#pragma once

// Continues cat behind rows 1..nlearn through (tstart, tend]; nev is the
// last row filled.  ralias, a, pr: alias table of the cell shares.  Reads
// par, logic and, in space-time, grid2 and region; writes cat (rows above
// nlearn, cleared first) and a "null probability" line on the log.  Stops
// the job when the catalogue fills its nevmax rows before tend, when a
// background draw meets a cell of share 0 and when an offspring distance
// passes the largest one.
void simulation(int nlearn, int ncells, float tstart, float tend, int& nev, const float* ralias,
                const int* a, const float* pr, int* father);

// Kernel table rdist_func(ir, jm) at rdist_func[(jm-1)*10000 + ir].
constexpr int nrdist = 10000;
constexpr int nmagbin = 100;
constexpr long rdist_func_size = static_cast<long>(nrdist) * nmagbin + 1;  // slot 0 unused
// The kernel table reads and writes no shared record; rate_etas_tms reads
// cat (positions), grid, gridsb and writes none (results go to rate).
void assign_spacefunc(float d, float q, float gamma, float rmax, float mag0, float magmax, float dm,
                      float* rdist_func);
void rate_etas_tms(int nlearn, int ntarget, int isub, int iacc, float tlength, const float* wtrig,
                   const int* nmg, int ncells, int nsub, const float* rdist_func, float rsub,
                   float* rate);
