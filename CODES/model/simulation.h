// Stochastic simulation of the ETAS model.  Arrays are 1-based.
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
