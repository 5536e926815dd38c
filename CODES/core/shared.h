// Shared global records of the suite.
//
// Every record is zero at start and 1-based: slot 0 of each array is
// unused so that row i of the catalogue is element i, and the packed pair
// index i(i-1)/2 + (i-j) addresses the pair tables directly.  The records
// are static storage, except the big tables (the pair tables, the
// cell-event distances, the sub-cells): zero pages reserved by the jobs
// that fill them.  Either way the operating system commits only the pages
// a run actually writes.
#pragma once

#include <cstddef>
#include <string_view>

constexpr int nevmax = 12000;       // events in the working catalogue
constexpr int ncellmax = 100000;    // grid cells
constexpr int nsubmax = 10000000;   // sub-cells
constexpr int npairmax = 72005999;  // elements of a pair table: index of (12000, 1)
constexpr int nrunmax = 100;        // annealing runs per call
// Parameters of the model, in xpar order: mu, k, p, c, alpha (time-only
// model), then d, q, gamma (space-time model).
constexpr int npar_time = 5;
constexpr int npar_space = 8;

// Limits a job is held to, derived from the capacities above.
//
// read_cat keeps at most nevmax events and says nothing when it stops
// there, so a count of nevmax may be a cut window: the most events a job may
// hold is one below the capacity (fitscore_scan alone accepts a full table,
// the simulating programs need at least one free row to add to).
constexpr int nevjob = nevmax - 1;  // 11999
// Parent draws held per run of parentdraw: probf and indx hold one column
// per run for every row of the working catalogue.
constexpr int nrundrawmax = 1000;
// Simulated catalogues whose rates are held per cell (one column each, for
// all ncellmax cells).  mapmedian keeps every column to take the median of
// each cell and sorts each cell's row, so its table is kept at 100 columns
// (40 MB); outlookmap only scales and writes the columns and holds 1000.
constexpr int nsimmax_median = 100;
constexpr int nsimmax_outlook = 1000;
// Numbered file names carry 1 to 99999.
constexpr int numbered_max = 99999;

// Packed index of the pair (i, j), 1 <= j < i.
inline long pair_index(long i, long j) { return i * (i - 1) / 2 + (i - j); }

// Working catalogue.
struct cat_rec {
  float t[nevmax + 1];
  float xmag[nevmax + 1];
  float ylat[nevmax + 1];
  float xlon[nevmax + 1];
};
extern cat_rec cat;

// Calendar fields of the events kept by the latest read_cat call.
struct date_rec {
  int iyear[nevmax + 1];
  int imonth[nevmax + 1];
  int iday[nevmax + 1];
  int ihour[nevmax + 1];
  int imin[nevmax + 1];
  float sec[nevmax + 1];
};
extern date_rec date;

// Grid cells: centre, background value, area (km^2).
struct grid_rec {
  float xcell[ncellmax + 1];
  float ycell[ncellmax + 1];
  float valcell[ncellmax + 1];
  float areacell[ncellmax + 1];
};
extern grid_rec grid;

// Cell boxes.
struct grid2_rec {
  float xcmin[ncellmax + 1];
  float xcmax[ncellmax + 1];
  float ycmin[ncellmax + 1];
  float ycmax[ncellmax + 1];
};
extern grid2_rec grid2;

// Outer edges of the grid.
struct region_rec {
  float xlatmin, xlatmax, xlonmin, xlonmax;
};
extern region_rec region;

// Sub-cells: sub-cell k of cell j at (j-1)*nsub + k; nsubmax + 1 elements
// each once reserve_subcells has run (in the forecasts, the only programs
// that lay out sub-cells: 120 MB of address space).
struct gridsb_rec {
  float* xsub = nullptr;
  float* ysub = nullptr;
  float* areasub = nullptr;
};
extern gridsb_rec gridsb;

// Cell-event distances (km): cell j, event i at (j-1)*ntot + i;
// npairmax + 1 elements once reserve_cell_distances has run.
extern float* dcell;

// Background density at the target events.
extern float backev[nevmax + 1];

// Event-pair tables under the packed pair index; npairmax + 1 elements
// each once reserve_pair_tables has run.
extern float* tpair;   // t(i) - t(j)
extern float* r2pair;  // squared distance, km^2
extern float* rpair;   // distance, km

