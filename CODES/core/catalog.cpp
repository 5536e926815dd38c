// Catalogue reader with the event selection by year, magnitude, time window
// and depth.
#include "fio.h"
#include "library.h"

namespace {
constexpr int catunit = 10;
}

void read_cat(const std::string& catfile, int itimeunit, int year0, float mag0, float depthmax,
              float tmin, float tmax, int& ncat, float* t, float* ylat, float* xlon, float* xmag,
              float* dep) {
  open_old(catunit, trim_name(std::string_view(catfile).substr(0, 200)));
  int i = 1;
  for (;;) {
    // A record cut short by the end of the file is not kept.
    if (!read_free_eof(catunit, "catalogue record", date.iyear[i], date.imonth[i], date.iday[i],
                       date.ihour[i], date.imin[i], date.sec[i], ylat[i], xlon[i], dep[i],
                       xmag[i]))
      break;
    if (date.iyear[i] < year0) continue;
    convers_date_time(itimeunit, year0, date.iyear[i], date.imonth[i], date.iday[i],
                      date.ihour[i], date.imin[i], date.sec[i], t[i]);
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
  close_unit(catunit);
}
