// The simulation replayed draw by draw: the uniform numbers of a seeded
// generator are taped, and the thinning, the father walk, the placing of
// background events and offspring and the magnitude law are worked from
// the tape step by step.  Every row must agree to the bit, and the
// simulation must consume exactly the draws the replay uses.  The replay
// repeats the simulation's operations in their order on purpose: only so is
// a simulated catalogue the same to the bit.  Whether the draws follow the
// model's laws is checked statistically in sim_simulation_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "alias.h"
#include "etas.h"
#include "geometry.h"
#include "grid.h"
#include "rnd.h"
#include "simulation.h"
#include "spacefunc.h"

namespace {

int father[nevmax + 1];

struct tape {
  std::vector<float> u;
  size_t next = 0;
  float draw() { return u.at(next++); }
};

struct replayed {
  std::vector<float> t, xmag, ylat, xlon;
  std::vector<int> father;
  int nev = 0;
};

// The model's steps with single-precision arithmetic in the stated order.
replayed replay(tape& u, int nlearn, int ncells, float tstart, float tend, const float* ralias,
                const int* a) {
  replayed r;
  r.t.assign(nevmax + 1, 0.0f);
  r.xmag.assign(nevmax + 1, 0.0f);
  r.ylat.assign(nevmax + 1, 0.0f);
  r.xlon.assign(nevmax + 1, 0.0f);
  r.father.assign(nevmax + 1, 0);
  for (int i = 1; i <= nlearn; ++i) {
    r.t[i] = cat.t[i];
    r.xmag[i] = cat.xmag[i];
    r.ylat[i] = cat.ylat[i];
    r.xlon[i] = cat.xlon[i];
  }
  auto lambda = [&](float tt) {
    return intensity_etas_t(r.t.data(), tt, par, r.xmag.data(), par.mag0);
  };
  const float rmax = 1000.0f;
  int i = nlearn + 1;
  float tau = tstart;
  float bound = lambda(tstart);
  for (;;) {
    const float u1 = u.draw();
    tau = tau - logf(u1) / bound;
    if (tau > tend || i > nevmax) break;
    const float lt = lambda(tau);
    const float u2 = u.draw();
    if (u2 > lt / bound) {
      bound = lt;
      continue;
    }
    r.t[i] = tau;
    const float u3 = u.draw();
    float s = par.mu;
    int n = 0;
    while (u3 * lt >= s) {
      n = n + 1;
      s = s +
          expf(par.alpha * (r.xmag[n] - par.mag0)) * (par.k / powf(r.t[i] - r.t[n] + par.c, par.p));
    }
    EXPECT_LT(n, i) << "father walk past the earlier rows";
    r.father[i] = n;
    if (logic.ispacetime == 1) {
      if (n == 0) {
        int kk = 0;
        do {
          const float x = float(ncells) * u.draw();
          kk = int(x) + 1;
          if (ralias[kk] < float(kk) - x) kk = a[kk];
        } while (kk == 0);
        r.xlon[i] = std::fabs(grid2.xcmax[kk] - grid2.xcmin[kk]) * u.draw() + grid2.xcmin[kk];
        r.ylat[i] = std::fabs(grid2.ycmax[kk] - grid2.ycmin[kk]) * u.draw() + grid2.ycmin[kk];
      } else {
        for (;;) {
          const float dd = par.d * expf(par.gamma * (r.xmag[n] - par.mag0));
          const float f = 1.0f - powf((dd * dd) / (rmax * rmax + dd * dd), par.q - 1.0f);
          const float u7 = u.draw();
          const float rr = dd * sqrtf(powf(1.0f - u7 * f, 1.0f / (1.0f - par.q)) - 1.0f);
          const float theta = 2.0f * (par.pi * u.draw());
          trainv(r.xlon[n], r.ylat[n], r.xlon[i], r.ylat[i], rr * cosf(theta), rr * sinf(theta));
          if (r.xlon[i] < 0.0f) r.xlon[i] = r.xlon[i] + 360.0f;
          if (r.xlon[i] >= region.xlonmin - 1.0f && r.xlon[i] <= region.xlonmax + 1.0f &&
              r.ylat[i] >= region.xlatmin - 1.0f && r.ylat[i] <= region.xlatmax + 1.0f)
            break;
        }
      }
    }
    const float beta = 2.3025851f * par.bvalue;
    const float e = expf(-((par.magmax - par.mag0) + 0.05f) * beta);
    const float m = par.mag0 - logf(1.0f - u.draw() * (1.0f - e)) / beta - 0.05f;
    r.xmag[i] = float(std::lround(10.0f * m)) * 0.1f;
    bound = lt + (powf(par.c, -par.p) * par.k) * expf(par.alpha * (r.xmag[i] - par.mag0));
    i = i + 1;
  }
  r.nev = i - 1;
  return r;
}

void set_par() {
  par = par_rec{};
  par.mu = 0.8f;
  par.k = 0.05f;
  par.p = 1.15f;
  par.c = 0.02f;
  par.alpha = 1.3f;
  par.d = 3.0f;
  par.q = 1.4f;
  par.gamma = 0.6f;
  par.mag0 = 2.5f;
  par.magmax = 6.0f;
  par.bvalue = 0.9f;
  par.pi = 3.1415927f;
}

// Runs the simulation from seeds and the replay from the tape of the same
// seeds, and compares every row, the fathers and the draws consumed.
void check_against_replay(int nlearn, int ncells, float tstart, float tend, const float* ralias,
                          const int* a, const float* pr, int seed1, int seed2, int minev) {
  tape u;
  setall(seed1, seed2);
  for (int n = 0; n < 400000; ++n) u.u.push_back(ranf());
  const replayed r = replay(u, nlearn, ncells, tstart, tend, ralias, a);
  setall(seed1, seed2);
  int nev = -1;
  simulation(nlearn, ncells, tstart, tend, nev, ralias, a, pr, father);
  ASSERT_EQ(nev, r.nev);
  ASSERT_GE(nev - nlearn, minev);
  // The next draw is the first one the replay left unused.
  EXPECT_EQ(ranf(), u.u.at(u.next));
  for (int i = 1; i <= nevmax; ++i) {
    ASSERT_EQ(cat.t[i], r.t[i]) << i;
    ASSERT_EQ(cat.xmag[i], r.xmag[i]) << i;
    ASSERT_EQ(cat.ylat[i], r.ylat[i]) << i;
    ASSERT_EQ(cat.xlon[i], r.xlon[i]) << i;
    if (i > nlearn) {
      ASSERT_EQ(father[i], r.father[i]) << i;
    }
  }
  // Both kinds of event were simulated.
  int background = 0;
  for (int i = nlearn + 1; i <= nev; ++i) background += father[i] == 0;
  EXPECT_GT(background, 0);
  EXPECT_LT(background, nev - nlearn);
}

TEST(SimReplay, TimeOnlyWithHistory) {
  logic.ispacetime = 0;
  set_par();
  std::memset(&cat, 0, sizeof cat);
  cat.t[1] = 3.0f;
  cat.xmag[1] = 5.2f;
  cat.t[2] = 9.5f;
  cat.xmag[2] = 3.1f;
  cat.t[3] = 10.0f;  // at tstart: not in the first bound
  cat.xmag[3] = 4.0f;
  for (int i = 4; i <= nevmax; ++i) cat.t[i] = 77.0f;  // stale rows are cleared first
  check_against_replay(3, 0, 10.0f, 60.0f, nullptr, nullptr, nullptr, 12345, 678, 30);
}

TEST(SimReplay, SpaceTimeBackgroundAndOffspring) {
  logic.ispacetime = 1;
  set_par();
  // Three cells of side 0.5 degree in a row, a west longitude among them.
  std::memset(&grid2, 0, sizeof grid2);
  const float xc[4] = {0, 359.75f, 0.25f, 0.75f};
  float pr[4] = {0, 0.5f, 0.3f, 0.2f}, ralias[4];
  int a[4];
  for (int j = 1; j <= 3; ++j) {
    grid2.xcmin[j] = xc[j] - 0.25f;
    grid2.xcmax[j] = xc[j] + 0.25f;
    grid2.ycmin[j] = 44.75f;
    grid2.ycmax[j] = 45.25f;
  }
  region = region_rec{44.75f, 45.25f, 0.0f, 360.0f};
  alias(pr, 3, ralias, a);
  std::memset(&cat, 0, sizeof cat);
  cat.t[1] = 1.0f;
  cat.xmag[1] = 5.5f;
  cat.ylat[1] = 45.1f;
  cat.xlon[1] = 0.3f;
  check_against_replay(1, 3, 2.0f, 40.0f, ralias, a, pr, 4242, 99, 30);
}

}  // namespace
