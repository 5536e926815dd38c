// Catalogue reader with the event selection by year, magnitude, time window
// and depth.
//
// Shared records: writes `date` (rows 1..ncat, and the record that ended the
// reading at row ncat + 1); reads and writes nothing else but the caller's
// arrays.
#include <array>
#include <climits>
#include <cmath>
#include <string_view>

#include "catalog.h"
#include "dates.h"
#include "fio.h"
#include "units.h"

namespace {
constexpr std::array<std::string_view, 10> field_names = {
    "year",   "month",    "day",       "hour",  "minute",
    "second", "latitude", "longitude", "depth", "magnitude"};
}  // namespace

namespace {
// A whole-number field of a record: its name, the value, the range it must
// lie in and what the message adds.
void check_whole(int unit, std::string_view field, int v, int lo, int hi,
                 std::string_view note = {}) {
  if (v < lo || v > hi)
    answer_fault(unit, "the " + std::string(field) + " of the catalogue record is " +
                           std::to_string(v) + "; it must be " + std::to_string(lo) + " to " +
                           std::to_string(hi) + std::string(note));
}

// One catalogue record with its date checked; the records that the filter
// passes over are not read (none without a filter).
bool read_cat_record_unless(int unit, const lead_filter* f, int& iyear, int& imonth, int& iday,
                            int& ihour, int& imin, float& sec, float& ylat, float& xlon, float& dep,
                            float& xmag) {
  const std::array<rtarget, 10> items = {&iyear, &imonth, &iday, &ihour, &imin,
                                         &sec,   &ylat,   &xlon, &dep,   &xmag};
  const bool got = f ? read_record_unless(unit, *f, "catalogue record", items, field_names)
                     : read_record(unit, "catalogue record", items, field_names);
  if (!got) return false;
  // A month or a day that no calendar has would be converted by the same
  // arithmetic into a time months away: the record is wrong, not the date.
  check_whole(unit, "month", imonth, 1, 12);
  check_whole(unit, "day", iday, 0, 31, " (0 is taken as 1)");
  return true;
}

// A value of a record: its name, the value, and the range it must lie in.
void check_range(int unit, std::string_view field, float v, float lo, float hi) {
  if (!(v >= lo && v <= hi))
    answer_fault(unit, "the " + std::string(field) + " of the catalogue record is " + num(v) +
                           "; it must be " + num(lo) + " to " + num(hi));
}

void check_finite(int unit, std::string_view field, float v) {
  if (!std::isfinite(v))
    answer_fault(unit, "the " + std::string(field) + " of the catalogue record is " + num(v) +
                           "; it must be a finite number");
}

// The quick look through the rest of a file: a record whose date cannot
// come at or before tmax is passed over unread.  A record of a year whose
// 1 January 00:00 lies after tmax is passed over at the sight of its year
// (its other fields are those of a date in that year, or nonsense no
// selection would take).  A record of an earlier year is passed over when
// its month and day are ones that read_cat_record accepts, its hour, minute
// and second are 0 or more and its minute (second 0) lies after tmax.
bool lies_after(const int* v, bool sec_not_negative, const void* ctx) {
  const selection_rule& r = *static_cast<const selection_rule*>(ctx);
  const int y = v[0], mo = v[1], h = v[3], mi = v[4];
  int d = v[2];
  if (!sec_not_negative || mo < 1 || mo > 12 || d < 0 || d > 31 || h < 0 || mi < 0) return false;
  if (y < r.year0) return false;
  float t = 0.0f;
  convers_date_time(r.itimeunit, r.year0, y, mo, d, h, mi, 0.0f, t);
  return t > r.tmax;
}

// The first year from y on whose 1 January 00:00 lies after tmax, looked
// for over two years (INT_MAX when neither does): y is the year of a
// record after tmax.
int first_year_after(const selection_rule& r, int y) {
  for (int k = 0; k < 2 && y < INT_MAX; ++k, ++y) {
    if (y < r.year0) continue;
    int day = 1;
    float t0 = 0.0f;
    convers_date_time(r.itimeunit, r.year0, y, 1, day, 0, 0, 0.0f, t0);
    if (t0 > r.tmax) return y;
  }
  return INT_MAX;
}
}  // namespace

bool read_cat_record(int unit, int& iyear, int& imonth, int& iday, int& ihour, int& imin,
                     float& sec, float& ylat, float& xlon, float& dep, float& xmag) {
  return read_cat_record_unless(unit, nullptr, iyear, imonth, iday, ihour, imin, sec, ylat, xlon,
                                dep, xmag);
}

