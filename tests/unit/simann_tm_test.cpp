// The time-only search on a small sequence: fixed parameters, proposals
// inside the bounds, progress lines, parameter records, restarts, and a p
// held at 1.
#include "simann_testcat.h"

namespace {
using namespace simann_test;

// Every proposal lies inside the bounds (up to rounding) and a fixed
// parameter keeps its value exactly.
int bad_proposals = 0;
long proposals_seen = 0;
void check_bounds(const vfsa_state& s) {
  const int D = s.pb->D;
  for (int w = 0; w < vfsa_nwalk; ++w)
    for (int i = 1; i <= D; ++i) {
      const float v = s.xp[w * D + i];
      const float lo = s.parmin[i], hi = s.parmax[i];
      const float eps = 1e-6f * std::max(std::fabs(lo), std::fabs(hi));
      ++proposals_seen;
      if (lo == hi ? v != lo : !(v >= lo - eps && v <= hi + eps)) ++bad_proposals;
    }
}

class TimeOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    c = make_cat(10.0f);
    default_bounds();
    iproc = 0;
    vfsa_set_seed_for_tests(std::array<unsigned, 4>{11u, 22u, 33u, 444u});
  }
  void TearDown() override {
    vfsa_set_seed_for_tests(std::nullopt);
    vfsa_sweep_observer = nullptr;
  }
  std::string run(int Nrun, float tol, int nm, std::vector<std::string>& recs) {
    par_file f("tm");
    const std::string out = captured([&] {
      vfsa_tm({.Nrun = Nrun, .TMP = 1.0f, .tol = tol, .nm = nm}, c.nlearn, c.ntarget, c.tlength,
              r.tables());
    });
    recs = f.records();
    return out;
  }
  tiny_cat c;
  results r;
};

TEST_F(TimeOnly, FixedParameterBoundsProgressAndRecords) {
  bounds.parmin[5] = bounds.parmax[5] = 1.3f;  // alpha fixed
  bad_proposals = 0;
  proposals_seen = 0;
  vfsa_sweep_observer = check_bounds;
  std::vector<std::string> recs;
  const std::string out = run(2, 0.05f, 3, recs);
  EXPECT_GT(proposals_seen, 0);
  EXPECT_EQ(bad_proposals, 0);

  const auto pl = parse_progress(out, 5);
  ASSERT_EQ(recs.size(), 2u);
  for (int irun = 1; irun <= 2; ++irun) {
    std::vector<progress> mine;
    for (const auto& p : pl)
      if (p.irun == irun) mine.push_back(p);
    ASSERT_GE(mine.size(), 11u);
    for (size_t j = 0; j < mine.size(); ++j) {
      EXPECT_EQ(mine[j].it, static_cast<int>(j) + 1);
      EXPECT_EQ(mine[j].iproc, 0);
      EXPECT_EQ(mine[j].ntarget, c.ntarget);
      EXPECT_EQ(mine[j].x[4], 1.3f);
    }
    // The last progress line shows the point the run returns.
    const progress& last = mine.back();
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(last.x[i - 1], r.x(irun, i));
    EXPECT_EQ(last.flik, r.flik[irun]);
    EXPECT_EQ(last.nexp, r.nexp[irun]);
    EXPECT_GT(r.flik[irun], vfsa_floor);
    EXPECT_EQ(r.x(irun, 5), 1.3f);

    // Record: 5e15.5, 1x, e20.8, e15.5, i10 (the trailing e15.5 is empty).
    const std::string& rec = recs[irun - 1];
    ASSERT_EQ(rec.size(), 121u) << rec;
    const auto f = fields(rec, {15, 15, 15, 15, 15, 1, 20, 15, 10});
    for (int i = 1; i <= 4; ++i) {
      const float v = std::strtof(f[i - 1].c_str(), nullptr);
      EXPECT_NEAR(v, r.x(irun, i), 5.1e-5f * std::fabs(r.x(irun, i))) << i;
      EXPECT_EQ(f[i - 1].find('E'), 11u) << f[i - 1];
    }
    EXPECT_EQ(f[4], "    0.13000E+01");
    EXPECT_EQ(f[5], " ");
    EXPECT_NEAR(std::strtof(f[6].c_str(), nullptr), r.flik[irun], 1e-6f * std::fabs(r.flik[irun]));
    EXPECT_EQ(f[6].rfind('E'), 16u) << f[6];
    EXPECT_NEAR(std::strtof(f[7].c_str(), nullptr), r.nexp[irun], 5.1e-5f * r.nexp[irun]);
    char nt[16];
    std::snprintf(nt, sizeof nt, "%10d", c.ntarget);
    EXPECT_EQ(f[8], nt);
  }

  // The forced seed makes the call repeatable; another seed changes it.
  std::vector<std::string> recs2;
  EXPECT_EQ(run(2, 0.05f, 3, recs2), out);
  EXPECT_EQ(recs2, recs);
  vfsa_set_seed_for_tests(std::array<unsigned, 4>{11u, 22u, 33u, 445u});
  run(2, 0.05f, 3, recs2);
  EXPECT_NE(recs2, recs);
}

