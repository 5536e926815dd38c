// The annealing scheme driven by stand-in likelihoods: the order of the
// random draws, ties for the run best, convergence at step 11, restarts and
// their bound, the temperature-step limit.

#include "simann_testcat.h"

namespace {
using namespace simann_test;
using testtext::bits;

constexpr std::array<unsigned, 4> seed4 = {1u, 2u, 3u, 4u};

// Stand-in likelihoods, steered by globals.
int calls1 = 0;    // nset = 1 calls so far
int calls10 = 0;   // nset = 10 calls so far
int reject1 = 0;   // the first reject1 nset = 1 calls score the rejection value
float lnew10[11];  // scores of the proposals (all sweeps alike)
bool downhill_first = false;

void fake_score(int, int, int, const float*, float, int nset, float* expn, float* loglik) {
  for (int s = 1; s <= nset; ++s) expn[s] = 7.0f;
  if (nset == 1) {
    loglik[1] = calls1 < reject1 ? rejection : 0.0f;
    ++calls1;
    return;
  }
  for (int s = 1; s <= nset; ++s) loglik[s] = lnew10[s];
  // First sweep only: walker 3 is a downhill candidate.
  if (downhill_first && calls10 == 0) loglik[3] = -1.0f;
  ++calls10;
}

struct sweep_seen {
  std::vector<float> u, x, xp;
  float T;
};
std::vector<sweep_seen> seen;
void observe(const vfsa_state& s) {
  const int n = vfsa_nwalk * s.pb->D;
  seen.push_back({std::vector<float>(s.u + 1, s.u + 1 + n),
                  std::vector<float>(s.x + 1, s.x + 1 + n),
                  std::vector<float>(s.xp + 1, s.xp + 1 + n), s.T});
}

class Scheme : public ::testing::Test {
 protected:
  void SetUp() override {
    calls1 = calls10 = reject1 = 0;
    downhill_first = false;
    std::fill(std::begin(lnew10), std::end(lnew10), rejection);
    seen.clear();
    default_bounds();
    iproc = 0;
    pb.D = 5;
    pb.cool = 6.9913149f;
    pb.expo = 0.2f;
    pb.score = fake_score;
    pb.ntarget = 7;
    vfsa_set_seed_for_tests(seed4);
    vfsa_sweep_observer = observe;
  }
  void TearDown() override {
    vfsa_set_seed_for_tests(std::nullopt);
    vfsa_sweep_observer = nullptr;
  }
  // Runs the search; returns its standard output, the records in recs.
  std::string run(int Nrun, float tol, int nm, std::vector<std::string>& recs, float TMP = 1.0f) {
    par_file f("scheme");
    const std::string out = captured(
        [&] { vfsa_search(pb, {.Nrun = Nrun, .TMP = TMP, .tol = tol, .nm = nm}, r.tables()); });
    recs = f.records();
    return out;
  }
  vfsa_problem pb;
  results r;
};

// Start point from the first D uniforms (fixed and inverted parameters
// included), then 10*D uniforms per sweep, plus one only after a sweep with
// a downhill candidate; a fixed parameter and one whose bounds are inverted
// never change; with no progress the run converges at step 11.
TEST_F(Scheme, DrawOrderStartPointAndConvergenceAtStep11) {
  set_bounds({{0.05f, 0.6f}, {0.08f, 0.005f}, {1.05f, 1.4f}, {0.005f, 0.05f}, {1.2f, 1.2f}});
  downhill_first = true;
  std::vector<std::string> recs;
  const std::string out = run(1, 0.5f, 3, recs);

  std::mt19937 g;
  std::seed_seq seq{seed4[0], seed4[1], seed4[2], seed4[3]};
  g.seed(seq);
  float x0[6];
  for (int i = 1; i <= 5; ++i)
    x0[i] = (bounds.parmax[i] - bounds.parmin[i]) * vfsa_uniform(g) + bounds.parmin[i];
  ASSERT_GE(seen.size(), 3u);
  for (int w = 0; w < vfsa_nwalk; ++w)
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(seen[0].x[w * 5 + i - 1], x0[i]);
  auto expect_next_draws = [&g](const sweep_seen& sw) {
    for (float u : sw.u) ASSERT_EQ(u, vfsa_uniform(g));
  };
  expect_next_draws(seen[0]);
  vfsa_uniform(g);  // the downhill draw of sweep 1
  expect_next_draws(seen[1]);
  expect_next_draws(seen[2]);  // no downhill candidate in sweep 2

  for (const auto& sw : seen)
    for (int w = 0; w < vfsa_nwalk; ++w) {
      EXPECT_EQ(sw.xp[w * 5 + 4], 1.2f);   // fixed alpha
      EXPECT_EQ(sw.xp[w * 5 + 1], x0[2]);  // inverted bounds of k
      EXPECT_LE(sw.xp[w * 5 + 1], 0.08f);
      EXPECT_GE(sw.xp[w * 5 + 1], 0.005f);
    }
  const auto pl = parse_progress(out, 5);
  ASSERT_EQ(pl.size(), 11u);
  for (int it = 1; it <= 11; ++it) EXPECT_EQ(pl[it - 1].it, it);
  EXPECT_EQ(seen.size(), 33u);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(r.flik[1], 0.0f);
}

// Every proposal of every sweep, to the bit, from the walker's value, its
// uniform and the temperature of the step: v uniform between the values
// that map to the bounds, y = sgn(v - 1/2) T ((1 + 1/T)^|2v - 1| - 1), all
// in single precision; the temperature follows the cooling law.  Downhill
// moves: one uniform r per sweep, and a candidate moves when
// exp(-(ll - lnew)/T) > r.  The replay keeps the scheme's order of
// operations on purpose: the annealing path, and so every record of a run,
// depends on each bit.  The bounds check does not depend on that order.
TEST_F(Scheme, ProposalsAndDownhillMovesToTheBit) {
  const float sc[11] = {0, -0.5f, -1.0f, -2.0f, -4.0f, -8.0f, 0.0f, -0.1f, -0.2f, -3.0f, -6.0f};
  std::copy(std::begin(sc), std::end(sc), std::begin(lnew10));
  const float TMP = 3.7f;
  std::vector<std::string> recs;
  run(1, 0.5f, 2, recs, TMP);
  ASSERT_EQ(seen.size(), 22u);  // 11 steps of 2 sweeps

  for (size_t k = 0; k < seen.size(); ++k) {
    const auto& sw = seen[k];
    const int it = static_cast<int>(k / 2) + 1;
    const float Tw =
        it == 1 ? TMP : TMP * expf(-6.9913149f * powf(static_cast<float>(it - 1), 0.2f));
    ASSERT_EQ(bits(sw.T), bits(Tw)) << "step " << it;
    const float rT = 1.0f / sw.T, lT = logf(1.0f + rT);
    for (int w = 0; w < vfsa_nwalk; ++w)
      for (int i = 1; i <= 5; ++i) {
        const int l = w * 5 + i - 1;
        const float lo = bounds.parmin[i], hi = bounds.parmax[i], R = hi - lo, x = sw.x[l];
        const float umin = 0.5f * (1.0f - logf(1.0f + ((x - lo) * rT) / R) / lT);
        const float umax = 0.5f * (logf(1.0f + ((hi - x) * rT) / R) / lT + 1.0f);
        const float v = sw.u[l] * (umax - umin) + umin;
        const float sgT = v - 0.5f >= 0.0f ? sw.T : -sw.T;
        const float y = (powf(1.0f + rT, std::fabs(2.0f * v - 1.0f)) - 1.0f) * sgT;
        ASSERT_EQ(bits(sw.xp[l]), bits(R * y + x)) << "sweep " << k << " walker " << w + 1;
        EXPECT_GE(sw.xp[l], lo - 1e-5f * R) << "sweep " << k << " walker " << w + 1;
        EXPECT_LE(sw.xp[l], hi + 1e-5f * R) << "sweep " << k << " walker " << w + 1;
      }
  }

  // Sweep 1 starts with every walker at the start point, ll = 0: walker 6
  // (a tie) moves uphill, the others are downhill candidates.
  std::mt19937 g;
  std::seed_seq seq{seed4[0], seed4[1], seed4[2], seed4[3]};
  g.seed(seq);
  for (int j = 0; j < 5 + 50; ++j) vfsa_uniform(g);
  const float rdown = vfsa_uniform(g);
  int moved = 0, stayed = 0;
  for (int w = 1; w <= vfsa_nwalk; ++w) {
    const bool move = w == 6 || expf(-(0.0f - sc[w]) / TMP) > rdown;
    (move ? moved : stayed)++;
    for (int i = 1; i <= 5; ++i) {
      const int l = (w - 1) * 5 + i - 1;
      EXPECT_EQ(seen[1].x[l], move ? seen[0].xp[l] : seen[0].x[l]) << "walker " << w;
    }
  }
  EXPECT_GT(moved, 1);
  EXPECT_GT(stayed, 0);
}

// Bounds up to near the largest single-precision number: at a low
// temperature a walker's distance to a bound over the temperature leaves
// the single range, but every proposal stays a number inside the bounds.
TEST_F(Scheme, ProposalsInsideBoundsNearTheLargestFloat) {
  set_bounds({{0.05f, 0.6f}, {0.005f, 0.08f}, {1.05f, 1.4f}, {0.005f, 0.05f}, {0.05f, 3e38f}});
  std::fill(std::begin(lnew10), std::end(lnew10), 1.0f);
  std::vector<std::string> recs;
  run(1, 0.5f, 2, recs, 1e-3f);
  ASSERT_FALSE(seen.empty());
  for (size_t k = 0; k < seen.size(); ++k)
    for (int w = 0; w < vfsa_nwalk; ++w)
      for (int i = 1; i <= 5; ++i) {
        const float xp = seen[k].xp[w * 5 + i - 1];
        ASSERT_TRUE(std::isfinite(xp)) << "sweep " << k << " walker " << w + 1 << " x" << i;
        EXPECT_GE(xp, bounds.parmin[i]) << "sweep " << k << " walker " << w + 1 << " x" << i;
        EXPECT_LE(xp, bounds.parmax[i]) << "sweep " << k << " walker " << w + 1 << " x" << i;
      }
}

// Equal best proposals: the lowest walker among them becomes the run best.
TEST_F(Scheme, TieGoesToLowestWalker) {
  const float sc[11] = {0, 0.5f, 2.0f, 1.0f, 2.0f, 2.0f, -1.0f, 2.0f, 0.0f, 1.5f, 2.0f};
  std::copy(std::begin(sc), std::end(sc), std::begin(lnew10));
  std::vector<std::string> recs;
  run(1, 0.5f, 1, recs);
  ASSERT_FALSE(seen.empty());
  const auto& last = seen.back();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.x(1, i), last.xp[5 + i - 1]) << i;  // walker 2
  EXPECT_EQ(r.flik[1], 2.0f);
  EXPECT_EQ(r.nexp[1], 7.0f);
}

