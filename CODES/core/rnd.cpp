// L'Ecuyer's combined multiplicative congruential generator (L'Ecuyer 1988)
// with the splitting into 32 virtual generators of L'Ecuyer and Cote (1991).
// The state lives in the shared record `globe`; the package flags below are
// private to this file.  Only generator 1 is ever drawn from by the suite.
#include "rnd.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "fio.h"
#include "shared.h"

namespace {

bool qinit = false;  // the constants of globe have been stored
bool qqssd = false;  // setall has been called
int curntg = 1;      // current virtual generator

constexpr int numg = 32;

}  // namespace

bool qrgnin() { return qinit; }

bool qrgnsn(bool qvalue) {
  qinit = qvalue;
  return true;
}

void inrgcm() {
  globe.m1 = 2147483563;
  globe.m2 = 2147483399;
  globe.a1 = 40014;
  globe.a2 = 40692;
  globe.a1w = 1033780774;
  globe.a2w = 1494757890;
  globe.a1vw = 2082007225;
  globe.a2vw = 784306273;
  for (int i = 1; i <= numg; ++i) globe.qanti[i] = false;
  qrgnsn(true);
}

void rgnqsd(bool& qssd) { qssd = qqssd; }

void getcgn(int& g) { g = curntg; }

void setcgn(int g) {
  if (g < 1 || g > numg) {
    wfree(screen, " Generator number out of range in SETCGN:", " Legal range is 1 to ", numg,
          " -- ABORT!");
    stop_text(" Generator number out of range in SETCGN");
  }
  curntg = g;
}

int mltmod(int a, int s, int m) {
  if (!(a > 0 && a < m && s > 0 && s < m)) {
    wfree(screen, " A, M, S out of order in MLTMOD - ABORT!");
    wfree(screen, " A = ", a, " S = ", s, " M = ", m);
    wfree(screen, " MLTMOD requires: 0 < A < M; 0 < S < M");
    stop_text(" A, M, S out of order in MLTMOD - ABORT!");
  }
  return static_cast<int>(static_cast<std::int64_t>(a) * s % m);
}

void initgn(int isdtyp) {
  if (!qrgnin()) {
    wfree(screen, " INITGN called before random number generator ", " initialized -- abort!");
    stop_text(" INITGN called before random number generator initialized");
  }
  int g;
  getcgn(g);
  if (isdtyp == -1) {
    globe.lg1[g] = globe.ig1[g];
    globe.lg2[g] = globe.ig2[g];
  } else if (isdtyp == 0) {
    // keep the start of the current block
  } else if (isdtyp == 1) {
    globe.lg1[g] = mltmod(globe.a1w, globe.lg1[g], globe.m1);
    globe.lg2[g] = mltmod(globe.a2w, globe.lg2[g], globe.m2);
  } else {
    stop_text("ISDTYP NOT IN RANGE");
  }
  globe.cg1[g] = globe.lg1[g];
  globe.cg2[g] = globe.lg2[g];
}

void setall(int iseed1, int iseed2) {
  qqssd = true;
  int ocgn;
  getcgn(ocgn);
  if (!qrgnin()) inrgcm();
  globe.ig1[1] = iseed1;
  globe.ig2[1] = iseed2;
  initgn(-1);
  for (int g = 2; g <= numg; ++g) {
    globe.ig1[g] = mltmod(globe.a1vw, globe.ig1[g - 1], globe.m1);
    globe.ig2[g] = mltmod(globe.a2vw, globe.ig2[g - 1], globe.m2);
    setcgn(g);
    initgn(-1);
  }
  setcgn(ocgn);
}

void hms_current_hms(int& year, int& month, int& day, int& hour, int& minute, int& second,
                     int& millisecond) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&tt, &lt);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  year = lt.tm_year + 1900;
  month = lt.tm_mon + 1;
  day = lt.tm_mday;
  hour = lt.tm_hour;
  minute = lt.tm_min;
  second = lt.tm_sec;
  millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
}

int clock_seed(int millisecond, int rank) {
  // 1..1000 for rank 0, 1001..2000 for rank 1, ...: distinct for every
  // rank, and within 1..m1-1 as setall needs.
  const long long seed = millisecond + 1 + 1000LL * rank;
  return static_cast<int>((seed - 1) % (2147483563LL - 1) + 1);
}

int ignlgi() {
  if (!qrgnin()) inrgcm();
  if (!qqssd) {
    // Seeded from the clock at the first draw: only the second and the
    // millisecond of the local time enter the seeds.  The rank of the
    // process goes into the millisecond's seed, so that processes started
    // in the same millisecond do not draw the same numbers; with rank 0
    // (every single-process program) the seed is the clock's alone.
    int year, month, day, hour, minute, second, millisecond;
    hms_current_hms(year, month, day, hour, minute, second, millisecond);
    setall(clock_seed(millisecond, iproc), second + 1);
  }
  int g;
  getcgn(g);
  int s1 = globe.cg1[g];
  int s2 = globe.cg2[g];
  // Schrage's decomposition: 53668 = m1 div a1, 12211 = m1 mod a1;
  // 52774 = m2 div a2, 3791 = m2 mod a2.
  int k = s1 / 53668;
  s1 = globe.a1 * (s1 - k * 53668) - k * 12211;
  if (s1 < 0) s1 = s1 + globe.m1;
  k = s2 / 52774;
  s2 = globe.a2 * (s2 - k * 52774) - k * 3791;
  if (s2 < 0) s2 = s2 + globe.m2;
  globe.cg1[g] = s1;
  globe.cg2[g] = s2;
  int z = s1 - s2;
  if (z < 1) z = z + (globe.m1 - 1);
  return z;
}

float ranf() {
  // 4.656613e-10 is 2^-31 in single precision.
  return static_cast<float>(ignlgi()) * 4.656613e-10f;
}
