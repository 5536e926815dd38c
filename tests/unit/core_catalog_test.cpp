// The catalogue reader: selection by year, magnitude, time window and depth,
// the stop at the first qualifying event after the window, longitudes,
// the calendar rows and the event limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalog.h"
#include "core_testutil.h"
#include "dates.h"
#include "fio.h"
#include "grid.h"

namespace {

float dep[nevmax + 1];

int read(const std::string& file, int itimeunit, int year0, float mag0, float depthmax, float tmin,
         float tmax) {
  int ncat = -1;
  read_cat(file, itimeunit, year0, mag0, depthmax, tmin, tmax, ncat, cat.t, cat.ylat, cat.xlon,
           cat.xmag, dep);
  return ncat;
}

// year0 2000, days: tmin 10, tmax 40, mag0 3, depthmax 30.
const char* selection_catalog =
    "1999  6  1  0  0  0.0  42.0  13.0   5.0  5.0\n"        // year before year0
    "2000  1  5  0  0  0.0  42.0  13.0   5.0  5.0\n"        // t = 4
    "2000  1 11  0  0  0.0  42.0  13.0   5.0  5.0\n"        // t = 10 = tmin
    "2000  1 12  0  0  0.0  42.1 -10.0  30.0  3.0\n"        // mag0 and depthmax exactly: kept
    "2000  1 13  0  0  0.0  42.0  13.0   5.0  2.9\n"        // below mag0
    "2000  1 14  0  0  0.0  42.0  13.0  30.1  5.0\n"        // too deep
    "2000  1 20  5 30 15.5  42.2  13.2   8.0  3.5\n"        // kept
    "2000  2  0 12  0  0.0  42.3   0.0  10.0  4.0\n"        // day 0: kept
    "2000  2 10  0  0  0.0  42.4  13.4   9.0  4.1 99 99\n"  // t = 40 = tmax: kept, extras ignored
    "2000  2 11  0  0  0.0  42.0  13.0   5.0  2.0\n"        // after tmax, below mag0: read on
    "2000  2 12  0  0  0.0  42.0  13.0  50.0  4.0\n"        // after tmax, too deep: read on
    "2000  2 13  0  0  0.0  42.0  13.0   5.0  4.0\n"        // after tmax and qualifying: stop
    "2000  2 14  0  0  0.0  95.0  13.0   5.0 99.0\n"        // after the stop: not kept, not judged
    "2001  1  1  x  0  0.0  42.0  13.0   5.0  4.0\n";       // a later year: passed over unread

TEST(ReadCat, SelectsAndStops) {
  core_test::scratch dir("readcat_sel");
  const std::string f = dir.write("cat.txt", selection_catalog);
  ASSERT_EQ(read(f, 0, 2000, 3.0f, 30.0f, 10.0f, 40.0f), 4);
  const float t19 =
      static_cast<float>(19.0 + 5 * 0.041666666666666664 + 30 * 0.00069444444444444447 +
                         15.5 * 0.000011574074074074073);
  const float want_t[] = {11.0f, t19, 31.5f, 40.0f};
  const float want_lat[] = {42.1f, 42.2f, 42.3f, 42.4f};
  const float want_lon[] = {350.0f, 13.2f, 0.0f, 13.4f};
  const float want_mag[] = {3.0f, 3.5f, 4.0f, 4.1f};
  const float want_dep[] = {30.0f, 8.0f, 10.0f, 9.0f};
  const int want_day[] = {12, 20, 1, 10};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cat.t[i], want_t[i - 1]);
    EXPECT_EQ(cat.ylat[i], want_lat[i - 1]);
    EXPECT_EQ(cat.xlon[i], want_lon[i - 1]);
    EXPECT_EQ(cat.xmag[i], want_mag[i - 1]);
    EXPECT_EQ(dep[i], want_dep[i - 1]);
    EXPECT_EQ(date.iday[i], want_day[i - 1]);
    EXPECT_EQ(date.iyear[i], 2000);
  }
  EXPECT_EQ(date.imonth[3], 2);
  EXPECT_EQ(date.ihour[2], 5);
  EXPECT_EQ(date.imin[2], 30);
  EXPECT_EQ(date.sec[2], 15.5f);
  // Row 5 holds the record that ended the reading.
  EXPECT_EQ(date.iday[5], 13);
}

