// Date and time conversions between calendar fields and the suite's times.
// Shared records: none.
#pragma once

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
