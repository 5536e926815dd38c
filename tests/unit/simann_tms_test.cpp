// The space-time search on a small sequence and a 3 x 3 grid: the fixed
// background of the grid file, the uniform start background, background
// re-estimation and the map every run returns.
#include "etas.h"
#include "simann_testcat.h"

namespace {
using namespace simann_test;

class SpaceTime : public ::testing::Test {
 protected:
  void SetUp() override {
    iproc = 0;
    default_bounds();
    vfsa_set_seed_for_tests(std::array<unsigned, 4>{5u, 6u, 7u, 8u});
  }
  void TearDown() override {
    vfsa_set_seed_for_tests(std::nullopt);
    logic.iback = 0;
  }
  std::string run(int Nrun, float tol, int nm, std::vector<std::string>& recs) {
    par_file f("tms");
    const std::string out = captured([&] {
      vfsa_tms({.Nrun = Nrun, .TMP = 1.0f, .tol = tol, .nm = nm}, c.nlearn, c.ntarget, c.ncells,
               c.tlength, r.tables());
    });
    recs = f.records();
    return out;
  }
  tiny_cat c;
  results r;
};

// iback = 0: the grid values give the density at the events and each run's
// map is its best mu times the cells' shares of those values.  Records in
// the space-time layout; a fixed q stays fixed.
TEST_F(SpaceTime, FixedBackgroundSharesAndRecords) {
  c = make_cat(10.0f, true);
  logic.iback = 0;
  bounds.parmin[7] = bounds.parmax[7] = 1.5f;
  std::vector<std::string> recs;
  const std::string out = run(2, 0.05f, 2, recs);

  float sum = 0.0f;
  for (int k = 1; k <= c.ncells; ++k) sum += grid.valcell[k];
  const int ntot = c.nlearn + c.ntarget;
  for (int i = 1; i <= ntot; ++i) {
    if (i <= c.nlearn || igr[i] == 0)
      EXPECT_EQ(backev[i], 0.0f) << i;
    else
      EXPECT_EQ(backev[i], (grid.valcell[igr[i]] / grid.areacell[igr[i]]) * (1.0f / sum)) << i;
  }
  for (int k = 1; k <= c.ncells; ++k) EXPECT_EQ(grid.valcell[k], static_cast<float>(k));

  const auto pl = parse_progress(out, 8);
  ASSERT_GE(pl.size(), 22u);
  ASSERT_EQ(recs.size(), 2u);
  for (int irun = 1; irun <= 2; ++irun) {
    for (int k = 1; k <= c.ncells; ++k)
      EXPECT_NEAR(r.share(irun, k), static_cast<float>(k) / 45.0f, 1e-6f) << irun << " " << k;
    EXPECT_EQ(r.x(irun, 7), 1.5f);
    EXPECT_GT(r.flik[irun], vfsa_floor);
    // Record: 8g15.4, 1x, f20.2, f15.1, i10.
    const std::string& rec = recs[irun - 1];
    ASSERT_EQ(rec.size(), 166u) << rec;
    const auto f = fields(rec, {15, 15, 15, 15, 15, 15, 15, 15, 1, 20, 15, 10});
    EXPECT_EQ(f[6], fmt_record("(g15.4)", {1.5f}).substr(0, 15));
    for (int i = 1; i <= 8; ++i)
      EXPECT_NEAR(std::strtof(f[i - 1].c_str(), nullptr), r.x(irun, i),
                  5.1e-4f * std::fabs(r.x(irun, i)))
          << i;
    EXPECT_EQ(f[8], " ");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%20.2f", static_cast<double>(r.flik[irun]));
    EXPECT_EQ(f[9], buf);
    std::snprintf(buf, sizeof buf, "%15.1f", static_cast<double>(r.nexp[irun]));
    EXPECT_EQ(f[10], buf);
    std::snprintf(buf, sizeof buf, "%10d", c.ntarget);
    EXPECT_EQ(f[11], buf);
  }
}

// Any iback other than 0 and 1: every target event inside the grid keeps
// (1/ntarget)/amax for the whole call and the grid values are not touched.
TEST_F(SpaceTime, UniformStartBackgroundStays) {
  c = make_cat(10.0f, true);
  for (int k = 1; k <= c.ncells; ++k) grid.valcell[k] = 0.0f;
  logic.iback = 2;
  std::vector<std::string> recs;
  run(1, 0.05f, 2, recs);
  float amax = 0.0f;
  const int ntot = c.nlearn + c.ntarget;
  for (int i = c.nlearn + 1; i <= ntot; ++i)
    if (igr[i] > 0) amax = std::max(amax, grid.areacell[igr[i]]);
  const float b0 = static_cast<float>(1.0 / c.ntarget / amax);
  for (int i = 1; i <= ntot; ++i) EXPECT_EQ(backev[i], i > c.nlearn && igr[i] > 0 ? b0 : 0.0f) << i;
  for (int k = 1; k <= c.ncells; ++k) EXPECT_EQ(grid.valcell[k], 0.0f);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_GT(r.flik[1], vfsa_floor);
}

// iback = 1: the background is re-estimated and every run returns a finite
// map whose shares sum to 1: also a run that never improves on its start
// point (every parameter fixed), which returns the map estimated at that
// point, and a catalogue whose first event, outside the grid with nothing
// before it, has no intensity at all.
TEST_F(SpaceTime, EstimatedBackgroundMaps) {
  struct variant {
    const char* name;
    float tstart;
    bool first_outside, all_fixed;
    int Nrun;
  };
  const variant cases[] = {{"searching", 10.0f, false, false, 2},
                           {"never improves", 10.0f, false, true, 2},
                           {"first event without intensity", 0.0f, true, false, 1}};
  for (const auto& v : cases) {
    SCOPED_TRACE(v.name);
    c = make_cat(v.tstart, v.first_outside);
    logic.iback = 1;
    default_bounds();
    if (v.all_fixed)
      set_bounds({{0.3f, 0.3f},
                  {0.02f, 0.02f},
                  {1.1f, 1.1f},
                  {0.01f, 0.01f},
                  {1.0f, 1.0f},
                  {1.0f, 1.0f},
                  {1.5f, 1.5f},
                  {0.5f, 0.5f}});
    // The start map of the fixed point: from the uniform start density.
    std::vector<float> start_share(c.ncells + 1);
    if (v.all_fixed) {
      const int ntot = c.nlearn + c.ntarget;
      float amax = 0.0f;
      for (int i = c.nlearn + 1; i <= ntot; ++i)
        if (igr[i] > 0) amax = std::max(amax, grid.areacell[igr[i]]);
      for (int i = c.nlearn + 1; i <= ntot; ++i)
        if (igr[i] > 0) backev[i] = static_cast<float>(1.0 / c.ntarget / amax);
      prob_etas_tms_mpi(c.nlearn, c.ntarget, {0.3f, 0.02f, 1.1f, 0.01f, 1.0f, 1.0f, 1.5f, 0.5f},
                        rho);
      compute_grid_background(rho, bandwidth.dp, c.nlearn, c.ntarget, c.ncells, c.tlength);
      float s = 0.0f;
      for (int k = 1; k <= c.ncells; ++k) s += grid.valcell[k];
      for (int k = 1; k <= c.ncells; ++k) start_share[k] = grid.valcell[k] / s;
      c = make_cat(v.tstart, v.first_outside);
    }
    std::vector<std::string> recs;
    run(v.Nrun, 0.5f, 2, recs);
    ASSERT_EQ(recs.size(), static_cast<size_t>(v.Nrun));
    bool changed = false;
    for (int k = 1; k <= c.ncells; ++k) changed |= grid.valcell[k] != static_cast<float>(k);
    EXPECT_TRUE(changed);
    for (int irun = 1; irun <= v.Nrun; ++irun) {
      EXPECT_GT(r.flik[irun], vfsa_floor);
      float s = 0.0f;
      for (int k = 1; k <= c.ncells; ++k) {
        ASSERT_TRUE(std::isfinite(r.share(irun, k))) << irun << " " << k;
        EXPECT_GT(r.share(irun, k), 0.0f);
        if (v.all_fixed) {
          EXPECT_NEAR(r.share(irun, k), start_share[k], 1e-6f) << irun << " " << k;
        }
        s += r.share(irun, k);
      }
      EXPECT_NEAR(s, 1.0f, 1e-5f);
    }
    const int ntot = c.nlearn + c.ntarget;
    for (int i = 1; i <= ntot; ++i) {
      if (i <= c.nlearn || igr[i] == 0)
        EXPECT_EQ(backev[i], 0.0f) << i;
      else
        EXPECT_TRUE(std::isfinite(backev[i]) && backev[i] > 0.0f) << i;
    }
  }
}

}  // namespace