TEST(ReadCat, DecimalYears) {
  core_test::scratch dir("readcat_years");
  const std::string f = dir.write("cat.txt",
                                  "2001 1 1 0 0 0.0 40 10 5 4\n"
                                  "2001 7 1 0 0 0.0 40 10 5 4\n"
                                  "2002 1 1 0 0 0.0 40 10 5 4\n");
  ASSERT_EQ(read(f, 1, 1990, 3.0f, 100.0f, 2001.0f, 2002.0f), 2);
  EXPECT_EQ(cat.t[1], 2001.0f + 181.0f * (1.0f / 365.0f));
  EXPECT_EQ(cat.t[2], 2002.0f);
}

TEST(ReadCat, YearBeforeYear0IsNotConverted) {
  core_test::scratch dir("readcat_year0");
  // The last record read is the dropped one: its day 0 stays 0 in row 2.
  const std::string f = dir.write("cat.txt",
                                  "2000 1 5 0 0 0.0 40 10 5 4\n"
                                  "1999 1 0 0 0 0.0 40 10 5 4\n");
  ASSERT_EQ(read(f, 0, 2000, 3.0f, 100.0f, 0.0f, 1e6f), 1);
  EXPECT_EQ(date.iyear[2], 1999);
  EXPECT_EQ(date.iday[2], 0);
}

TEST(ReadCat, EmptyAndCutShort) {
  core_test::scratch dir("readcat_empty");
  EXPECT_EQ(read(dir.write("empty.txt", ""), 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f), 0);
  EXPECT_EQ(read(dir.write("blank.txt", "\n\n"), 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f), 0);
  // Blank lines between records are passed over; a last line without its
  // line end is a record.
  const std::string f = dir.write("two.txt",
                                  "2000 1 5 0 0 0.0 40 10 5 4\n\n"
                                  "2000 1 6 0 0 0.0 40 10 5 4");
  EXPECT_EQ(read(f, 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f), 2);
  // A second call reads the file again from its first line.
  EXPECT_EQ(read(f, 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f), 2);
}

TEST(ReadCat, NameIsFirst200CharactersTrimmed) {
  core_test::scratch dir("readcat_name");
  const std::string f = dir.write("cat.txt", "2000 1 5 0 0 0.0 40 10 5 4\n");
  std::string name = f;
  name.resize(200, ' ');
  EXPECT_EQ(read(name + "ignored", 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f), 1);
}

// Beyond the event limit the first nevmax qualifying events are kept.
TEST(ReadCat, KeepsAtMostNevmax) {
  core_test::scratch dir("readcat_many");
  std::string text;
  const int n = 15000;
  for (int i = 0; i < n; ++i) {
    const int y = 2000 + i / 1000, m = 1 + (i % 1000) / 100, d = 1 + (i % 100) / 4, h = (i % 4) * 6;
    text += std::to_string(y) + " " + std::to_string(m) + " " + std::to_string(d) + " " +
            std::to_string(h) + " 0 0.0 40 10 5 " + std::to_string(3 + i % 3) + "\n";
  }
  const std::string f = dir.write("many.txt", text);
  ASSERT_EQ(read(f, 0, 2000, 3.0f, 100.0f, -1.0f, 1e9f), nevmax);
  const int last = nevmax - 1;  // 0-based number of the last kept line
  int d = 1 + (last % 100) / 4;
  float t = 0.0f;
  convers_date_time_day(2000, 2000 + last / 1000, 1 + (last % 1000) / 100, d, (last % 4) * 6, 0,
                        0.0f, t);
  EXPECT_EQ(cat.t[nevmax], t);
  EXPECT_EQ(cat.xmag[nevmax], static_cast<float>(3 + last % 3));
  EXPECT_EQ(date.iyear[nevmax], 2000 + last / 1000);
  for (int i = 2; i <= nevmax; ++i) ASSERT_GT(cat.t[i], cat.t[i - 1]) << i;
}

