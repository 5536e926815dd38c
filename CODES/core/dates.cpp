// Calendar dates and event times.
//
// Two time units: days counted from 00:00 of 1 January of a reference year
// (sums in double precision, rounded to single at the end), and decimal
// calendar years (single precision throughout).
#include <cmath>
#include <string>

#include "dates.h"
#include "fio.h"

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A month beyond 13 would need the length of a month after December.
void check_month(int iyear, int imonth, int iday) {
  if (imonth > 13)
    fatal("date to time: month " + std::to_string(imonth) + " of the date " +
          std::to_string(iyear) + " " + std::to_string(imonth) + " " + std::to_string(iday) +
          " is out of range: the months before it run past December");
}

// Days in months 1..imonth-1 of iyear.
int days_before_month(int imonth, int iyear) {
  int m = 0;
  for (int i = 1; i < imonth; ++i) m += days_in_month(i, iyear);
  return m;
}

// Floor of a / b for b > 0, whatever the sign of a.
long long floor_div(long long a, long long b) { return a / b - (a % b < 0 ? 1 : 0); }

// The multiples of 4, less those of 100, plus those of 400 among the years
// up to y: the leap years of is_leap, counted from an origin far back.
long long leap_years_through(long long y) {
  return floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
}

}  // namespace

int days_in_month(int month, int year) {
  static const int len[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap(year)) return 29;
  return len[month];
}

std::string date_text(int iyear, int imonth, int iday, int ihour, int imin, float sec) {
  return std::to_string(iyear) + " " + std::to_string(imonth) + " " + std::to_string(iday) + " " +
         std::to_string(ihour) + " " + std::to_string(imin) + " " + num(sec);
}

long long leap_days_between(int y0, int y1) {
  if (y1 <= y0) return 0;
  return leap_years_through(static_cast<long long>(y1) - 1) -
         leap_years_through(static_cast<long long>(y0) - 1);
}

void convers_date_time(int itimeunit, int year0, int iyear, int imonth, int& iday, int ihour,
                       int imin, float sec, float& t) {
  if (itimeunit == 1)
    convers_date_time_year(year0, iyear, imonth, iday, ihour, imin, sec, t);
  else
    convers_date_time_day(year0, iyear, imonth, iday, ihour, imin, sec, t);
}

void convers_date_time_day(int year0, int iyear, int imonth, int& iday, int ihour, int imin,
                           float sec, float& t) {
  check_month(iyear, imonth, iday);
  // In double precision: a catalogue record's year may lie anywhere in the
  // range of int, far from year0 (the sums are exact for every pair).
  const double leap = static_cast<double>(leap_days_between(year0, iyear));
  const double d = 365.0 * (static_cast<double>(iyear) - static_cast<double>(year0)) + leap;
  const int m = days_before_month(imonth, iyear);
  if (iday == 0) iday = 1;
  double s = static_cast<double>(iday + m - 1);
  s = s + ihour * 0.041666666666666664;
  s = s + imin * 0.00069444444444444447;
  s = s + static_cast<double>(sec) * 0.000011574074074074073;
  t = static_cast<float>(d + s);
}

void convers_date_time_year(int /*year0*/, int iyear, int imonth, int& iday, int ihour, int imin,
                            float sec, float& t) {
  check_month(iyear, imonth, iday);
  t = static_cast<float>(iyear);
  float m = 0.0f;
  for (int i = 1; i < imonth; ++i) m = m + static_cast<float>(days_in_month(i, iyear));
  if (iday == 0) iday = 1;
  float s = (static_cast<float>(iday) + m) - 1.0f;
  s = static_cast<float>(ihour) * 0.0416666679f + s;
  s = static_cast<float>(imin) * 0.000694444461f + s;
  s = sec * 1.1574074e-5f + s;
  if (is_leap(iyear))
    t = t + s * 0.00273224036f;
  else
    t = t + s * 0.00273972610f;
}

void convers_time_date(int itimeunit, int year0, float t, int& iyear, int& imonth, int& iday,
                       int& ihour, int& imin, float& sec) {
  if (itimeunit == 1)
    convers_time_date_year(t, year0, iyear, imonth, iday, ihour, imin, sec);
  else
    convers_time_date_day(t, year0, iyear, imonth, iday, ihour, imin, sec);
}

void convers_time_date_day(float t, int year0, int& iyear, int& imonth, int& iday, int& ihour,
                           int& imin, float& sec) {
  // The month search counts forward from year0 until it passes t; a time
  // that is not finite would never be passed.
  if (!std::isfinite(t)) fatal("time to date: the time " + std::to_string(t) + " is not finite");
  const double td = t;
  iyear = year0;
  long c = 0;  // days from 1 January year0 to the end of month i
  int i = 0;
  for (;;) {
    ++i;
    c += days_in_month(i, iyear);
    if (td < static_cast<double>(c)) break;
    if (i == 12) {
      ++iyear;
      i = 0;
    }
  }
  imonth = i;
  c -= days_in_month(i, iyear);
  const int whole = static_cast<int>(t);
  iday = static_cast<int>(whole - c + 1);
  const double f = 24.0 * (td - static_cast<double>(whole));
  ihour = static_cast<int>(f);
  imin = static_cast<int>(60.0 * (f - ihour));
  sec = static_cast<float>(60.0 * (60.0 * (f - ihour) - imin));
}

void convers_time_date_year(float t, int /*year0*/, int& iyear, int& imonth, int& iday, int& ihour,
                            int& imin, float& sec) {
  iyear = static_cast<int>(t);
  const float g = t - static_cast<float>(iyear);
  const float dd = is_leap(iyear) ? 366.0f * g : 365.0f * g;
  int c = 0;
  int i = 1;
  for (;; ++i) {
    c += days_in_month(i, iyear);
    if (dd < static_cast<float>(c) || i == 12) break;
  }
  imonth = i;
  c -= days_in_month(i, iyear);
  const int whole = static_cast<int>(dd);
  iday = whole - c + 1;
  const float f = 24.0f * (dd - static_cast<float>(whole));
  ihour = static_cast<int>(f);
  imin = static_cast<int>(60.0f * (f - static_cast<float>(ihour)));
  sec = 60.0f * (60.0f * (f - static_cast<float>(ihour)) - static_cast<float>(imin));
}
