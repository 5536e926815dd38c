// Date and time conversions between calendar fields and the suite's times.
// Shared records: none.
#pragma once

#include <string>

// The number of days of a month (1 to 12) of a year, February 29 in a
// leap year.
int days_in_month(int month, int year);
// The leap years among y0, y0 + 1, ..., y1 - 1 (0 unless y1 > y0), by the
// Gregorian rule extended to every year, either sign; computed in closed
// form, so a year anywhere in the range of int costs no more than any other.
long long leap_days_between(int y0, int y1);
// The years a date may have, either sign: far beyond every catalogue, and
// near enough for the day counts from one to another to stay in range.
constexpr int year_limit = 1000000;
// The six fields of a date as a message shows them: "2003 7 26 6 0 12.5"
// (the second as num writes it).
std::string date_text(int iyear, int imonth, int iday, int ihour, int imin, float sec);

// Date to time: decimal years when itimeunit = 1, else days since 00:00 of
// 1 January year0.  A day 0 is taken as 1 and set to 1 in the caller's
// variable.
void convers_date_time(int itimeunit, int year0, int iyear, int imonth, int& iday, int ihour,
                       int imin, float sec, float& t);
void convers_date_time_day(int year0, int iyear, int imonth, int& iday, int ihour, int imin,
                           float sec, float& t);
void convers_date_time_year(int year0, int iyear, int imonth, int& iday, int ihour, int imin,
                            float sec, float& t);
// Time to date, the inverses.
void convers_time_date(int itimeunit, int year0, float t, int& iyear, int& imonth, int& iday,
                       int& ihour, int& imin, float& sec);
void convers_time_date_day(float t, int year0, int& iyear, int& imonth, int& iday, int& ihour,
                           int& imin, float& sec);
void convers_time_date_year(float t, int year0, int& iyear, int& imonth, int& iday, int& ihour,
                            int& imin, float& sec);