TEST(ReadCatDeath, MissingFileAndBadRecord) {
  core_test::scratch dir("readcat_bad");
  EXPECT_EXIT(read(dir.file("nothere.txt"), 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f),
              ::testing::ExitedWithCode(2), "nothere.txt");
  const std::string f = dir.write("bad.txt", "2000.5 1 5 0 0 0.0 40 10 5 4\n");
  EXPECT_EXIT(read(f, 0, 2000, 0.0f, 100.0f, -1.0f, 1e6f), ::testing::ExitedWithCode(2), "bad.txt");
}

// year0 2000, days: tmin 10, tmax 40, mag0 3, depthmax 30 (as above).
int read_window(const std::string& f) { return read(f, 0, 2000, 3.0f, 30.0f, 10.0f, 40.0f); }
const char* first_event = "2000  1 20  0  0  0.0  42.0  13.0   5.0  4.0\n";

// A kept event with a value no earthquake has stops at its line, naming
// the field; the same values in records the selection drops are not judged.
TEST(ReadCatDeath, ImpossibleValuesOfKeptEventsStop) {
  struct bad_value {
    const char* record;
    const char* message;
  };
  const bad_value cases[] = {
      {"2000 1 21 0 0 0.0  95.0  13.0  5.0  4.0",
       "latitude of the catalogue record is 95; it must be -90 to 90"},
      {"2000 1 21 0 0 0.0 -90.5  13.0  5.0  4.0", "latitude of the catalogue record is -90.5;"},
      {"2000 1 21 0 0 0.0  42.0 400.0  5.0  4.0",
       "longitude of the catalogue record is 400; it must be -360 to 360"},
      {"2000 1 21 0 0 0.0  42.0 -361   5.0  4.0", "longitude of the catalogue record is -361;"},
      {"2000 1 21 0 0 0.0  42.0  13.0  5.0 99.0",
       "magnitude of the catalogue record is 99; it must be -3 to 10"},
      {"2000 1 21 0 0 0.0  42.0  13.0  5.0 20", "magnitude of the catalogue record is 20;"},
      {"2000 1 21 0 0 0.0  42.0  13.0  5.0 1e40", "magnitude of the catalogue record is inf;"},
      {"2000 1 21 0 0 0.0  42.0  13.0 -1e40 4.0",
       "depth of the catalogue record is -inf; it must be -100 to 6371"},
      {"2000 1 21 0 0 0.0  42.0  13.0 -999  4.0", "depth of the catalogue record is -999;"},
      {"2000 1 21 0 0 0.0  1e40  13.0  5.0  4.0", "latitude of the catalogue record is inf;"},
  };
  core_test::scratch dir("readcat_values");
  for (const bad_value& c : cases) {
    SCOPED_TRACE(c.record);
    const std::string f = dir.write("cat.txt", std::string(first_event) + c.record + "\n");
    EXPECT_EXIT(read_window(f), ::testing::ExitedWithCode(2),
                std::string("cat.txt, line 2: the ") + c.message);
  }
  // Dropped: below mag0, too deep, before and after the window.
  const std::string dropped =
      dir.write("dropped.txt", std::string(first_event) +
                                   "2000 1 21 0 0 0.0  95.0 400.0  5.0  2.0\n"
                                   "2000 1 22 0 0 0.0  95.0 400.0 31.0 99.0\n"
                                   "2000 2 20 0 0 0.0  95.0 400.0  5.0 99.0\n");
  EXPECT_EQ(read_window(dropped), 1);
  const std::string before =
      dir.write("before.txt", "2000 1 2 0 0 0.0 95.0 400.0 5.0 99.0\n" + std::string(first_event));
  EXPECT_EQ(read_window(before), 1);
}

