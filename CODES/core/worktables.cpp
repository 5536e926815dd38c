#include "worktables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "catalog.h"
#include "dates.h"
#include "fio.h"
#include "geometry.h"
#include "grid.h"
#include "pair_rows.h"

workdates_rec wdates;

namespace {
// The reader's own arrays, copied into the working catalogue.
float t1[nevmax + 1], ylat1[nevmax + 1], xlon1[nevmax + 1], mag1[nevmax + 1], dep1[nevmax + 1];

// The date fields of row `from` of `date` into row `to` of `wdates`.
void copy_dates(int from, int to) {
  wdates.year1[to] = date.iyear[from];
  wdates.month1[to] = date.imonth[from];
  wdates.day1[to] = date.iday[from];
  wdates.hour1[to] = date.ihour[from];
  wdates.min1[to] = date.imin[from];
  wdates.sec1[to] = date.sec[from];
}

void copy_rows(int from, int to) {
  cat.t[to] = t1[from];
  cat.xmag[to] = mag1[from];
  cat.ylat[to] = ylat1[from];
  cat.xlon[to] = xlon1[from];
  copy_dates(from, to);
  wdates.dep[to] = dep1[from];
}

// The stop of step W: "too many events" in the log (but where the program
// writes none) and a line on standard error with the count and the limit,
// or saying that the window holds no event.
[[noreturn]] void too_many(const step_w_variant& v, std::string_view what) {
  if (v.message) wfree(ilog, "too many events");
  stop_job(what);
}

std::string more_than_job(std::string_view where, int n, int limit) {
  // The reader keeps at most nevmax events: a full count means "at least".
  const std::string count = n >= nevmax ? std::to_string(nevmax) + " or more" : std::to_string(n);
  return std::string(where) + " holds " + count + " events, more than the " +
         std::to_string(limit) + " a job can hold; shorten the period or raise mag0";
}

// The date of row r of `wdates`, for messages.
std::string row_date_text(int r) {
  return date_text(wdates.year1[r], wdates.month1[r], wdates.day1[r], wdates.hour1[r],
                   wdates.min1[r], wdates.sec1[r]);
}

// One line of the time-order failure: row, time, date as read, position, magnitude.
void order_line(int i) {
  wfree(ilog, i, cat.t[i], wdates.year1[i], wdates.month1[i], wdates.day1[i], wdates.hour1[i],
        wdates.min1[i], wdates.sec1[i], cat.xlon[i], cat.ylat[i], cat.xmag[i]);
}

// Rows i > j out of time order as step T reports them: their two lines on
// the log, then the stop.
[[noreturn]] void stop_out_of_order(int i, int j) {
  order_line(i);
  order_line(j);
  stop_time_order(i, j, true);
}

// The time-order check of a history read alone (the rows of `cat` and of
// `date` as read): the first row with an earlier row of a later time, and
// the first such row, as step T reports them.
void check_history_order(int n) {
  int j = 0;
  if (const int i = first_out_of_order(2, n, j); i > 0) {
    for (int r : {i, j}) copy_dates(r, r);
    stop_out_of_order(i, j);
  }
}

// Squared distance and time difference of every pair in one pass, in
// both models; the failure lines carry no date.
void pairs_one_pass(int ntot) {
  std::vector<dist_point> pt(ntot + 1);
  for (int i = 1; i <= ntot; ++i) pt[i] = dist_prepare(cat.ylat[i], cat.xlon[i]);
  for (long i = 2; i <= ntot; ++i) {
    const long base = i * (i - 1) / 2;
    for (long j = 1; j < i; ++j) {
      const float d = dist_pre(pt[i], pt[j]);
      r2pair[base + i - j] = d * d;
      const float dt = cat.t[i] - cat.t[j];
      tpair[base + i - j] = dt;
      if (dt < 0.0f) {
        for (long r : {i, j})
          wfree(ilog, static_cast<int>(r), cat.t[r], cat.xlon[r], cat.ylat[r], cat.xmag[r]);
        stop_time_order(static_cast<int>(i), static_cast<int>(j), false);
      }
    }
  }
}
}  // namespace

