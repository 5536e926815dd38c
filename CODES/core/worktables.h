// The working catalogue and its event tables, built by every program that
// scores or classifies the events of a target period:
//   step W: learning events (tlearn, tstart] then target events (tstart, tend]
//           read into `cat`;
//   step T: per-event helpers, the event-pair tables (or the rows computed
//           as they are read, pair_rows.h) and the time-order check;
//   step G2: the cell of each event and the background density at the
//           target events.
#pragma once

#include <string>

#include "frame.h"
#include "shared.h"

// Date fields (day 0 already 1) and depths of every row of the working
// catalogue as read.
struct workdates_rec {
  int year1[nevmax + 1];
  int month1[nevmax + 1];
  int day1[nevmax + 1];
  int hour1[nevmax + 1];
  int min1[nevmax + 1];
  float sec1[nevmax + 1];
  float dep[nevmax + 1];
};
extern workdates_rec wdates;

struct step_w_variant {
  bool screen = true;        // print "read LEARNING events" / "read TARGET events"
  bool learn_limit = false;  // stop when the learning read fills every row
  int total_limit = nevjob;  // stop when ntot is 0 or above this
  bool message = true;       // write "too many events" to the log at the stop
};

// Step W on the window answers (catfile, itimeunit, year0, mag0, depthmax,
// tlearn, tstart, tend).  Shared records: writes `cat` (rows 1..ntot),
// `wdates` and `date` (through read_cat); reads `ilog`.
void step_w(const window_answers& w, const step_w_variant& v, int& nlearn, int& ntarget, int& ntot);

// The learning catalogue alone, for the programs that read no target
// period (the forecast and simulating programs): the events of the
// catalogue w.catfile (selected by w.itimeunit, w.year0, w.mag0 and
// w.depthmax) in (w.tlearn, w.tstart] into rows 1..nlearn of `cat` (rows
// above nlearn left as they were), their depths into dep[1..nlearn] when
// dep is given (the rows above nlearn then set to 0: simulated events have
// no depth).  Writes
// `log_label` and nlearn to the log, after the screen line "read LEARNING
// events" when screen_line.  When limit, a count above nevjob (the reader
// may have cut the period at the capacity) writes "too many events" to the
// log and stops (stop_job).  When check_order, rows out of time order stop
// as in step T (the two rows on the log, stop_time_order).
struct learning_variant {
  const char* log_label = "ntot learning";
  bool screen_line = false;
  bool limit = true;
  bool check_order = true;  // false where the program checks the rows itself
};
// Shared records: writes `cat` (rows 1..nlearn) and `date` (and, at a
// time-order stop, the two rows of `wdates`); reads `ilog`.
int read_learning(const window_answers& w, const learning_variant& v, float* dep = nullptr);

// The stop for rows i > j of `cat` out of time order (t(i) < t(j)), after
// the caller has written its log lines: a line on standard error naming the
// two events (with their dates from `wdates` when with_dates), stop_job.
// Shared records: reads `cat` and `wdates`.
[[noreturn]] void stop_time_order(int i, int j, bool with_dates);

// The first pair of rows out of time order among rows first..last, each
// against every earlier row: the smallest i with t(i) - t(j) < 0 for some
// j < i, and the smallest such j.  Returns i, 0 when the rows are in
// order.  Shared records: reads `cat`.
int first_out_of_order(int first, int last, int& j);

struct step_t_variant {
  bool helpers = true;      // fill dtend, dtstart, dmag
  bool keep_rpair = false;  // keep the distances themselves in rpair
  // One pass over the pairs filling r2pair then tpair for each pair, in
  // both models, with the time-order failure lines holding only the row
  // number, t, xlon, ylat and xmag (fitscore_scan).
  bool one_pass = false;
  // Fill tpair and r2pair, for programs that read the pairs again and
  // again; otherwise only the time-order check is made, and the model
  // routines compute each row of pairs when they read it (pair_rows.h).
  bool tables = true;
};

// Fills the helpers and tpair (with the time-order check, which writes the
// two offending rows to the log and stops), and r2pair in the space-time
// model; without tables, the check alone and the source of the pair rows
// set to computed (with the points of the distances in the space-time
// model).  Shared records: reads `cat`, `wdates` and `ilog`; writes
// `dtend`, `dtstart`, `dmag`, `tpair`, `r2pair` and `rpair` (keep_rpair).
void step_t(int nlearn, int ntot, float tstart, float tend, float mag0, int ispacetime,
            const step_t_variant& v);

// Background density formulas at the target events.
enum class backev_formula {
  A,  // (valcell/areacell) * (1/sum_mu), sum_mu formed here in cell order
  B,  // valcell/(areacell*sum_mu), sum_mu formed by the program
};
// A space-time job whose target events (rows nlearn+1..ntot of the
// coordinate arrays, `cat` by default; at least one) all lie outside the
// grid (nin_grid of them inside) has nothing to score: it stops (stop_job)
// with the span of the events and of the cells.  Shared records: reads
// `cat` and `region`.
void check_events_in_grid(int nlearn, int ntot, int nin_grid, const float* ylat = cat.ylat,
                          const float* xlon = cat.xlon);
// identify_cell for rows first..ntot, then backev at the target rows inside
// the grid; returns nin_grid, the number of target events inside the grid,
// after check_events_in_grid.  Shared records: reads `cat`, `grid`, `grid2`
// and `region`; writes `igr` and `backev`.
int step_g2(int first, int nlearn, int ntot, int ncells, backev_formula f, float sum_mu);

// The triggering probability trig_prob of a target row is the triggered
// over the total intensity.  A row of no background intensity (outside the grid, or
// mu of 0) and no triggering gets 0/0, which is written as NaN by design;
// a row whose rho is no number although its background is above 0 met a
// triggered intensity beyond single precision: the job stops (stop_job),
// naming the row and its date from `wdates`.  Shared records: reads `cat`,
// `wdates` and `backev` (space-time).
void check_triggering_probabilities(int nlearn, int ntot, float mu, bool spacetime,
                                    const float* trig_prob);
