// Catalogue reader with the event selection by year, magnitude, time window
// and depth.
//
// Shared records: writes `date` (rows 1..ncat, and the record that ended the
// reading at row ncat + 1); reads and writes nothing else but the caller's
// arrays.
#include <array>
#include <string_view>

#include "catalog.h"
#include "dates.h"
#include "fio.h"
#include "grid.h"
#include "units.h"

namespace {
constexpr std::array<std::string_view, 10> field_names = {
    "year",   "month",    "day",       "hour",  "minute",
    "second", "latitude", "longitude", "depth", "magnitude"};
}  // namespace

bool read_cat_record(int unit, int& iyear, int& imonth, int& iday, int& ihour, int& imin,
                     float& sec, float& ylat, float& xlon, float& dep, float& xmag) {
  const std::array<rtarget, 10> items = {&iyear, &imonth, &iday, &ihour, &imin,
                                         &sec,   &ylat,   &xlon, &dep,   &xmag};
  if (!read_record(unit, "catalogue record", items, field_names)) return false;
  // A month or a day that no calendar has would be converted by the same
  // arithmetic into a time months away: the record is wrong, not the date.
  if (imonth < 1 || imonth > 12)
    answer_fault(unit, "the month of the catalogue record is " + std::to_string(imonth) +
                           "; it must be 1 to 12");
  if (iday < 0 || iday > 31)
    answer_fault(unit, "the day of the catalogue record is " + std::to_string(iday) +
                           "; it must be 0 to 31 (0 is taken as 1)");
  return true;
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
    // the reading: the file is in time order.
    if (t[i] > tmax) break;
    if (xlon[i] < 0.0f) xlon[i] = xlon[i] + 360.0f;
    ++i;
    if (i > nevmax) break;
  }
  ncat = i - 1;
  close_unit(catalogue_unit);
}
