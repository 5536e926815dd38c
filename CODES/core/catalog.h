// The catalogue reader: catalogue records into the working arrays.  Arrays
// are 1-based (element 0 unused) with the capacities of shared.h.
#pragma once

#include <string>

#include "shared.h"

// One catalogue record (shared records: none): the ten values of the next
// line that is not blank (extra values ignored).  False at the end of the
// file.  Fewer than ten values, a value that cannot be read, a month outside
// 1..12 or a day outside 0..31 fail with an error naming the file, the line
// and the field.
bool read_cat_record(int unit, int& iyear, int& imonth, int& iday, int& ihour, int& imin,
                     float& sec, float& ylat, float& xlon, float& dep, float& xmag);
// The values of a record the job selects, the last record read on unit:
// a latitude outside -90..90, a longitude outside -360..360, a depth
// outside -100..6371 km, a magnitude outside -3..10, or a second that is
// not a finite number fail with an error naming the file, the line and the
// field.  Records the job does not select are never judged.
void check_selected_record(int unit, float sec, float ylat, float xlon, float dep, float xmag);

// The tests of a selection, as the rest of the file is judged after the
// record that ended it.
struct selection_rule {
  int itimeunit = 0;
  int year0 = 0;  // earlier years are dropped unconverted (INT_MIN: none)
  double magmin = 0;
  float depthmax = 0;
  float tmax = 0;  // the window's end
};
// Called right after the record that ended a selection, the first record
// after the window's end, was read on unit (its date fields and time
// given): in a file in time order no later record comes back to the
// window's end or before it.  The first later record that passes the
// magnitude and depth tests and whose time is at or before tmax (or whose
// year is before year0) stops the job (stop_job) as out of time order,
// naming the two records by file and line.  The later records of a year
// that starts after tmax are passed over unread.
void check_rest_in_order(int unit, const selection_rule& rule, int iyear, int imonth, int iday,
                         int ihour, int imin, float sec, float t);

// The catalogue reader.  Shared records: writes `date` (rows 1..ncat; row
// ncat + 1 may hold the record that ended the reading).
// Keeps the events with year >= year0, magnitude >= mag0,
// tmin < t <= tmax and depth <= depthmax, at most nevmax of them, into rows
// 1..ncat of the five arrays and of the calendar record `date`.  The first
// event after the window that passes the other tests ends the selection;
// the rest of the file is then checked to be in time order
// (check_rest_in_order).  A kept event with an impossible value fails
// (check_selected_record).  The file name is the first 200 characters of
// catfile, trailing blanks dropped.
void read_cat(const std::string& catfile, int itimeunit, int year0, float mag0, float depthmax,
              float tmin, float tmax, int& ncat, float* t, float* ylat, float* xlon, float* xmag,
              float* dep);
