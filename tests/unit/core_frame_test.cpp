// The program frame: numbered names, the fix-ups of p and q, date answers
// and the calendar limit of the date conversion.
#include <gtest/gtest.h>

#include <string>

#include "core_testutil.h"
#include "dates.h"
#include "fio.h"
#include "frame.h"

namespace {

TEST(NumberedName, EveryNumberGivesItsDecimalDigits) {
  EXPECT_EQ(numbered_name("decl", 12), "decl12.txt");
  EXPECT_EQ(numbered_name("PAR_ETAS", 1), "PAR_ETAS1.txt");
  EXPECT_EQ(numbered_name("u_xy", 10), "u_xy10.txt");
  EXPECT_EQ(numbered_name("KT_", 99999), "KT_99999.txt");
  // The digit count comes from repeated single-precision products by 0.1;
  // it must agree with the plain decimal form for every supported number.
  for (int n = 1; n <= 99999; ++n)
    if (numbered_name("x", n) != "x" + std::to_string(n) + ".txt") {
      ADD_FAILURE() << "number " << n << " gives " << numbered_name("x", n);
      break;
    }
}

TEST(FixUps, OnlyExactOnesChange) {
  EXPECT_EQ(fix_p(1.0f), 1.00000095367431640625f);
  EXPECT_EQ(fix_q(1.0f), 1.00100004673004150390625f);
  for (float v : {1.0000001f, 0.9999999f, 1.2f, 0.0f}) {
    EXPECT_EQ(fix_p(v), v);
    EXPECT_EQ(fix_q(v), v);
  }
  struct row {
    float lo, hi, want_lo, want_hi;
  };
  const row rows[] = {{0.5f, 0.9f, 1.0f, 1.001f},
                      {1.0f, 1.0f, 1.0f, 1.001f},
                      {1.2f, 2.0f, 1.2f, 2.0f},
                      {0.99999994f, 1.0000001f, 1.0f, 1.0000001f}};
  for (const row& r : rows) {
    float lo = r.lo, hi = r.hi;
    fix_q_bounds(lo, hi);
    EXPECT_EQ(lo, r.want_lo);
    EXPECT_EQ(hi, r.want_hi);
  }
}

TEST(ReadDate, FirstAnswerSetsYear0AndDayZeroBecomesOne) {
  core_test::scratch dir("frame_dates");
  // Values spread over lines and blank lines, extra values ignored.
  const std::string f = dir.write("answers.txt",
                                  "2001 3 0\n\n 6 30 15.0 99\n"
                                  "2002,1,1,0,0,0.0\n");
  open_old(4, f);
  int year0 = 0;
  const date_answer a = read_date(4, "first", 0, year0, true);
  EXPECT_EQ(year0, 2001);
  EXPECT_EQ(a.iday, 1);
  EXPECT_EQ(a.t, static_cast<float>(59.0 + 6 * 0.041666666666666664 + 30 * 0.00069444444444444447 +
                                    15.0 * 0.000011574074074074073));
  const date_answer b = read_date(4, "second", 0, year0, false);
  EXPECT_EQ(year0, 2001);
  EXPECT_EQ(b.t, 365.0f);
  close_unit(4);
}

TEST(DateToTimeDeath, MonthPastTheCalendarStops) {
  // Month 13 counts the twelve months before it; a later month has no
  // lengths left to count.
  int day = 1;
  float t = 0.0f;
  convers_date_time(0, 2001, 2001, 13, day, 0, 0, 0.0f, t);
  EXPECT_EQ(t, 365.0f);
  convers_date_time(1, 2001, 2001, 13, day, 0, 0, 0.0f, t);
  EXPECT_EQ(t, 2001.0f + 365.0f * 0.00273972610f);
  EXPECT_EXIT(convers_date_time(0, 2001, 2001, 14, day, 0, 0, 0.0f, t),
              ::testing::ExitedWithCode(2), "month 14");
  EXPECT_EXIT(convers_date_time(1, 2001, 2001, 40, day, 0, 0, 0.0f, t),
              ::testing::ExitedWithCode(2), "month 40");
}

}  // namespace
