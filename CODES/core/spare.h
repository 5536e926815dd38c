// Spare routines of the core library: a uniform random integer, a
// near-equal-area node grid on the sphere with its driver, the cells near
// the events of the working catalogue, the upper binomial tail, a per-cell
// quantile of a table of samples and a descending sort with index
// permutation.  No program of the suite calls them.  Arrays are 1-based.
// Shared records: ignuin reads and writes `globe` (through ignlgi);
// grid_km reads `region`, assign_subcells_km writes it; select_grid_eqk
// reads `cat` and `grid`; the others none.
#pragma once

// Rows of the sample table of do_grid_perc: element (i, j) of the table
// is a[(j - 1) * perc_rows + i].
constexpr int perc_rows = 100000;

// Uniform integer in low..high from the suite's generator.
int ignuin(int low, int high);

// Nodes of a near-equal-area grid on the sphere inside `region`, each node
// standing for about `area` km^2 (adjusted on return to the exact share of
// the hemisphere).  g[m][0], g[m][1]: latitude and longitude (degrees) of
// node m = 1..ng; nodes are grouped in latitude bands: nband bands of
// nperband(b) nodes; node m is number ipos(m) of band iband(m).  Every
// array has nmax + 1 slots.  Writes its diagnostics to standard output and
// ends by reading one record from standard input.
void grid_km(float& area, int& ng, float (*g)[2], int nmax, int& nband, int* nperband, int* iband,
             int* ipos);

// Node grid of sub-cells of about subkm x subkm km over the region of the
// cells 1..ncells (centres ycell, xcell, side step degrees).  sublat and
// sublon receive the node table, 10,000,000 entries each (slots beyond the
// node count keep whatever the table holds there); the band arrays as for
// grid_km, 10,000,000 + 1 slots each.
void assign_subcells_km(const float* ycell, const float* xcell, int ncells, float step, float subkm,
                        float* sublat, float* sublon, int& nband, int* nperband, int* iband,
                        int* ipos);

// CELLS near the events, the mirror of select_eqk_grid (grid.h), which
// selects events near the grid: the cells 1..ncells whose centres lie in
// the bounding box of all the events 1..nlearn+ntarget of `cat` (learning
// events included), widened by dmarg degrees on every side; their numbers,
// ascending, into isel(1..nsel).
void select_grid_eqk(int nlearn, int ntarget, int ncells, float dmarg, int& nsel, int* isel);

// Probability of at least k successes in n trials of probability p.
float pbinom(int n, int k, float p);

// Per cell i = 1..ncells: sorts row i of the table a (n samples) into
// ascending order and takes the sample of rank int(n * perc), kept within
// 1..n, into out(i).
void do_grid_perc(float* a, int n, float perc, int ncells, float* out);

// Sorts a(1..n) into descending order; idx(k) is the initial position of
// the k-th largest value, equal values in ascending order of position.
void dsort(float* a, int n, int* idx);
