// The kernel table against the normalised power-law kernel, its filled rows
// and columns and its capacities; the expected events per cell on grids of
// a few cells, checked by hand: background, rounded distances, the sub-cell
// path and the pairs that add nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry.h"
#include "grid.h"
#include "simulation.h"
#include "spacefunc.h"

namespace {

std::vector<float> table_storage() { return std::vector<float>(rdist_func_size, -1.0f); }
inline float at(const std::vector<float>& f, int ir, int jm) {
  return f[static_cast<long>(jm - 1) * nrdist + ir];
}
// Cells 1..ncells integrated as isub and nsub say, sub-cells within 30 km,
// with the kernel table f.
forecast_cells cells(int ncells, int isub, int nsub, const float* f) {
  return {.ncells = ncells, .isub = isub, .nsub = nsub, .rsub = 30.0f, .rdist_func = f};
}
// The parameter set of a kernel: d, q and gamma.
etas_params kernel(float d, float q, float gamma) {
  etas_params e;
  e.d = d;
  e.q = q;
  e.gamma = gamma;
  return e;
}

TEST(SimSpacefunc, TableHoldsTheNormalisedKernelOnItsRowsAndBinsOnly) {
  const float d = 0.9f, q = 1.7f, gam = 0.6f, mag0 = 2.5f, magmax = 7.0f;
  std::vector<float> f = table_storage();
  assign_spacefunc(kernel(d, q, gam), 1000.0f, mag0, magmax, 0.1f, f.data());
  // 1001 rows (0..1000 km) and 46 bins (2.5..7.0); zero everywhere else.
  for (int jm = 1; jm <= nmagbin; ++jm)
    for (int ir = 1; ir <= nrdist; ++ir) {
      const bool filled = ir <= 1001 && jm <= 46;
      if (!filled) {
        ASSERT_EQ(at(f, ir, jm), 0.0f) << ir << " " << jm;
        continue;
      }
      // f(r) = ((q-1)/pi) D2^(q-1) (r^2 + D2)^(-q), D2 = d^2 exp(2 gamma (m - mag0)).
      const double m = mag0 + 0.1 * (jm - 1);
      const double d2 = double(d) * d * std::exp(2.0 * gam * (m - mag0));
      const double r = ir - 1;
      const double want = (q - 1.0) / 3.1415927 * std::pow(d2, q - 1.0) * std::pow(r * r + d2, -q);
      ASSERT_NEAR(at(f, ir, jm), want, 2e-5 * want) << ir << " " << jm;
      ASSERT_GT(at(f, ir, jm), 0.0f);
    }
  // A density per km^2: with a scale of 20 km, summed over rings of 1 km,
  // it integrates to 1 less the tail beyond 1000 km.
  assign_spacefunc(kernel(20.0f, q, gam), 1000.0f, mag0, magmax, 0.1f, f.data());
  double total = 0;
  for (int ir = 1; ir <= 1001; ++ir) total += 2 * 3.14159265 * (ir - 1) * at(f, ir, 1);
  EXPECT_NEAR(total, 1.0 - std::pow(400.0 / (1e6 + 400.0), q - 1.0), 0.005);
}

TEST(SimSpacefunc, BinCountsAndCapacities) {
  std::vector<float> f = table_storage();
  // magmax below mag0: one bin.
  assign_spacefunc(kernel(1.0f, 1.5f, 0.5f), 1000.0f, 3.0f, 2.0f, 0.1f, f.data());
  EXPECT_GT(at(f, 1, 1), 0.0f);
  EXPECT_EQ(at(f, 1, 2), 0.0f);
  // Exactly 100 bins fit (2.0..11.9); 101 do not.
  assign_spacefunc(kernel(1.0f, 1.5f, 0.5f), 20.0f, 2.0f, 11.9f, 0.1f, f.data());
  EXPECT_GT(at(f, 1, 100), 0.0f);
  EXPECT_GT(at(f, 21, 1), 0.0f);
  EXPECT_EQ(at(f, 22, 1), 0.0f);
  EXPECT_EXIT(assign_spacefunc(kernel(1.0f, 1.5f, 0.5f), 1000.0f, 2.0f, 12.0f, 0.1f, f.data()),
              testing::ExitedWithCode(2), "need more than the 100 columns");
  EXPECT_EXIT(assign_spacefunc(kernel(1.0f, 1.5f, 0.5f), 1000.0f, 2.0f, 3.0f, 0.0f, f.data()),
              testing::ExitedWithCode(2), "columns");
  EXPECT_EXIT(assign_spacefunc(kernel(1.0f, 1.5f, 0.5f), 10000.0f, 2.0f, 3.0f, 0.1f, f.data()),
              testing::ExitedWithCode(2), "rows");
}

// A synthetic table whose value names its row and column.
std::vector<float> marked_table() {
  std::vector<float> f(rdist_func_size, 0.0f);
  for (int jm = 1; jm <= nmagbin; ++jm)
    for (int ir = 1; ir <= nrdist; ++ir)
      f[static_cast<long>(jm - 1) * nrdist + ir] = 1000.0f * jm + ir;
  return f;
}

struct cellgrid {
  std::vector<float> lat, lon, val, area;
};

void load_grid(const cellgrid& g) {
  std::memset(&grid, 0, sizeof grid);
  for (size_t j = 0; j < g.lat.size(); ++j) {
    grid.ycell[j + 1] = g.lat[j];
    grid.xcell[j + 1] = g.lon[j];
    grid.valcell[j + 1] = g.val[j];
    grid.areacell[j + 1] = g.area[j];
  }
}

int rkm(float lat1, float lon1, float lat2, float lon2) {
  const long id = std::lround(dist(lat1, lon1, lat2, lon2));
  return id < 1 ? 1 : static_cast<int>(id);
}

TEST(SimRate, BackgroundAndCellPathByHand) {
  // Three cells: one at the event (1 km, row 2), one 0.3 degrees north,
  // one on the far side of the Earth (beyond the 9999 rows: nothing).
  load_grid({{40.0f, 40.3f, -40.0f},
             {10.0f, 10.0f, 190.0f},
             {0.5f, 0.25f, 2.0f},
             {100.0f, 90.0f, 80.0f}});
  std::memset(&cat, 0, sizeof cat);
  cat.ylat[3] = 40.0f;  // row 3 contributes; rows 1 and 2 are skipped
  cat.xlon[3] = 10.0f;
  cat.ylat[4] = 40.05f;
  cat.xlon[4] = 10.0f;
  float wtrig[nevmax + 1] = {};
  int nmg[nevmax + 1] = {};
  wtrig[3] = 0.5f;
  wtrig[4] = 0.25f;
  nmg[3] = 2;
  nmg[4] = 7;
  const std::vector<float> f = marked_table();
  float rate[4] = {0, -1, -1, -1};
  rate_etas_tms(2, 2, cells(3, 0, 1, f.data()), 0, 3.0f, wtrig, nmg, rate);
  const int id31 = rkm(40.05f, 10.0f, 40.3f, 10.0f);
  const int id41 = rkm(40.05f, 10.0f, 40.0f, 10.0f);
  const int id32 = rkm(40.0f, 10.0f, 40.3f, 10.0f);
  float want1 = 0.5f * 3.0f;
  want1 = 0.5f * (100.0f * at(f, 2, 2)) + want1;
  want1 = 0.25f * (100.0f * at(f, id41 + 1, 7)) + want1;
  float want2 = 0.25f * 3.0f;
  want2 = 0.5f * (90.0f * at(f, id32 + 1, 2)) + want2;
  want2 = 0.25f * (90.0f * at(f, id31 + 1, 7)) + want2;
  EXPECT_EQ(rate[1], want1);
  EXPECT_EQ(rate[2], want2);
  EXPECT_EQ(rate[3], 2.0f * 3.0f);  // more than 9999 km: background only

  // ntarget = 0: background alone with iacc = 0, unchanged with iacc = 1.
  rate_etas_tms(2, 0, cells(3, 0, 1, f.data()), 1, 3.0f, wtrig, nmg, rate);
  EXPECT_EQ(rate[1], want1);
  rate_etas_tms(2, 0, cells(3, 0, 1, f.data()), 0, 3.0f, wtrig, nmg, rate);
  EXPECT_EQ(rate[1], 1.5f);
  EXPECT_EQ(rate[2], 0.75f);

  // A bin beyond the table's columns adds nothing.
  nmg[3] = nmagbin + 1;
  nmg[4] = 0;
  rate_etas_tms(2, 2, cells(3, 0, 1, f.data()), 0, 3.0f, wtrig, nmg, rate);
  EXPECT_EQ(rate[1], 1.5f);
  EXPECT_EQ(rate[2], 0.75f);
}

TEST(SimRate, SubcellPathUpToRsubOnly) {
  // Two cells, north of the event at rounded distances 30 and 31 km, each
  // with two sub-cells of known positions and areas.
  float lat30 = 0, lat31 = 0;
  for (float dl = 0.25f; dl < 0.3f; dl += 0.0001f) {
    const int id = rkm(0.0f, 0.0f, dl, 0.0f);
    if (id == 30 && lat30 == 0) lat30 = dl;
    if (id == 31 && lat31 == 0) lat31 = dl;
  }
  ASSERT_GT(lat30, 0.0f);
  ASSERT_GT(lat31, 0.0f);
  load_grid({{lat30, lat31}, {0.0f, 0.0f}, {0.0f, 0.0f}, {50.0f, 60.0f}});
  std::memset(&cat, 0, sizeof cat);
  const float sub_lat[5] = {0, 0.5f, 0.6f, 0.7f, 0.8f};
  for (int k = 1; k <= 4; ++k) {
    gridsb.ysub[k] = sub_lat[k];
    gridsb.xsub[k] = 0.0f;
    gridsb.areasub[k] = 10.0f * k;
  }
  float wtrig[nevmax + 1] = {};
  int nmg[nevmax + 1] = {};
  wtrig[1] = 2.0f;
  nmg[1] = 3;
  const std::vector<float> f = marked_table();
  float rate[3] = {};
  rate_etas_tms(0, 1, cells(2, 1, 2, f.data()), 0, 1.0f, wtrig, nmg, rate);
  float s = 0.0f;
  s += 10.0f * at(f, rkm(0, 0, 0.5f, 0) + 1, 3);
  s += 20.0f * at(f, rkm(0, 0, 0.6f, 0) + 1, 3);
  EXPECT_EQ(rate[1], 2.0f * s);
  EXPECT_EQ(rate[2], 2.0f * (60.0f * at(f, 32, 3)));
  // isub other than 1: the cell path everywhere.
  rate_etas_tms(0, 1, cells(2, 2, 2, f.data()), 0, 1.0f, wtrig, nmg, rate);
  EXPECT_EQ(rate[1], 2.0f * (50.0f * at(f, 31, 3)));
}

TEST(SimRate, RealTableBeyondRmaxAddsNothing) {
  std::vector<float> f = table_storage();
  assign_spacefunc(kernel(1.0f, 1.5f, 0.5f), 1000.0f, 3.0f, 5.0f, 0.1f, f.data());
  // 8.9 and 10.5 degrees of latitude: about 990 and 1170 km.
  load_grid({{8.9f, 10.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}});
  ASSERT_LE(rkm(0, 0, 8.9f, 0), 1000);
  ASSERT_GT(rkm(0, 0, 10.5f, 0), 1000);
  std::memset(&cat, 0, sizeof cat);
  float wtrig[nevmax + 1] = {};
  int nmg[nevmax + 1] = {};
  wtrig[1] = 1.0f;
  nmg[1] = 1;
  float rate[3] = {};
  rate_etas_tms(0, 1, cells(2, 0, 1, f.data()), 0, 1.0f, wtrig, nmg, rate);
  EXPECT_GT(rate[1], 0.0f);
  EXPECT_EQ(rate[2], 0.0f);
}

}  // namespace