void check_selected_record(int unit, int ihour, int imin, float sec, float ylat, float xlon,
                           float dep, float xmag) {
  // An hour of 24 (the midnight that ends a day) and a second of 60 (a leap
  // second, or 59.995 rounded) are written by some catalogues; beyond them
  // the arithmetic would move the event by hours or days in silence.
  check_whole(unit, "hour", ihour, 0, 24);
  check_whole(unit, "minute", imin, 0, 59);
  check_finite(unit, "second", sec);
  if (!(sec >= 0.0f && sec < 61.0f))
    answer_fault(unit, "the second of the catalogue record is " + num(sec) +
                           "; it must be at least 0 and below 61");
  check_range(unit, "latitude", ylat, -90.0f, 90.0f);
  check_range(unit, "longitude", xlon, -360.0f, 360.0f);
  // From above any ground to the centre of the Earth, in km.
  check_range(unit, "depth", dep, -100.0f, 6371.0f);
  check_range(unit, "magnitude", xmag, -3.0f, 10.0f);
}

void check_rest_in_order(int unit, const selection_rule& rule, int iyear, int imonth, int iday,
                         int ihour, int imin, float sec, float t) {
  const std::string end_place = where_read(unit);
  const std::string end_date = date_text(iyear, imonth, iday, ihour, imin, sec);
  const lead_filter filter{first_year_after(rule, iyear), 5, lies_after, &rule};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  float s = 0, lat = 0, lon = 0, dep = 0, mag = 0;
  while (read_cat_record_unless(unit, &filter, y, mo, d, h, mi, s, lat, lon, dep, mag)) {
    const bool before_year0 = y < rule.year0;
    float tl = 0.0f;
    if (!before_year0) convers_date_time(rule.itimeunit, rule.year0, y, mo, d, h, mi, s, tl);
    if (static_cast<double>(mag) < rule.magmin) continue;
    if (dep > rule.depthmax) continue;
    if (!before_year0 && !(tl <= rule.tmax)) continue;
    const std::string back =
        before_year0 ? " falls back before the reference year " + std::to_string(rule.year0)
                     : " at time " + num(tl) + " falls back to the window or before it";
    stop_job("the catalogue is not in time order: " + end_place + " (" + end_date + ") at time " +
             num(t) + " lies after the end of the period read at " + num(rule.tmax) +
             ", and the later " + where_read(unit) + " (" + date_text(y, mo, d, h, mi, s) + ")" +
             back + "; sort the catalogue by time, or correct the date that is wrong");
  }
}

void read_cat(const std::string& catfile, int itimeunit, int year0, float mag0, float depthmax,
              float tmin, float tmax, int& ncat, float* t, float* ylat, float* xlon, float* xmag,
              float* dep) {
  open_old(catalogue_unit, trim_name(std::string_view(catfile).substr(0, 200)));
  int i = 1;
  for (;;) {
    if (!read_cat_record(catalogue_unit, date.iyear[i], date.imonth[i], date.iday[i], date.ihour[i],
                         date.imin[i], date.sec[i], ylat[i], xlon[i], dep[i], xmag[i]))
      break;
    if (date.iyear[i] < year0) continue;
    convers_date_time(itimeunit, year0, date.iyear[i], date.imonth[i], date.iday[i], date.ihour[i],
                      date.imin[i], date.sec[i], t[i]);
    if (xmag[i] < mag0) continue;
    if (t[i] <= tmin) continue;
    if (dep[i] > depthmax) continue;
    // The first event after the window that passes the other tests ends
    // the selection: the file is in time order, which the rest of it must
    // bear out.
    if (t[i] > tmax) {
      const selection_rule rule{.itimeunit = itimeunit,
                                .year0 = year0,
                                .magmin = mag0,
                                .depthmax = depthmax,
                                .tmax = tmax};
      check_rest_in_order(catalogue_unit, rule, date.iyear[i], date.imonth[i], date.iday[i],
                          date.ihour[i], date.imin[i], date.sec[i], t[i]);
      break;
    }
    check_selected_record(catalogue_unit, date.ihour[i], date.imin[i], date.sec[i], ylat[i],
                          xlon[i], dep[i], xmag[i]);
    if (xlon[i] < 0.0f) xlon[i] = xlon[i] + 360.0f;
    ++i;
    if (i > nevmax) break;
  }
  ncat = i - 1;
  close_unit(catalogue_unit);
}
