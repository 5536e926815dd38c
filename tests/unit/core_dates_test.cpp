// Dates and times in both units: exact values of the conversions, day 0,
// and the inverses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <random>

#include "dates.h"

namespace {

struct day_case {
  int year0, y, m, d, h, mi;
  float s;
  float t;  // expected days since 1 January year0
};

TEST(DateToDays, ExactValues) {
  const day_case cases[] = {
      {2001, 2001, 1, 1, 0, 0, 0.0f, 0.0f},       // origin
      {2000, 2000, 3, 1, 0, 0, 0.0f, 60.0f},      // after 29 February
      {2001, 2001, 3, 1, 0, 0, 0.0f, 59.0f},      // common year
      {2001, 2001, 12, 31, 12, 0, 0.0f, 364.5f},  // last day, noon
      {2000, 2001, 1, 1, 0, 0, 0.0f, 366.0f},     // one leap year passed
      {1999, 2001, 3, 1, 0, 0, 0.0f, 365.0f + 366.0f + 59.0f},
      {1900, 1901, 1, 1, 0, 0, 0.0f, 365.0f},             // 1900 is not a leap year
      {1896, 1905, 1, 1, 0, 0, 0.0f, 9 * 365.0f + 2.0f},  // 1896, 1904
      {1999, 2001, 1, 1, 0, 0, 0.0f, 365.0f + 366.0f},    // 2000 is a leap year
      {2001, 2001, 1, 2, 6, 30, 0.0f, static_cast<float>(1.0 + 6.0 / 24 + 30.0 / 1440)},
      {2001, 2001, 1, 1, 0, 0, 30.5f, static_cast<float>(30.5 / 86400)},
      {2001, 2001, 2, 0, 0, 0, 0.0f, 31.0f},  // day 0 is day 1
  };
  for (const auto& c : cases) {
    int d = c.d;
    float t = -1.0f;
    convers_date_time_day(c.year0, c.y, c.m, d, c.h, c.mi, c.s, t);
    EXPECT_EQ(t, c.t) << c.y << "-" << c.m << "-" << c.d << " year0 " << c.year0;
    EXPECT_EQ(d, c.d == 0 ? 1 : c.d);
    // Any time unit but 1 counts days.
    for (int unit : {0, 2}) {
      d = c.d;
      convers_date_time(unit, c.year0, c.y, c.m, d, c.h, c.mi, c.s, t);
      EXPECT_EQ(t, c.t);
    }
  }
}

TEST(DateToYears, ExactValues) {
  struct {
    int y, m, d, h;
    float t;
  } const cases[] = {
      {2001, 7, 1, 0, 2001.0f + 181.0f * (1.0f / 365.0f)},
      {2000, 7, 1, 0, 2000.0f + 182.0f * (1.0f / 366.0f)},
      {2001, 1, 1, 0, 2001.0f},
      {2001, 1, 1, 12, 2001.0f + 0.5f * (1.0f / 365.0f)},
      {2001, 7, 0, 0, 2001.0f + 181.0f * (1.0f / 365.0f)},  // day 0 is day 1
  };
  for (const auto& c : cases) {
    int d = c.d;
    float t = 0.0f;
    convers_date_time(1, 1900, c.y, c.m, d, c.h, 0, 0.0f, t);
    EXPECT_EQ(t, c.t) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(d, c.d == 0 ? 1 : c.d);
  }
  // The reference year plays no part.
  float a = 0.0f, b = 0.0f;
  int d1 = 15, d2 = 15;
  convers_date_time_year(1900, 2003, 5, d1, 7, 45, 12.5f, a);
  convers_date_time_year(2003, 2003, 5, d2, 7, 45, 12.5f, b);
  EXPECT_EQ(a, b);
}

struct ymd {
  int y, m, d, h, mi;
  float s;
};

ymd days_to_date(float t, int year0) {
  ymd r{};
  convers_time_date(0, year0, t, r.y, r.m, r.d, r.h, r.mi, r.s);
  return r;
}

TEST(DaysToDate, ExactValues) {
  ymd r = days_to_date(31.0f, 2001);
  EXPECT_EQ((std::array{r.y, r.m, r.d, r.h, r.mi}), (std::array{2001, 2, 1, 0, 0}));
  EXPECT_EQ(r.s, 0.0f);
  r = days_to_date(365.5f, 2001);
  EXPECT_EQ((std::array{r.y, r.m, r.d, r.h, r.mi}), (std::array{2002, 1, 1, 12, 0}));
  EXPECT_EQ(r.s, 0.0f);
  r = days_to_date(59.0f, 2000);
  EXPECT_EQ((std::array{r.y, r.m, r.d}), (std::array{2000, 2, 29}));
  r = days_to_date(0.0f, 2000);
  EXPECT_EQ((std::array{r.y, r.m, r.d, r.h, r.mi}), (std::array{2000, 1, 1, 0, 0}));
  r = days_to_date(1.75f, 2000);
  EXPECT_EQ((std::array{r.y, r.m, r.d, r.h, r.mi}), (std::array{2000, 1, 2, 18, 0}));
}

// Every midnight of 1999..2004 from year0 1999 goes to a whole number of
// days and back to the same date.
TEST(DaysToDate, MidnightsRoundTrip) {
  for (int y = 1999; y <= 2004; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d) {
        const bool leap = y % 4 == 0;
        const int len[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (d > len[m - 1]) continue;
        int dd = d;
        float t = 0.0f;
        convers_date_time_day(1999, y, m, dd, 0, 0, 0.0f, t);
        ASSERT_EQ(t, static_cast<float>(static_cast<int>(t)));
        const ymd r = days_to_date(t, 1999);
        ASSERT_EQ((std::array{r.y, r.m, r.d, r.h, r.mi}), (std::array{y, m, d, 0, 0}))
            << "t = " << t;
      }
}

// A decimal year that lands on the first day of a month gives day 1 of it;
// one that lands a hair before gives the last day of the month before.
// Never a day past the month's end.
TEST(YearsToDate, FirstDaysOfMonths) {
  int exact = 0;
  for (int y = 1999; y <= 2004; ++y) {
    const bool leap = y % 4 == 0;
    const int len[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
      int d = 1;
      float t = 0.0f;
      convers_date_time(1, 0, y, m, d, 0, 0, 0.0f, t);
      ymd r{};
      convers_time_date(1, 0, t, r.y, r.m, r.d, r.h, r.mi, r.s);
      ASSERT_GE(r.d, 1);
      ASSERT_LE(r.d, len[r.m - 1]) << y << "-" << m;
      if (r.m == m) {
        EXPECT_EQ(r.d, 1);
        EXPECT_EQ(r.y, y);
        ++exact;
      } else {
        // Rounding of the single-precision year puts it just before.
        EXPECT_EQ(r.m, m == 1 ? 12 : m - 1);
        EXPECT_EQ(r.d, len[r.m - 1]);
        EXPECT_EQ(r.h, 23);
      }
    }
  }
  EXPECT_GT(exact, 0);
}

// The inverse gives the day of the year and the time of day back within
// the resolution of a single-precision year near 2000 (about an hour).
TEST(YearsToDate, MidDayWithinResolution) {
  int d = 15;
  float t = 0.0f;
  convers_date_time_year(0, 2003, 3, d, 12, 0, 0.0f, t);
  ymd r{};
  convers_time_date_year(t, 0, r.y, r.m, r.d, r.h, r.mi, r.s);
  EXPECT_EQ((std::array{r.y, r.m, r.d}), (std::array{2003, 3, 15}));
  const double hours = r.h + r.mi / 60.0 + r.s / 3600.0;
  EXPECT_NEAR(hours, 12.0, 1.1);
}

// The Gregorian rule, one year at a time: what the count adds up.
bool leap_rule(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The closed-form count of leap days is the year-by-year one for every
// pair of years: from each start below, every further end year adds one
// exactly at a leap year (and an end at or before the start counts none),
// over 2.1 million years from each start, around year 0 and at both ends
// of int; and the counts of adjoining spans add up, so that the spans tested
// year by year vouch for every span between them.
TEST(LeapDays, ClosedFormIsTheYearByYearCount) {
  const int starts[] = {-1000000, -2001, -401, -100, -1,     0,       1,           1582,
                        1899,     1900,  2000, 2003, 999999, INT_MIN, INT_MIN + 3, INT_MAX - 5000};
  for (const int y0 : starts) {
    for (long long y1 = static_cast<long long>(y0) - 3; y1 <= y0; ++y1) {
      if (y1 < INT_MIN) continue;
      ASSERT_EQ(leap_days_between(y0, static_cast<int>(y1)), 0) << y0 << " " << y1;
    }
    long long n = 0;
    const long long last = std::min<long long>(INT_MAX, static_cast<long long>(y0) + 2100000);
    for (long long y1 = static_cast<long long>(y0) + 1; y1 <= last; ++y1) {
      n += leap_rule(y1 - 1) ? 1 : 0;
      ASSERT_EQ(leap_days_between(y0, static_cast<int>(y1)), n) << y0 << " " << y1;
    }
  }
  std::mt19937 gen(2024);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  for (int k = 0; k < 100000; ++k) {
    int y[3] = {any(gen), any(gen), any(gen)};
    std::sort(std::begin(y), std::end(y));
    ASSERT_EQ(leap_days_between(y[0], y[1]) + leap_days_between(y[1], y[2]),
              leap_days_between(y[0], y[2]))
        << y[0] << " " << y[1] << " " << y[2];
  }
  // 97 leap days in every 400 years, on either side of year 0.
  EXPECT_EQ(leap_days_between(0, 400), 97);
  EXPECT_EQ(leap_days_between(-400, 0), 97);
}

// A catalogue record's year anywhere in the range of int converts at once,
// without overflow of the year difference, to the time of its day count.
TEST(DateToDays, YearsAtTheEndsOfInt) {
  struct {
    int year0, y;
  } const cases[] = {{2003, INT_MAX}, {-1000000, INT_MAX}, {1000000, INT_MIN}, {INT_MIN, INT_MAX}};
  for (const auto& c : cases) {
    int d = 1;
    float t = 0.0f;
    convers_date_time_day(c.year0, c.y, 1, d, 0, 0, 0.0f, t);
    const double days = 365.0 * (static_cast<double>(c.y) - c.year0) +
                        static_cast<double>(leap_days_between(c.year0, c.y));
    EXPECT_EQ(t, static_cast<float>(days)) << c.year0 << " " << c.y;
    EXPECT_TRUE(std::isfinite(t));
  }
}

}  // namespace