void step_w(const window_answers& w, const step_w_variant& v, int& nlearn, int& ntarget,
            int& ntot) {
  if (v.screen) wfree(screen, "read LEARNING events");
  read_cat(w.catfile, w.itimeunit, w.year0, w.mag0, w.depthmax, w.tlearn, w.tstart, nlearn, t1,
           ylat1, xlon1, mag1, dep1);
  wfree(ilog, "ntot LEARNING", nlearn);
  if (v.learn_limit && nlearn > nevjob)
    too_many(v, more_than_job("the learning period", nlearn, nevjob));
  // The learning rows must be copied before the second read rewrites `date`.
  for (int i = 1; i <= nlearn; ++i) copy_rows(i, i);

  if (v.screen) wfree(screen, "read TARGET events");
  read_cat(w.catfile, w.itimeunit, w.year0, w.mag0, w.depthmax, w.tstart, w.tend, ntarget, t1,
           ylat1, xlon1, mag1, dep1);
  wfree(ilog, "ntot TARGET", ntarget);
  ntot = nlearn + ntarget;
  if (ntot == 0)
    too_many(v,
             "no events in the window: no event of the catalogue with magnitude at least "
             "mag0 and depth at most depthmax falls in the learning or the target period; "
             "check the dates, mag0 and depthmax");
  if (ntot > v.total_limit)
    too_many(v, more_than_job("the window (learning and target periods)", ntot, v.total_limit));
  for (int k = 1; k <= ntarget; ++k) copy_rows(k, nlearn + k);
}

int read_learning(const window_answers& w, const learning_variant& v, float* dep) {
  if (v.screen_line) wfree(screen, "read LEARNING events");
  int nlearn = 0;
  read_cat(w.catfile, w.itimeunit, w.year0, w.mag0, w.depthmax, w.tlearn, w.tstart, nlearn, t1,
           ylat1, xlon1, mag1, dep1);
  wfree(ilog, v.log_label, nlearn);
  if (v.limit && nlearn > nevjob) {
    wfree(ilog, "too many events");
    stop_job(more_than_job("the learning period", nlearn, nevjob));
  }
  for (int i = 1; i <= nlearn; ++i) {
    cat.t[i] = t1[i];
    cat.xmag[i] = mag1[i];
    cat.ylat[i] = ylat1[i];
    cat.xlon[i] = xlon1[i];
  }
  if (v.check_order) check_history_order(nlearn);
  if (dep) {
    for (int i = 1; i <= nlearn; ++i) dep[i] = dep1[i];
    for (int i = nlearn + 1; i <= nevmax; ++i) dep[i] = 0.0f;
  }
  return nlearn;
}

void stop_time_order(int i, int j, bool with_dates) {
  auto event = [&](int r) {
    std::string s = "row " + std::to_string(r);
    if (with_dates) s += " (" + row_date_text(r) + ")";
    return s + " at time " + num(cat.t[r]);
  };
  stop_job("the catalogue is not in time order: " + event(i) + " is earlier than " + event(j) +
           " before it; sort the catalogue by time");
}

int first_out_of_order(int first, int last, int& j) {
  // t(i) - t(j) < 0 exactly when t(i) < t(j), so a row is out of order
  // exactly when it lies below the latest of the rows before it.
  const float* t = cat.t;
  float latest = -INFINITY;
  for (int r = 1; r < first; ++r)
    if (t[r] > latest) latest = t[r];
  for (int i = first; i <= last; ++i) {
    if (t[i] < latest)
      for (j = 1; j < i; ++j)
        if (t[i] - t[j] < 0.0f) return i;
    if (t[i] > latest) latest = t[i];
  }
  return 0;
}

namespace {
// The helpers of step T: dtend, dtstart and dmag of rows 1..ntot.
void fill_helpers(int nlearn, int ntot, float tstart, float tend, float mag0) {
  for (int i = 1; i <= ntot; ++i) dtend[i] = tend - cat.t[i];
  for (int i = 1; i <= nlearn; ++i) dtstart[i] = tstart - cat.t[i];
  for (int i = nlearn + 1; i <= ntot; ++i) dtstart[i] = 0.0f;
  for (int i = 1; i <= ntot; ++i) dmag[i] = cat.xmag[i] - mag0;
}

// Without tables: the time-order check, then the rows computed as they
// are read, with the points of the distances in the space-time model.
void computed_rows(int ntot, int ispacetime) {
  int j = 0;
  if (const int i = first_out_of_order(2, ntot, j); i > 0) stop_out_of_order(i, j);
  if (ispacetime == 1) prepare_pair_points(1, ntot);
  use_pair_source(pair_source::computed);
}

// Pair times.  Row i of the packed table holds the pairs (i, i-1), ...,
// (i, 1) at base+1, ..., base+i-1.  A negative difference means the
// catalogue is not in time order: the first offending pair in the order
// (smallest i, then smallest j) is reported and the program stops.
void time_pairs(int ntot) {
  const float* t = cat.t;
  for (long i = 2; i <= ntot; ++i) {
    float* row = tpair + i * (i - 1) / 2;
    const float ti = t[i];
    float lowest = 0.0f;
    for (long m = 1; m < i; ++m) {
      const float dt = ti - t[i - m];
      row[m] = dt;
      lowest = dt < lowest ? dt : lowest;
    }
    if (lowest < 0.0f) {
      for (int j = 1; j < i; ++j) {
        if (ti - t[j] < 0.0f) stop_out_of_order(static_cast<int>(i), j);
      }
    }
  }
}

// Squared distances of every pair, and the distances themselves when
// keep_rpair.
void distance_pairs(int ntot, bool keep_rpair) {
  std::vector<dist_point> pt(ntot + 1);
  for (int i = 1; i <= ntot; ++i) pt[i] = dist_prepare(cat.ylat[i], cat.xlon[i]);
  std::vector<float> row(ntot + 1);
  for (long i = 2; i <= ntot; ++i) {
    const long base = i * (i - 1) / 2;
    dist_row(pt[i], &pt[1], static_cast<int>(i - 1), row.data() + 1);
    for (long j = 1; j < i; ++j) {
      const float d = row[j];
      r2pair[base + i - j] = d * d;
      if (keep_rpair) rpair[base + i - j] = d;
    }
  }
}
}  // namespace