// The first event after the window ends the selection; a later record that
// the selection would take, back in the window or before it, means the
// file is not in time order: both lines are named and the job stops.
TEST(ReadCatDeath, RecordsAfterTheEndOfTheWindowMustStayAfterIt) {
  struct disorder {
    const char* name;
    const char* after;  // the record that ends the selection
    const char* later;  // a record further down
    const char* message;
  };
  const char* in_window = "2000 1 30 0 0 0.0 42.0 13.0 5.0 4.0";
  const disorder cases[] = {
      {"year typed 2033", "2033 1 25 0 0 0.0 42.0 13.0 5.0 4.0", in_window,
       "line 2 \\(2033 1 25 0 0 0\\) at time 12078 lies after the end of the period read at 40, "
       "and the "
       "later .*cat.txt, line 4 \\(2000 1 30 0 0 0\\) at time 29 falls back"},
      {"seconds 1e40", "2000 1 25 0 0 1e40 42.0 13.0 5.0 4.0", in_window,
       "line 2 \\(2000 1 25 0 0 inf\\) at time inf lies after"},
      {"back before the window", "2000 2 20 0 0 0.0 42.0 13.0 5.0 4.0",
       "2000 1 2 0 0 0.0 42.0 13.0 5.0 4.0", "line 4 \\(2000 1 2 0 0 0\\) at time 1 falls back"},
      {"back before year0", "2000 2 20 0 0 0.0 42.0 13.0 5.0 4.0",
       "1999 12 31 0 0 0.0 42.0 13.0 5.0 4.0",
       "line 4 \\(1999 12 31 0 0 0\\) falls back before the reference year 2000"},
  };
  core_test::scratch dir("readcat_order");
  for (const disorder& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f =
        dir.write("cat.txt", std::string(first_event) + c.after + "\n" +
                                 "2000 2 21 0 0 0.0 42.0 13.0 5.0 4.0\n" + c.later + "\n");
    EXPECT_EXIT(
        read_window(f), ::testing::ExitedWithCode(status_job),
        std::string("stopped: the catalogue is not in time order: .*cat.txt, ") + c.message);
  }
  // A later record that the selection would not take (below mag0, too deep)
  // may lie anywhere, and so may the records of a later year's lines.
  const std::string f = dir.write("taken_not.txt", std::string(first_event) +
                                                       "2000 2 20 0 0 0.0 42.0 13.0 5.0 4.0\n"
                                                       "2000 1 30 0 0 0.0 42.0 13.0 5.0 2.9\n"
                                                       "2000 1 30 0 0 0.0 42.0 13.0 30.5 4.0\n"
                                                       "2000 3 1 0 0 0.0 42.0 13.0 5.0 4.0\n");
  EXPECT_EQ(read_window(f), 1);
  // Decimal years: 2001.5 ends the selection of (2000, 2001], 2000.9 falls
  // back.
  const std::string y = dir.write("years.txt",
                                  "2000 7 1 0 0 0.0 40 10 5 4\n"
                                  "2001 7 1 0 0 0.0 40 10 5 4\n"
                                  "2002 7 1 0 0 0.0 40 10 5 4\n"
                                  "2000 12 1 0 0 0.0 40 10 5 4\n");
  EXPECT_EXIT(read(y, 1, 1990, 3.0f, 100.0f, 2000.0f, 2001.0f),
              ::testing::ExitedWithCode(status_job), "years.txt, line 4 \\(2000 12 1 0 0 0\\)");
}

// A real catalogue: one year of the 2016 central Italy sequence.
TEST(ReadCat, RealCatalogueWindow) {
  int d1 = 24, d2 = 24;
  float tmin = 0.0f, tmax = 0.0f;
  convers_date_time_day(2016, 2016, 8, d1, 0, 0, 0.0f, tmin);
  convers_date_time_day(2016, 2017, 8, d2, 0, 0, 0.0f, tmax);
  EXPECT_EQ(tmin, 236.0f);
  EXPECT_EQ(tmax, 601.0f);
  const int n =
      read(DATA_DIR "/horus_central_italy_2015_m20.txt", 0, 2016, 2.5f, 1000.0f, tmin, tmax);
  EXPECT_EQ(n, 4002);
  for (int i = 1; i <= n; ++i) {
    ASSERT_GT(cat.t[i], tmin);
    ASSERT_LE(cat.t[i], tmax);
    ASSERT_GE(cat.xmag[i], 2.5f);
    if (i > 1) {
      ASSERT_GE(cat.t[i], cat.t[i - 1]) << i;
    }
  }
  EXPECT_EQ(date.iyear[1], 2016);
  EXPECT_EQ(date.imonth[1], 8);
  EXPECT_EQ(date.iday[1], 24);
}

}  // namespace