// The four tables above hold 288 MB each at the capacity.  They take
// address space only in the jobs that fill them (the search and the
// scans; the one-shot programs compute their pair rows as they read them),
// so that those programs run under a small limit of virtual memory.  Each
// call reserves what is not yet reserved, zero-filled, as static tables
// would be; the pages are used only as far as a job writes them.  Where
// the address space cannot be had the run stops (fatal) with a line that
// says how much is needed.
void reserve_pair_tables();
void reserve_cell_distances();
// count floats of zero pages for a program's own large table, reserved in
// the same way when the job needs it; what names it in the stop's line.
float* reserve_floats(std::size_t count, std::string_view what);
void reserve_subcells();

// Per-event helpers.
extern float dtend[nevmax + 1];    // tend - t(i)
extern float dtstart[nevmax + 1];  // tstart - t(i) for learning events, 0 for target events
extern float dmag[nevmax + 1];     // xmag - mag0
extern int igr[nevmax + 1];        // cell of each event, 0 outside the grid

// Triggering probability of each event (target rows).
extern float rho[nevmax + 1];

// Search bounds in parameter order mu, k, p, c, alpha, d, q, gamma.
struct bounds_rec {
  float parmin[11];
  float parmax[11];
  float step;
};
extern bounds_rec bounds;

// Model switches.
struct logic_rec {
  int ispacetime;  // 1 space-time model, 0 time-only
  int iback;       // 1 estimate the background
};
extern logic_rec logic;

// Log unit (always log_unit, 27).
extern int ilog;

// Process rank, 0-based.
extern int iproc;

// Adaptive kernel bandwidths.
struct bandwidth_rec {
  float dp[nevmax + 1];  // km, target rows
  int np;                // neighbours per bandwidth
};
extern bandwidth_rec bandwidth;

// What a result beyond what its file can hold (a sum that overflows single
// precision, a number wider than its field) says of the parameters.
constexpr const char* beyond_results_advice =
    "these parameter values carry the model beyond the numbers its results can hold; check k, "
    "p, c and alpha (and d, q and gamma in the space-time model) against the catalogue";

// One parameter set of the ETAS model, in xpar order: the time-only model
// uses mu, k, p, c, alpha; the space-time model adds d, q, gamma.  Every
// routine of the model that works on one parameter set takes it as this
// record (by const reference: the values are used as they are, in single
// precision).
struct etas_params {
  float mu = 0, k = 0, p = 0, c = 0, alpha = 0;  // background rate and Omori law
  float d = 0, q = 0, gamma = 0;                 // spatial kernel (space-time model)
};

// The one conversion from the 1-based parameter vectors of the annealing
// search (and of the batched log-likelihoods it calls) to the record:
// xpar(1..npar) in xpar order, npar = npar_time or npar_space.  A time-only
// vector leaves d, q and gamma of the record 0.
inline etas_params params_from_xpar(const float* xpar, int npar) {
  etas_params e;
  e.mu = xpar[1];
  e.k = xpar[2];
  e.p = xpar[3];
  e.c = xpar[4];
  e.alpha = xpar[5];
  if (npar == npar_space) {
    e.d = xpar[6];
    e.q = xpar[7];
    e.gamma = xpar[8];
  }
  return e;
}

// Parameter record of the simulating programs, filled from their answers:
// the parameter set (read by the model routines as it stands: par is an
// etas_params), then mag0, pi, bvalue and magmax.
struct par_rec : etas_params {
  float mag0 = 0, pi = 0, bvalue = 0, magmax = 0;
};
extern par_rec par;

// State of the suite's random-number generator: constants, and the
// initial, block-start and current seeds of the 32 virtual generators.
struct globe_rec {
  int m1, m2, a1, a2, a1w, a2w, a1vw, a2vw;
  int ig1[33], ig2[33];
  int lg1[33], lg2[33];
  int cg1[33], cg2[33];
  bool qanti[33];
};
extern globe_rec globe;

// Median position.
extern int imed;

// The most negative finite single-precision number: the score of a
// parameter vector that is not evaluated.
constexpr float rejection = -3.4028235e38f;