// Every parameter fixed at a point inside the Poisson window: nothing moves
// and the run converges at the first test, step 11.
TEST_F(TimeOnly, AllFixedConvergesAtStep11) {
  set_bounds({{0.3f, 0.3f}, {0.02f, 0.02f}, {1.1f, 1.1f}, {0.01f, 0.01f}, {1.0f, 1.0f}});
  std::vector<std::string> recs;
  const auto pl = parse_progress(run(1, 0.01f, 2, recs), 5);
  ASSERT_EQ(pl.size(), 11u);
  EXPECT_GT(r.flik[1], vfsa_floor);
  EXPECT_EQ(r.x(1, 1), 0.3f);
  EXPECT_EQ(r.x(1, 3), 1.1f);
}

// A start point outside the Poisson window starts its run again at step 1
// with a new point; a start point inside the window goes on to step 2.
TEST_F(TimeOnly, StartOutsideWindowRestarts) {
  bounds.parmin[1] = 0.0f;
  bounds.parmax[1] = 30.0f;  // most of this mu range misses the 43 target events
  std::vector<std::string> recs;
  const auto pl = parse_progress(run(2, 0.05f, 2, recs), 5);
  int restarts = 0;
  for (size_t j = 0; j + 1 < pl.size(); ++j) {
    if (pl[j].irun != pl[j + 1].irun || pl[j].it != 1) continue;
    if (pl[j + 1].it == 1) {
      ++restarts;
      EXPECT_EQ(pl[j].flik, rejection);
      EXPECT_NE(pl[j].x[0], pl[j + 1].x[0]);
    } else {
      EXPECT_GT(pl[j].flik, vfsa_floor);
    }
  }
  EXPECT_GT(restarts, 0);
  ASSERT_EQ(recs.size(), 2u);
  for (int irun = 1; irun <= 2; ++irun) EXPECT_GT(r.flik[irun], vfsa_floor);
}

// p held at exactly 1: every expected number is undefined and every vector
// rejected; the search says why, and the restart bound ends each run.
TEST_F(TimeOnly, PFixedAtOne) {
  bounds.parmin[3] = bounds.parmax[3] = 1.0f;
  std::vector<std::string> recs, other;
  const auto pl = parse_progress(run(1, 0.05f, 1, recs), 5, &other);
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0],
            " p is fixed at 1: the expected number of events is not defined; every parameter "
            "vector is rejected");
  EXPECT_EQ(other[1], " run 1: no valid log-likelihood after 1000 restarts; best point kept");
  EXPECT_EQ(pl.size(), 1001u);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(r.flik[1], rejection);
  EXPECT_EQ(r.x(1, 3), 1.0f);
}

}  // namespace