// A start point that scores the rejection value starts the run again, at
// step 1 with a new point; the rejected attempts leave no trace in the
// result.  Without any valid point the restarts end at 1000 and the run
// keeps its best point.
TEST_F(Scheme, RestartsAndTheirBound) {
  reject1 = 2;
  std::vector<std::string> recs;
  std::string out = run(1, 0.5f, 1, recs);
  auto pl = parse_progress(out, 5);
  ASSERT_GE(pl.size(), 13u);
  EXPECT_EQ(pl[0].it, 1);
  EXPECT_EQ(pl[1].it, 1);
  EXPECT_EQ(pl[2].it, 1);
  EXPECT_EQ(pl[3].it, 2);
  EXPECT_EQ(pl[0].flik, rejection);
  EXPECT_EQ(pl[2].flik, 0.0f);
  EXPECT_NE(pl[0].x[0], pl[1].x[0]);
  EXPECT_NE(pl[1].x[0], pl[2].x[0]);
  EXPECT_EQ(pl.size(), 13u);  // two rejected attempts, then steps 1..11
  EXPECT_EQ(r.flik[1], 0.0f);

  SetUp();
  reject1 = 1 << 30;
  std::vector<std::string> other;
  out = run(2, 0.5f, 1, recs);
  pl = parse_progress(out, 5, &other);
  EXPECT_EQ(pl.size(), 2u * 1001u);
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0], " run 1: no valid log-likelihood after 1000 restarts; best point kept");
  EXPECT_EQ(other[1].substr(0, 7), " run 2:");
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(r.flik[1], rejection);
  EXPECT_EQ(fields(recs[0], {75, 1, 20})[2], "     -0.34028235E+39");
}

// A run that never settles stops at 12000 temperature steps with its best
// point and says so.
TEST_F(Scheme, TemperatureStepLimit) {
  lnew10[4] = 1.0f;
  std::vector<std::string> recs, other;
  const std::string out = run(1, 0.0f, 1, recs);
  const auto pl = parse_progress(out, 5, &other);
  ASSERT_EQ(pl.size(), 12000u);
  EXPECT_EQ(pl.back().it, 12000);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0], " run 1: no convergence after 12000 temperature steps; best point kept");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(r.flik[1], 1.0f);
  const auto& last = seen.back();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.x(1, i), last.xp[15 + i - 1]);  // walker 4
  EXPECT_EQ(r.tcur[1], 1.0f * expf(-6.9913149f * powf(12000.0f, 0.2f)));
}

}  // namespace
