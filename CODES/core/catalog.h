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
// The catalogue reader.  Shared records: writes `date` (rows 1..ncat; row
// ncat + 1 may hold the record that ended the reading).
// Keeps the events with year >= year0, magnitude >= mag0,
// tmin < t <= tmax and depth <= depthmax, at most nevmax of them, into rows
// 1..ncat of the five arrays and of the calendar record `date`.  The file
// name is the first 200 characters of catfile, trailing blanks dropped.
void read_cat(const std::string& catfile, int itimeunit, int year0, float mag0, float depthmax,
              float tmin, float tmax, int& ncat, float* t, float* ylat, float* xlon, float* xmag,
              float* dep);
