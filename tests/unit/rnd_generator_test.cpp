// The suite's generator: the recurrence, the seeding of the 32 virtual
// generators, the range of the draws and the guards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "alias.h"
#include "rnd.h"
#include "shared.h"
#include "test_files.h"

namespace {

using i64 = std::int64_t;
constexpr i64 m1 = 2147483563, m2 = 2147483399, a1 = 40014, a2 = 40692;

i64 modpow(i64 b, i64 e, i64 m) {
  i64 r = 1;
  b %= m;
  while (e > 0) {
    if (e & 1) r = r * b % m;
    b = b * b % m;
    e >>= 1;
  }
  return r;
}

// a^(2^k) mod m by k squarings.
i64 pow2k(i64 a, int k, i64 m) {
  for (int i = 0; i < k; ++i) a = a * a % m;
  return a;
}

TEST(RndGenerator, ConstantsAreTheJumpMultipliers) {
  inrgcm();
  EXPECT_TRUE(qrgnin());
  EXPECT_EQ(globe.m1, m1);
  EXPECT_EQ(globe.m2, m2);
  EXPECT_EQ(globe.a1, a1);
  EXPECT_EQ(globe.a2, a2);
  EXPECT_EQ(globe.a1w, pow2k(a1, 30, m1));
  EXPECT_EQ(globe.a2w, pow2k(a2, 30, m2));
  EXPECT_EQ(globe.a1vw, pow2k(a1, 50, m1));
  EXPECT_EQ(globe.a2vw, pow2k(a2, 50, m2));
  for (int g = 1; g <= 32; ++g) EXPECT_FALSE(globe.qanti[g]);
}

TEST(RndGenerator, DrawsFollowTheCombinedRecurrence) {
  setall(1, 1);
  bool q = false;
  rgnqsd(q);
  EXPECT_TRUE(q);
  i64 s1 = 1, s2 = 1;
  for (int i = 0; i < 20000; ++i) {
    s1 = a1 * s1 % m1;
    s2 = a2 * s2 % m2;
    i64 z = s1 - s2;
    if (z < 1) z += m1 - 1;
    if (i == 0) {
      ASSERT_EQ(z, 2147482884);  // 40014 - 40692 + m1 - 1
    }
    if (i % 2 == 0) {
      ASSERT_EQ(ignlgi(), z) << "draw " << i;
    } else {
      const float expect = std::ldexp(static_cast<float>(z), -31);
      ASSERT_EQ(ranf(), expect) << "draw " << i;
    }
  }
  EXPECT_EQ(globe.cg1[1], s1);
  EXPECT_EQ(globe.cg2[1], s2);
}

TEST(RndGenerator, SetallRestartsTheSequenceAndSeedsEveryGenerator) {
  setcgn(3);
  setall(777, 888);
  int g = 0;
  getcgn(g);
  EXPECT_EQ(g, 3);  // the current generator is restored
  setcgn(1);
  setall(12345, 67890);
  getcgn(g);
  EXPECT_EQ(g, 1);
  // Every generator starts a2^50 / a1^50 steps after the previous one.
  EXPECT_EQ(globe.ig1[1], 12345);
  EXPECT_EQ(globe.ig2[1], 67890);
  for (int k = 2; k <= 32; ++k) {
    EXPECT_EQ(globe.ig1[k], globe.ig1[k - 1] * modpow(a1, i64{1} << 50, m1) % m1);
    EXPECT_EQ(globe.ig2[k], globe.ig2[k - 1] * modpow(a2, i64{1} << 50, m2) % m2);
    EXPECT_EQ(globe.lg1[k], globe.ig1[k]);
    EXPECT_EQ(globe.cg2[k], globe.ig2[k]);
  }
  float first[50];
  for (float& x : first) x = ranf();
  setall(12345, 67890);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(ranf(), first[i]) << i;

  // initgn(1) moves the generator to its next block of 2^30 steps,
  // initgn(0) back to the start of that block.
  initgn(1);
  EXPECT_EQ(globe.lg1[1], 12345 * modpow(a1, i64{1} << 30, m1) % m1);
  EXPECT_EQ(globe.cg2[1], 67890 * modpow(a2, i64{1} << 30, m2) % m2);
  const int b = ignlgi();
  initgn(0);
  EXPECT_EQ(ignlgi(), b);
  initgn(-1);
  EXPECT_EQ(ranf(), first[0]);
}

TEST(RndGenerator, MltmodIsExact) {
  const int cases[][3] = {{40014, 1, 2147483563},
                          {2082007225, 2147483562, 2147483563},
                          {784306273, 2147483398, 2147483399},
                          {32768, 65536, 2147483399},
                          {1, 1, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(mltmod(c[0], c[1], c[2]), i64{c[0]} * c[1] % c[2]);
  }
}

// Forces the current seeds so that the next step gives (t1, t2).
void force_next(i64 t1, i64 t2) {
  globe.cg1[1] = static_cast<int>(t1 * modpow(a1, m1 - 2, m1) % m1);
  globe.cg2[1] = static_cast<int>(t2 * modpow(a2, m2 - 2, m2) % m2);
}

TEST(RndGenerator, ExtremeDrawsStayInsideTheOpenInterval) {
  setall(1, 1);
  // s1 == s2: z = 0 folds to the largest value.
  force_next(777777, 777777);
  EXPECT_EQ(ignlgi(), 2147483562);
  force_next(777777, 777777);
  const float top = ranf();
  EXPECT_LT(top, 1.0f);
  EXPECT_EQ(top, 0.99999994f);
  // s1 - s2 = 1: the smallest value.
  force_next(1000, 999);
  EXPECT_EQ(ignlgi(), 1);
  force_next(1000, 999);
  EXPECT_EQ(ranf(), std::ldexp(1.0f, -31));
  // s1 = 1, s2 = m2 - 1: z = 2 - m2 folds to m1 - m2 + 1.
  force_next(1, m2 - 1);
  EXPECT_EQ(ignlgi(), m1 - m2 + 1);
  // s1 = m1 - 1, s2 = 1: the largest z without folding.
  force_next(m1 - 1, 1);
  EXPECT_EQ(ignlgi(), m1 - 2);

  setall(98765, 4321);
  for (int i = 0; i < 100000; ++i) {
    const int z = ignlgi();
    ASSERT_GE(z, 1);
    ASSERT_LE(z, 2147483562);
  }
}

TEST(RndGenerator, ClockReadsTheLocalTime) {
  int y, mo, d, h, mi, s, ms;
  const std::time_t before = std::time(nullptr);
  hms_current_hms(y, mo, d, h, mi, s, ms);
  std::tm lt{};
  localtime_r(&before, &lt);
  EXPECT_EQ(y, lt.tm_year + 1900);
  EXPECT_GE(mo, 1);
  EXPECT_LE(mo, 12);
  EXPECT_GE(d, 1);
  EXPECT_LE(d, 31);
  EXPECT_GE(h, 0);
  EXPECT_LE(h, 23);
  EXPECT_GE(mi, 0);
  EXPECT_LE(mi, 59);
  EXPECT_GE(s, 0);
  EXPECT_LE(s, 60);
  EXPECT_GE(ms, 0);
  EXPECT_LE(ms, 999);
}

// The tests below need a process in which the generator was never touched:
// the threadsafe style runs the death statement in a fresh execution.
class RndFresh : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  std::string out_path(const char* name) { return testing::TempDir() + "rnd_" + name + ".txt"; }
};

// The first draw without setall seeds generator 1 with
// (millisecond + 1, second + 1) of the clock.
void first_draw_seeds_from_clock() {
  bool q = true;
  rgnqsd(q);
  if (q || qrgnin()) std::exit(1);
  int y, mo, d, h, mi, s0, ms0;
  hms_current_hms(y, mo, d, h, mi, s0, ms0);
  const int z = ignlgi();
  int s1, ms1;
  hms_current_hms(y, mo, d, h, mi, s1, ms1);
  rgnqsd(q);
  if (!q || !qrgnin()) std::exit(2);
  const int i1 = globe.ig1[1], i2 = globe.ig2[1];
  if (i1 < 1 || i1 > 1000 || i2 < 1 || i2 > 60) std::exit(3);
  // The seeds lie between the two clock readings.
  const long t0 = s0 * 1000L + ms0, t1 = s1 * 1000L + ms1, t = (i2 - 1) * 1000L + (i1 - 1);
  if (t1 >= t0 && (t < t0 || t > t1)) std::exit(4);
  i64 a = a1 * i1 % m1, b = a2 * i2 % m2, e = a - b;
  if (e < 1) e += m1 - 1;
  if (z != e) std::exit(5);
  std::exit(0);
}

TEST_F(RndFresh, FirstDrawSeedsFromTheClock) {
  EXPECT_EXIT(first_draw_seeds_from_clock(), testing::ExitedWithCode(0), "");
}

struct GuardCase {
  const char* name;
  void (*call)();
  const char* stdout_text;
  const char* stop_text;  // regular expression on the error output
};

const GuardCase guard_cases[] = {
    {"initgn_first", [] { initgn(-1); },
     "  INITGN called before random number generator  initialized -- abort!\n",
     "STOP  INITGN called before random number generator initialized"},
    {"isdtyp",
     [] {
       inrgcm();
       initgn(2);
     },
     "", "STOP ISDTYP NOT IN RANGE"},
    {"setcgn_low", [] { setcgn(0); },
     "  Generator number out of range in SETCGN: Legal range is 1 to           32  -- ABORT!\n",
     "STOP  Generator number out of range in SETCGN"},
    {"setcgn_high", [] { setcgn(33); },
     "  Generator number out of range in SETCGN: Legal range is 1 to           32  -- ABORT!\n",
     "STOP  Generator number out of range in SETCGN"},
    {"setall_seed1", [] { setall(0, 1); },
     "  A, M, S out of order in MLTMOD - ABORT!\n"
     "  A =   2082007225  S =            0  M =   2147483563\n"
     "  MLTMOD requires: 0 < A < M; 0 < S < M\n",
     "STOP  A, M, S out of order in MLTMOD - ABORT!"},
    {"setall_seed2", [] { setall(5, 2147483399); },
     "  A, M, S out of order in MLTMOD - ABORT!\n"
     "  A =    784306273  S =   2147483399  M =   2147483399\n"
     "  MLTMOD requires: 0 < A < M; 0 < S < M\n",
     "STOP  A, M, S out of order in MLTMOD - ABORT!"},
    {"mltmod_a", [] { mltmod(7, 3, 7); },
     "  A, M, S out of order in MLTMOD - ABORT!\n"
     "  A =            7  S =            3  M =            7\n"
     "  MLTMOD requires: 0 < A < M; 0 < S < M\n",
     "STOP  A, M, S out of order in MLTMOD - ABORT!"},
};

TEST_F(RndFresh, GuardsWriteTheirMessagesAndStop) {
  for (const auto& c : guard_cases) {
    const std::string path = out_path(c.name);
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
          if (!std::freopen(path.c_str(), "w", stdout)) std::exit(9);
          c.call();
        },
        testing::ExitedWithCode(0), c.stop_text)
        << c.name;
    EXPECT_EQ(testfiles::slurp(path), c.stdout_text) << c.name;
    std::remove(path.c_str());
  }
}

// The largest valid seeds are accepted.
TEST(RndGenerator, ValidSeedsAtTheLimits) {
  setall(2147483562, 2147483398);
  EXPECT_EQ(globe.cg1[1], 2147483562);
  setall(1, 1);
}

}  // namespace
