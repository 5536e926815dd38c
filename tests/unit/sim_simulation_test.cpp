// The simulation with fixed seeds: structure of every simulated catalogue
// (times, fathers, magnitudes, positions, cleared rows), its statistics over
// many runs (count against the compensator, background count, magnitude
// bins, background cells, offspring distances), the edge cases of the
// window, and its stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "alias.h"
#include "fio.h"
#include "geometry.h"
#include "grid.h"
#include "rnd.h"
#include "simulation.h"
#include "spacefunc.h"
#include "test_files.h"

namespace {

int father[nevmax + 1];

void set_par(float mu, float k, float p, float c, float alpha, float mag0, float magmax,
             float bvalue) {
  par = par_rec{};
  par.mu = mu;
  par.k = k;
  par.p = p;
  par.c = c;
  par.alpha = alpha;
  par.mag0 = mag0;
  par.magmax = magmax;
  par.bvalue = bvalue;
  par.pi = 3.1415927f;
  par.d = 2.0f;
  par.q = 1.5f;
  par.gamma = 0.5f;
}

void clear_cat() { std::memset(&cat, 0, sizeof cat); }

// Integral of the intensity over (t0, t1] for the rows 1..nev of cat.
double compensator(int nev, double t0, double t1) {
  double s = double(par.mu) * (t1 - t0);
  for (int i = 1; i <= nev; ++i) {
    const double a = std::max(t0, double(cat.t[i]));
    if (a >= t1) continue;
    const double e = double(par.k) * std::exp(double(par.alpha) * (cat.xmag[i] - par.mag0));
    const double p = par.p, c = par.c;
    s += e / (p - 1) * (std::pow(a - cat.t[i] + c, 1 - p) - std::pow(t1 - cat.t[i] + c, 1 - p));
  }
  return s;
}

bool on_grid(float m) {
  const float tenth = std::round(m * 10.0f);
  return m == tenth * 0.1f;
}

TEST(SimSimulation, TimeOnlyCatalogueStructureAndReproducibility) {
  logic.ispacetime = 0;
  set_par(0.5f, 0.02f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
  clear_cat();
  // History: two events before the window.
  cat.t[1] = 50.0f;
  cat.xmag[1] = 4.5f;
  cat.t[2] = 99.0f;
  cat.xmag[2] = 3.0f;
  cat.ylat[1] = 7.0f;
  setall(11, 22);
  int nev = -1;
  simulation(2, 0, 100.0f, 200.0f, nev, nullptr, nullptr, nullptr, father);
  ASSERT_GT(nev, 2 + 20);
  EXPECT_EQ(cat.t[1], 50.0f);
  EXPECT_EQ(cat.ylat[1], 7.0f);
  for (int i = 3; i <= nev; ++i) {
    EXPECT_GT(cat.t[i], 100.0f);
    EXPECT_LE(cat.t[i], 200.0f);
    if (i > 3) {
      EXPECT_GE(cat.t[i], cat.t[i - 1]);
    }
    EXPECT_GE(father[i], 0);
    EXPECT_LT(father[i], i);
    EXPECT_EQ(cat.xlon[i], 0.0f);
    EXPECT_EQ(cat.ylat[i], 0.0f);
    EXPECT_GE(cat.xmag[i], 2.5f - 1e-5f);
    EXPECT_LE(cat.xmag[i], 5.0f + 1e-5f);
    EXPECT_TRUE(on_grid(cat.xmag[i])) << cat.xmag[i];
  }
  for (int i = nev + 1; i <= nevmax; ++i) {
    ASSERT_EQ(cat.t[i], 0.0f);
    ASSERT_EQ(cat.xmag[i], 0.0f);
    ASSERT_EQ(father[i], 0);
  }
  // The same seeds give the same catalogue; a later call clears the rows
  // behind the history first.
  const std::vector<float> t(cat.t + 1, cat.t + nev + 1), m(cat.xmag + 1, cat.xmag + nev + 1);
  const std::vector<int> f(father + 1, father + nev + 1);
  cat.t[nevmax] = 5.0f;
  setall(11, 22);
  int nev2 = -1;
  simulation(2, 0, 100.0f, 200.0f, nev2, nullptr, nullptr, nullptr, father);
  ASSERT_EQ(nev2, nev);
  EXPECT_EQ(std::vector<float>(cat.t + 1, cat.t + nev + 1), t);
  EXPECT_EQ(std::vector<float>(cat.xmag + 1, cat.xmag + nev + 1), m);
  EXPECT_EQ(std::vector<int>(father + 1, father + nev + 1), f);
  EXPECT_EQ(cat.t[nevmax], 0.0f);
}

// Over many runs the count has the mean of the compensator (the integral
// of the intensity of each simulated catalogue), and the background events
// number mu times the window.
TEST(SimSimulation, CountsMatchTheCompensatorAndTheBackgroundRate) {
  logic.ispacetime = 0;
  set_par(0.3f, 0.03f, 1.2f, 0.02f, 1.2f, 2.5f, 6.0f, 1.0f);
  setall(3, 5);
  const int runs = 400;
  double sum = 0, sum2 = 0, nbg = 0;
  std::vector<int> bins(40, 0);
  int nm = 0;
  for (int r = 0; r < runs; ++r) {
    clear_cat();
    cat.t[1] = 9.5f;
    cat.xmag[1] = 5.0f;
    int nev = 0;
    simulation(1, 0, 10.0f, 60.0f, nev, nullptr, nullptr, nullptr, father);
    const double x = (nev - 1) - (compensator(nev, 10.0, 60.0));
    sum += x;
    sum2 += x * x;
    for (int i = 2; i <= nev; ++i) {
      if (father[i] == 0) nbg += 1;
      ++bins[std::lround((cat.xmag[i] - 2.5f) * 10.0f)];
      ++nm;
    }
  }
  const double mean = sum / runs;
  const double se = std::sqrt((sum2 / runs - mean * mean) / runs);
  EXPECT_LT(std::fabs(mean), 4 * se) << mean << " +- " << se;
  // Background events: Poisson with mean mu * 50 per run.
  const double bg_mean = 0.3 * 50 * runs;
  EXPECT_NEAR(nbg, bg_mean, 4 * std::sqrt(bg_mean));
  // Magnitudes: bin j (2.5 + 0.1 j) has the Gutenberg-Richter share of its
  // 0.1 interval, 36 bins from 2.5 to 6.0, none outside.
  const double b = 2.3025851;
  const double z = 1 - std::exp(-b * 3.6);
  for (int j = 0; j < 40; ++j) {
    const double share = j < 36 ? (std::exp(-b * 0.1 * j) - std::exp(-b * 0.1 * (j + 1))) / z : 0;
    EXPECT_NEAR(bins[j], share * nm, 4 * std::sqrt(share * nm) + 1e-9) << j;
  }
}

TEST(SimSimulation, WindowEdgeCases) {
  logic.ispacetime = 0;
  set_par(0.5f, 0.02f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
  // A window that ends before the first candidate: no event, one draw.
  clear_cat();
  setall(1, 1);
  const float u1 = ranf();
  const float u2 = ranf();
  const float t1 = 10.0f + (-(logf(u1) / 0.5f));
  setall(1, 1);
  int nev = -1;
  simulation(0, 0, 10.0f, t1 - 0.001f, nev, nullptr, nullptr, nullptr, father);
  EXPECT_EQ(nev, 0);
  EXPECT_EQ(ranf(), u2);
  // A full catalogue: the first candidate inside the window has no row
  // left, a stop that names the capacity; one beyond the window ends it.
  for (int i = 1; i <= nevmax; ++i) {
    cat.t[i] = 0.001f * i;
    cat.xmag[i] = 2.5f;
  }
  EXPECT_EXIT(
      {
        setall(1, 1);
        simulation(nevmax, 0, 20.0f, 1e6f, nev, nullptr, nullptr, nullptr, father);
      },
      testing::ExitedWithCode(status_job), "capacity of 12000 rows");
  setall(1, 1);
  simulation(nevmax, 0, 20.0f, 19.0f, nev, nullptr, nullptr, nullptr, father);
  EXPECT_EQ(nev, nevmax);
  EXPECT_EQ(ranf(), u2);
  EXPECT_EQ(cat.t[nevmax], 0.001f * nevmax);
  // No background and no history: a bound of 0, nothing happens.
  clear_cat();
  par.mu = 0.0f;
  simulation(0, 0, 10.0f, 1e6f, nev, nullptr, nullptr, nullptr, father);
  EXPECT_EQ(nev, 0);
  // A history event at tstart itself is left out of the first bound (mu
  // alone) but counts in the intensity of the candidate, which is then
  // always accepted: the first event lies at tstart - ln(u1)/mu exactly.
  set_par(0.5f, 0.5f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
  clear_cat();
  cat.t[1] = 10.0f;
  cat.xmag[1] = 4.0f;
  setall(1, 1);
  simulation(1, 0, 10.0f, 10.0f + 2.0f * (-(logf(u1) / 0.5f)), nev, nullptr, nullptr, nullptr,
             father);
  ASSERT_GE(nev, 2);
  EXPECT_EQ(cat.t[2], 10.0f + (-(logf(u1) / 0.5f)));
  // A catalogue that fills row 12000 before the end of the period stops
  // with the count and the capacity.
  set_par(50.0f, 0.0f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
  clear_cat();
  EXPECT_EXIT(simulation(0, 0, 1.0f, 1000.0f, nev, nullptr, nullptr, nullptr, father),
              testing::ExitedWithCode(status_job),
              "capacity of 12000 rows \\(0 of them history\\)");
}

// Space-time: four cells of unequal shares; background events inside the
// box of the drawn cell with the cells' frequencies; offspring at the
// truncated power-law distance of their fathers.
struct cells4 {
  float pr[5], ralias[5];
  int a[5];
};

cells4 setup_cells(const float (&w)[4]) {
  std::memset(&grid2, 0, sizeof grid2);
  cells4 c{};
  for (int j = 1; j <= 4; ++j) {
    const float x = 10.0f + 2.0f * (j - 1);
    grid2.xcmin[j] = x - 1.0f;
    grid2.xcmax[j] = x + 1.0f;
    grid2.ycmin[j] = 39.0f;
    grid2.ycmax[j] = 41.0f;
    c.pr[j] = w[j - 1];
  }
  region = region_rec{39.0f, 41.0f, 9.0f, 17.0f};
  alias(c.pr, 4, c.ralias, c.a);
  return c;
}

TEST(SimSimulation, BackgroundCellsAndBoxes) {
  logic.ispacetime = 1;
  set_par(40.0f, 0.0f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
  cells4 c = setup_cells({0.1f, 0.4f, 0.2f, 0.3f});
  setall(7, 9);
  std::vector<double> count(5, 0);
  double n = 0;
  for (int r = 0; r < 20; ++r) {
    clear_cat();
    int nev = 0;
    simulation(0, 4, 1.0f, 11.0f, nev, c.ralias, c.a, c.pr, father);
    for (int i = 1; i <= nev; ++i) {
      ASSERT_EQ(father[i], 0);
      const int j = static_cast<int>((cat.xlon[i] - 9.0f) / 2.0f) + 1;
      ASSERT_GE(j, 1);
      ASSERT_LE(j, 4);
      ASSERT_GE(cat.xlon[i], grid2.xcmin[j]);
      ASSERT_LE(cat.xlon[i], grid2.xcmax[j]);
      ASSERT_GE(cat.ylat[i], 39.0f);
      ASSERT_LE(cat.ylat[i], 41.0f);
      count[j] += 1;
      n += 1;
    }
  }
  for (int j = 1; j <= 4; ++j) {
    const double e = c.pr[j] * n;
    EXPECT_NEAR(count[j], e, 4 * std::sqrt(e)) << j;
  }
}

TEST(SimSimulation, OffspringDistancesFollowTheTruncatedPowerLaw) {
  logic.ispacetime = 1;
  // A tiny background far below the aftershocks of one big history event
  // in the middle of a wide region (the one-degree margin never binds).
  set_par(1e-4f, 0.005f, 1.1f, 0.01f, 2.0f, 2.5f, 4.0f, 1.0f);
  par.d = 3.0f;
  par.q = 1.6f;
  par.gamma = 0.4f;
  cells4 c = setup_cells({0.25f, 0.25f, 0.25f, 0.25f});
  region = region_rec{0.0f, 80.0f, 0.0f, 80.0f};
  setall(13, 17);
  const float dd = 3.0f * expf(0.4f * (7.0f - 2.5f));
  // Median of the law truncated at 1000 km: F(r) = F(rmax)/2.
  const double ftot = 1 - std::pow(dd * dd / (1e6 + dd * dd), 0.6);
  const double rmed = dd * std::sqrt(std::pow(1 - 0.5 * ftot, 1 / -0.6) - 1);
  double below = 0, n = 0;
  for (int r = 0; r < 10; ++r) {
    clear_cat();
    cat.t[1] = 0.5f;
    cat.xmag[1] = 7.0f;
    cat.ylat[1] = 40.0f;
    cat.xlon[1] = 40.0f;
    int nev = 0;
    simulation(1, 4, 1.0f, 20.0f, nev, c.ralias, c.a, c.pr, father);
    for (int i = 2; i <= nev; ++i) {
      if (father[i] != 1) continue;
      const float rr = dist(40.0f, 40.0f, cat.ylat[i], cat.xlon[i]);
      ASSERT_LE(rr, 1010.0f);
      below += rr <= rmed ? 1 : 0;
      n += 1;
    }
  }
  ASSERT_GT(n, 800);
  EXPECT_NEAR(below / n, 0.5, 4 * std::sqrt(0.25 / n)) << n;
}

// One father in the space-time model with a heavy or a steep spatial kernel:
// every offspring lands inside the accepted box (lon 8..18, lat 38..42).
struct far_father_case {
  const char* name;
  float mu, k, alpha, d, q, gamma;
  int seed1, seed2;
  float mag, lon, tmax;
  int min_nev, min_children;
};

// Margin: q = 1.2, a heavy tail, so many draws land beyond the margin.
// Rare: a father 400 km east of the box with q = 2 and a scale of 0.5 km,
// so an offspring lands in the box only about once in four million draws;
// the draw is rare, not impossible, and must succeed.
const far_father_case far_fathers[] = {
    {"margin", 1e-4f, 0.005f, 2.0f, 30.0f, 1.2f, 0.5f, 21, 23, 7.0f, 13.0f, 20.0f, 21, 0},
    {"rare", 1e-9f, 0.2f, 0.0f, 0.5f, 2.0f, 0.0f, 5, 7, 3.0f, 22.7f, 10.0f, 2, 1},
};

TEST(SimSimulation, OffspringOfAFarFatherLandInTheRegion) {
  for (const far_father_case& f : far_fathers) {
    logic.ispacetime = 1;
    set_par(f.mu, f.k, 1.1f, 0.01f, f.alpha, 2.5f, 4.0f, 1.0f);
    par.d = f.d;
    par.q = f.q;
    par.gamma = f.gamma;
    cells4 c = setup_cells({0.25f, 0.25f, 0.25f, 0.25f});
    setall(f.seed1, f.seed2);
    clear_cat();
    cat.t[1] = 0.5f;
    cat.xmag[1] = f.mag;
    cat.ylat[1] = 40.0f;
    cat.xlon[1] = f.lon;
    int nev = 0;
    simulation(1, 4, 1.0f, f.tmax, nev, c.ralias, c.a, c.pr, father);
    ASSERT_GE(nev, f.min_nev) << f.name;
    int children = 0;
    for (int i = 2; i <= nev; ++i) {
      EXPECT_GE(cat.xlon[i], 8.0f) << f.name << " row " << i;
      EXPECT_LE(cat.xlon[i], 18.0f) << f.name << " row " << i;
      EXPECT_GE(cat.ylat[i], 38.0f) << f.name << " row " << i;
      EXPECT_LE(cat.ylat[i], 42.0f) << f.name << " row " << i;
      if (father[i] == 1) ++children;
    }
    EXPECT_GE(children, f.min_children) << f.name;
  }
}

// Offspring longitudes below 0 are raised by 360 and no other wrapping is
// done: a father at 0.3 E reaches a region at 359..360, while one stored at
// 359.5 can never reach a region at 0..1 (its offspring stay near 359.5)
// and is stopped at once instead of drawing for ever.
TEST(SimSimulation, OffspringAcrossGreenwich) {
  logic.ispacetime = 1;
  set_par(1e-9f, 0.2f, 1.1f, 0.01f, 0.0f, 2.5f, 4.0f, 1.0f);
  float pr[2] = {0, 1}, ralias[2];
  int a[2];
  alias(pr, 1, ralias, a);
  std::memset(&grid2, 0, sizeof grid2);
  grid2.xcmin[1] = 359.0f;
  grid2.xcmax[1] = 360.0f;
  grid2.ycmin[1] = 45.0f;
  grid2.ycmax[1] = 46.0f;
  region = region_rec{45.0f, 46.0f, 359.0f, 360.0f};
  setall(3, 4);
  clear_cat();
  cat.t[1] = 0.5f;
  cat.xmag[1] = 3.0f;
  cat.ylat[1] = 45.5f;
  cat.xlon[1] = 0.3f;
  int nev = 0;
  simulation(1, 1, 1.0f, 10.0f, nev, ralias, a, pr, father);
  ASSERT_GE(nev, 2);
  for (int i = 2; i <= nev; ++i) {
    EXPECT_GE(cat.xlon[i], 358.0f) << i;
    EXPECT_LE(cat.xlon[i], 361.0f) << i;
  }
  grid2.xcmin[1] = 0.0f;
  grid2.xcmax[1] = 1.0f;
  region = region_rec{45.0f, 46.0f, 0.0f, 1.0f};
  clear_cat();
  cat.t[1] = 0.5f;
  cat.xmag[1] = 3.0f;
  cat.ylat[1] = 45.5f;
  cat.xlon[1] = 359.5f;
  par.k = 5.0f;  // an offspring of row 1 is certain
  EXPECT_EXIT(simulation(1, 1, 1.0f, 10.0f, nev, ralias, a, pr, father),
              testing::ExitedWithCode(status_job), "can land within");
}

TEST(SimSimulation, StopsAndFaults) {
  testfiles::scratch dir("sim_stops");
  const std::string log = dir.file("log.txt");
  // A drawn cell of probability 0 stops the job with its log line.  All of the table points to cell
  // 2, whose share is 0.
  {
    logic.ispacetime = 1;
    set_par(1.0f, 0.0f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
    cells4 c = setup_cells({0.5f, 0.5f, 0.0f, 0.0f});
    c.pr[2] = 0.0f;
    for (int j = 1; j <= 4; ++j) {
      c.ralias[j] = 0.0f;
      c.a[j] = 2;
    }
    clear_cat();
    EXPECT_EXIT(
        {
          ilog = 27;
          open_unknown(ilog, log);
          int nev = 0;
          simulation(0, 4, 1.0f, 100.0f, nev, c.ralias, c.a, c.pr, father);
        },
        testing::ExitedWithCode(status_job), "share of the background is 0");
    EXPECT_EQ(testfiles::slurp(log), " null probability           2\n");
  }
  // A negative bound would walk back in time for ever.
  {
    logic.ispacetime = 0;
    set_par(-1.0f, 0.0f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
    clear_cat();
    int nev = 0;
    EXPECT_EXIT(simulation(0, 0, 1.0f, 100.0f, nev, nullptr, nullptr, nullptr, father),
                testing::ExitedWithCode(2), "intensity bound");
  }
  // bvalue 0 has no magnitude law.
  {
    set_par(1.0f, 0.0f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 0.0f);
    clear_cat();
    int nev = 0;
    EXPECT_EXIT(simulation(0, 0, 1.0f, 100.0f, nev, nullptr, nullptr, nullptr, father),
                testing::ExitedWithCode(2), "magnitude not a number");
  }
  // A father so far from the region that no offspring can land near it:
  // the data do not allow the job.
  {
    logic.ispacetime = 1;
    set_par(1e-6f, 1.0f, 1.1f, 0.01f, 1.0f, 2.5f, 5.0f, 1.0f);
    cells4 c = setup_cells({0.25f, 0.25f, 0.25f, 0.25f});
    clear_cat();
    cat.t[1] = 0.5f;
    cat.xmag[1] = 5.0f;
    cat.ylat[1] = -40.0f;
    cat.xlon[1] = 100.0f;
    int nev = 0;
    EXPECT_EXIT(simulation(1, 4, 1.0f, 100.0f, nev, c.ralias, c.a, c.pr, father),
                testing::ExitedWithCode(status_job), "no offspring of row 1");
  }
}

}  // namespace