void step_t(int nlearn, int ntot, float tstart, float tend, float mag0, int ispacetime,
            const step_t_variant& v) {
  if (v.helpers) fill_helpers(nlearn, ntot, tstart, tend, mag0);
  if (!v.tables) {
    computed_rows(ntot, ispacetime);
    return;
  }
  use_pair_source(pair_source::tables);
  reserve_pair_tables();
  if (v.one_pass) {
    pairs_one_pass(ntot);
    return;
  }
  time_pairs(ntot);
  if (ispacetime == 1) distance_pairs(ntot, v.keep_rpair);
}

void check_events_in_grid(int nlearn, int ntot, int nin_grid, const float* ylat,
                          const float* xlon) {
  if (nin_grid > 0 || ntot <= nlearn) return;
  float latmin = ylat[nlearn + 1], latmax = latmin;
  float lonmin = xlon[nlearn + 1], lonmax = lonmin;
  for (int i = nlearn + 2; i <= ntot; ++i) {
    latmin = std::min(latmin, ylat[i]);
    latmax = std::max(latmax, ylat[i]);
    lonmin = std::min(lonmin, xlon[i]);
    lonmax = std::max(lonmax, xlon[i]);
  }
  stop_job("no target event falls in a cell of the grid: the " + std::to_string(ntot - nlearn) +
           " target events lie at latitudes " + num(latmin) + " to " + num(latmax) +
           " and longitudes " + num(lonmin) + " to " + num(lonmax) +
           ", the cells cover latitudes " + num(region.xlatmin) + " to " + num(region.xlatmax) +
           " and longitudes " + num(region.xlonmin) + " to " + num(region.xlonmax) +
           "; check that the grid's records give the latitude first, then the longitude, and "
           "that the grid covers the events");
}

int step_g2(int first, int nlearn, int ntot, int ncells, backev_formula f, float sum_mu) {
  identify_cell(first, ntot, ncells, cat.xlon, cat.ylat, igr);
  float recip = 0.0f;
  if (f == backev_formula::A) {
    float s = 0.0f;
    for (int c = 1; c <= ncells; ++c) s += grid.valcell[c];
    recip = 1.0f / s;
  }
  int outside = 0;
  for (int i = nlearn + 1; i <= ntot; ++i) {
    const int c = igr[i];
    if (c > 0) {
      backev[i] = f == backev_formula::A ? (grid.valcell[c] / grid.areacell[c]) * recip
                                         : grid.valcell[c] / (grid.areacell[c] * sum_mu);
    } else {
      ++outside;
    }
  }
  const int nin_grid = (ntot - nlearn) - outside;
  check_events_in_grid(nlearn, ntot, nin_grid);
  return nin_grid;
}

void check_triggering_probabilities(int nlearn, int ntot, float mu, bool spacetime,
                                    const float* trig_prob) {
  for (int i = nlearn + 1; i <= ntot; ++i) {
    const float background = spacetime ? mu * backev[i] : mu;
    if (!std::isnan(trig_prob[i]) || !(background > 0.0f)) continue;
    stop_job(
        "the triggering probability of target event " + std::to_string(i) + " (" +
        row_date_text(i) + ", time " + num(cat.t[i]) +
        ") is not a number: its triggered intensity is no finite number in single precision; " +
        beyond_results_advice);
  }
}
