// Spare library routines: uniform integers, the equal-area node grid, the
// cells near the events, the binomial tail, per-cell quantiles and the
// descending sort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "alias.h"
#include "core_testutil.h"
#include "fio.h"
#include "rnd.h"
#include "shared.h"
#include "spare.h"
#include "test_text.h"

namespace {

using core_test::scratch;

// ------------------------------------------------------------------ ignuin

TEST(CoreSpare, IgnuinDrawsUniformIntegersFromTheGenerator) {
  setall(1, 1);
  const int before = globe.cg1[1];
  EXPECT_EQ(ignuin(5, 5), 5);
  EXPECT_EQ(globe.cg1[1], before);  // no draw

  // The same draws from the recurrence: v = z - 1, rejected above
  // (2147483561 div r) * r, then low + v mod r.
  setall(3, 7);
  std::int64_t s1 = 3, s2 = 7;
  auto next_v = [&] {
    s1 = 40014 * s1 % 2147483563;
    s2 = 40692 * s2 % 2147483399;
    std::int64_t z = s1 - s2;
    if (z < 1) z += 2147483562;
    return z - 1;
  };
  const struct {
    int low, high;
  } ranges[] = {{1, 6}, {-3, 3}, {0, 1}, {-1000000000, 1000000000}, {0, 2147483561}};
  for (const auto& r : ranges) {
    const std::int64_t width = std::int64_t{r.high} - r.low + 1;
    std::int64_t limit = (2147483561 / width) * width;
    if (limit == 0) limit = 2147483561;  // the full range: every value
    for (int i = 0; i < 200; ++i) {
      std::int64_t v;
      do v = next_v();
      while (v > limit);
      ASSERT_EQ(ignuin(r.low, r.high), r.low + v % width) << r.low << ".." << r.high;
    }
  }

  setall(11, 13);
  std::vector<int> count(7, 0);
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) {
    const int v = ignuin(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++count[v];
  }
  double chi2 = 0.0;
  for (int v = 1; v <= 6; ++v) chi2 += std::pow(count[v] - draws / 6.0, 2) / (draws / 6.0);
  EXPECT_LT(chi2, 20.5);  // 5 degrees of freedom, p = 0.001
}

struct IgnuinGuard {
  int low, high;
  const char* stdout_text;
  const char* stop_regex;
};

TEST(CoreSpare, IgnuinGuardsWriteTheirMessagesAndStop) {
  scratch dir("spare_ignuin");
  const IgnuinGuard cases[] = {
      {5, 4,
       " LOW > HIGH in IGNUIN\n"
       "  LOW:            5  HIGH:            4\n"
       "  Abort on Fatal ERROR\n",
       "STOP LOW > HIGH in IGNUIN"},
      {-2147483647, 2147483647,
       "  ( HIGH - LOW ) > 2,147,483,561 in IGNUIN\n"
       "  LOW:  -2147483647  HIGH:   2147483647\n"
       "  Abort on Fatal ERROR\n",
       "STOP  \\( HIGH - LOW \\) > 2,147,483,561 in IGNUIN"},
      {-1, 2147483561,
       "  ( HIGH - LOW ) > 2,147,483,561 in IGNUIN\n"
       "  LOW:           -1  HIGH:   2147483561\n"
       "  Abort on Fatal ERROR\n",
       "STOP  \\( HIGH - LOW \\) > 2,147,483,561"},
  };
  for (const auto& c : cases) {
    const std::string out = dir.file("out.txt");
    EXPECT_EXIT(
        {
          if (!std::freopen(out.c_str(), "w", stdout)) std::exit(9);
          ignuin(c.low, c.high);
        },
        testing::ExitedWithCode(0), c.stop_regex);
    EXPECT_EQ(dir.read("out.txt"), c.stdout_text) << c.low << " " << c.high;
  }
}

// ------------------------------------------------------------------ pbinom

TEST(CoreSpare, PbinomIsTheUpperBinomialTail) {
  for (const int n : {1, 5, 10, 40}) {
    for (const float p : {0.05f, 0.3f, 0.5f, 0.9f}) {
      for (int k = 0; k <= n + 1; ++k) {
        double tail = 0.0;
        for (int i = k; i <= n; ++i)
          tail += std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) +
                           i * std::log(double{p}) + (n - i) * std::log(1.0 - p));
        const float got = pbinom(n, k, p);
        if (k > n) {
          EXPECT_EQ(got, 0.0f);
        } else {
          EXPECT_NEAR(got, tail, 2e-6 + 2e-5 * tail) << "n " << n << " k " << k << " p " << p;
        }
      }
    }
  }
  EXPECT_NEAR(pbinom(10, 0, 0.37f), 1.0f, 2e-6);
}

// ------------------------------------------------------------------- dsort

TEST(CoreSpare, DsortSortsDownKeepingTiesInPositionOrder) {
  {
    std::vector<float> a{0, 3, 1, 3, 2};
    std::vector<int> idx(5);
    dsort(a.data(), 4, idx.data());
    EXPECT_EQ(a, (std::vector<float>{0, 3, 3, 2, 1}));
    EXPECT_EQ(idx, (std::vector<int>{0, 1, 3, 4, 2}));
  }
  {
    float a[2] = {0, 7};
    int idx[2] = {0, 0};
    dsort(a, 1, idx);
    EXPECT_EQ(idx[1], 1);
    dsort(a, 0, idx);
  }
  std::mt19937 gen(5);
  for (const int n : {2, 12, 13, 100, 5000}) {
    for (const int levels : {3, 1000000}) {
      std::uniform_int_distribution<int> d(0, levels);
      std::vector<float> a(n + 1);
      for (int i = 1; i <= n; ++i) a[i] = static_cast<float>(d(gen)) * 0.5f - 10.0f;
      const std::vector<float> orig = a;
      std::vector<int> expect(n);
      std::iota(expect.begin(), expect.end(), 1);
      std::stable_sort(expect.begin(), expect.end(),
                       [&](int x, int y) { return orig[x] > orig[y]; });
      std::vector<int> idx(n + 1);
      dsort(a.data(), n, idx.data());
      for (int k = 1; k <= n; ++k) {
        ASSERT_EQ(idx[k], expect[k - 1]) << "n " << n << " k " << k;
        ASSERT_EQ(a[k], orig[idx[k]]);
      }
    }
  }
  // Already ordered and reversed inputs.
  for (const bool up : {true, false}) {
    const int n = 3000;
    std::vector<float> a(n + 1);
    for (int i = 1; i <= n; ++i) a[i] = static_cast<float>(up ? i : n - i);
    std::vector<int> idx(n + 1);
    dsort(a.data(), n, idx.data());
    for (int k = 1; k <= n; ++k) ASSERT_EQ(idx[k], up ? n + 1 - k : k);
  }
}

// ------------------------------------------------------------ do_grid_perc

TEST(CoreSpare, DoGridPercTakesTheRankOfEachCell) {
  const int n = 10, ncells = 3;
  std::vector<float> table(static_cast<std::size_t>(perc_rows) * n + 1, 0.0f);
  auto at = [&](int i, int j) -> float& {
    return table[static_cast<std::size_t>(j - 1) * perc_rows + i];
  };
  std::mt19937 gen(3);
  std::vector<std::vector<float>> rows(ncells + 1);
  for (int i = 1; i <= ncells; ++i) {
    for (int j = 1; j <= n; ++j) at(i, j) = static_cast<float>(gen() % 1000) / 7.0f;
    for (int j = 1; j <= n; ++j) rows[i].push_back(at(i, j));
    std::sort(rows[i].begin(), rows[i].end());
  }
  at(ncells + 1, 1) = -5.0f;  // a row beyond ncells is left alone
  const struct {
    float perc;
    int rank;
  } cases[] = {{0.5f, 5}, {0.01f, 1}, {0.0f, 1}, {0.99f, 9}, {1.0f, 10}, {1.5f, 10}};
  for (const auto& c : cases) {
    std::vector<float> out(ncells + 1, -1.0f);
    do_grid_perc(table.data(), n, c.perc, ncells, out.data());
    for (int i = 1; i <= ncells; ++i) {
      EXPECT_EQ(out[i], rows[i][c.rank - 1]) << "perc " << c.perc << " cell " << i;
      for (int j = 1; j <= n; ++j) EXPECT_EQ(at(i, j), rows[i][j - 1]);  // sorted in place
    }
  }
  EXPECT_EQ(at(ncells + 1, 1), -5.0f);
}

// --------------------------------------------------------- select_grid_eqk

TEST(CoreSpare, SelectGridEqkKeepsTheCellsAroundTheEvents) {
  // A 5 x 5 grid of cells, centres at lat 40.0..42.0 and lon 10.0..12.0 by 0.5.
  int ncells = 0;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      ++ncells;
      grid.ycell[ncells] = 40.0f + 0.5f * r;
      grid.xcell[ncells] = 10.0f + 0.5f * c;
    }
  }
  // Learning event at a cell centre, target events inside; a row beyond
  // the events is ignored.
  cat.ylat[1] = 40.5f;
  cat.xlon[1] = 10.5f;
  cat.ylat[2] = 41.2f;
  cat.xlon[2] = 11.0f;
  cat.ylat[3] = 40.9f;
  cat.xlon[3] = 10.7f;
  cat.ylat[4] = 45.0f;
  cat.xlon[4] = 15.0f;
  std::vector<int> isel(ncells + 1, 0);
  int nsel = -1;
  select_grid_eqk(1, 2, ncells, 0.0f, nsel, isel.data());
  // Box lat 40.5..41.2, lon 10.5..11.0: rows 1, 2 and columns 1, 2.
  EXPECT_EQ(nsel, 4);
  EXPECT_EQ(std::vector<int>(isel.begin() + 1, isel.begin() + 1 + nsel),
            (std::vector<int>{7, 8, 12, 13}));

  select_grid_eqk(1, 2, ncells, 0.5f, nsel, isel.data());
  // Box lat 40.0..41.7, lon 10.0..11.5: rows 0..3, columns 0..3.
  std::vector<int> expect;
  for (int r = 0; r <= 3; ++r)
    for (int c = 0; c <= 3; ++c) expect.push_back(r * 5 + c + 1);
  EXPECT_EQ(std::vector<int>(isel.begin() + 1, isel.begin() + 1 + nsel), expect);

  select_grid_eqk(0, 0, ncells, 1.0f, nsel, isel.data());
  EXPECT_EQ(nsel, 0);
}

// ----------------------------------------------------------------- grid_km

struct NodeGrid {
  int nmax;
  std::vector<float> nodes;  // (lat, lon) pairs, slot 0 unused
  std::vector<int> nperband, iband, ipos;
  int ng = 0, nband = 0;
  float area = 0.0f;
  std::string screen_text;
  explicit NodeGrid(int n)
      : nmax(n),
        nodes(2 * (static_cast<std::size_t>(n) + 1)),
        nperband(n + 1),
        iband(n + 1),
        ipos(n + 1) {}
  float (*g())[2] { return reinterpret_cast<float(*)[2]>(nodes.data()); }
  float lat(int m) { return g()[m][0]; }
  float lon(int m) { return g()[m][1]; }
};

// Runs `step` with standard input read from a file holding `input`;
// returns what it wrote on standard output.
std::string screen_of(const std::string& input, const std::function<void()>& step) {
  scratch dir("spare_stdin");
  const std::string in = dir.write("stdin.txt", input);
  std::fflush(stdin);
  const int saved = dup(0);
  const int fd = open(in.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << in;
  dup2(fd, 0);
  close(fd);
  testing::internal::CaptureStdout();
  step();
  std::fflush(stdout);
  std::string text = testing::internal::GetCapturedStdout();
  dup2(saved, 0);
  close(saved);
  return text;
}

void run_grid_km(NodeGrid& ng, float area, const std::string& input) {
  ng.area = area;
  ng.screen_text = screen_of(input, [&] {
    grid_km(ng.area, ng.ng, ng.g(), ng.nmax, ng.nband, ng.nperband.data(), ng.iband.data(),
            ng.ipos.data());
  });
}

using testtext::lines_of;
// A free-format record without its line end.
std::string record(std::initializer_list<fitem> items) {
  std::string r = free_record(items);
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

// Value after a label in a free-format record.
double value_after(const std::string& line, const std::string& label) {
  const auto p = line.find(label);
  EXPECT_NE(p, std::string::npos) << line;
  return std::stod(line.substr(p + label.size()));
}

TEST(CoreSpare, GridKmCoversTheSphereWithEqualShares) {
  region = {-90.0f, 90.0f, 0.0f, 360.5f};
  NodeGrid n(100000);
  run_grid_km(n, 50000.0f, "go\n");
  const auto lines = lines_of(n.screen_text);
  ASSERT_EQ(lines.size(), 12u) << n.screen_text;

  const float hemi = 2.0f * 3.1415927f * (6371.0f * 6371.0f);
  EXPECT_EQ(value_after(lines[0], "Area emisfero= "), static_cast<double>(hemi));
  const int nshares = static_cast<int>(value_after(lines[2], "N.ro aree= "));
  // 2.55e8 / 5e4 = 5100.6...: the nearest integer overshoots, so one share
  // less.
  EXPECT_EQ(nshares, 5100);
  EXPECT_EQ(n.area, static_cast<float>(static_cast<double>(hemi) / nshares));
  EXPECT_EQ(static_cast<float>(value_after(lines[1], "Area calcolata= ")), n.area);
  EXPECT_EQ(static_cast<float>(value_after(lines[3], "Diff= ")), hemi - 5100.0f * n.area);
  const double covered = value_after(lines[4], "Area calcolata effettivamente= ");
  // The bands cover all but the three shares of the cap.
  EXPECT_NEAR(covered, (nshares - 3) * double{n.area}, 0.5 * n.area);
  EXPECT_EQ(static_cast<float>(value_after(lines[5], "Diff. con area stimata= ")),
            5100.0f * n.area - static_cast<float>(covered));

  // Every node is kept: three cap nodes and one per band share in each
  // hemisphere, the bands covering all but the cap's three shares.
  const int per_hemi = static_cast<int>(std::lround(covered / n.area)) + 3;
  EXPECT_EQ(n.ng, 2 * per_hemi);
  EXPECT_EQ(lines[7], record({per_hemi}));
  EXPECT_EQ(lines[8], record({per_hemi}));

  // Band bookkeeping: bands in node order, positions 1..count.
  EXPECT_EQ(n.nband % 2, 0);
  EXPECT_EQ(std::accumulate(n.nperband.begin() + 1, n.nperband.begin() + 1 + n.nband, 0), n.ng);
  int m = 0;
  for (int b = 1; b <= n.nband; ++b) {
    for (int p = 1; p <= n.nperband[b]; ++p) {
      ++m;
      ASSERT_EQ(n.iband[m], b);
      ASSERT_EQ(n.ipos[m], p);
      ASSERT_EQ(n.lat(m), n.lat(m - p + 1)) << "one latitude per band";
      if (p > 1) {
        ASSERT_GT(n.lon(m), n.lon(m - 1));
      }
    }
  }
  EXPECT_EQ(n.nperband[1], 3);
  EXPECT_EQ(n.nperband[n.nband], 3);
  // Northern caps and bands from the pole down, southern ones from the
  // equator down to the pole, mirroring the northern ones.
  const int half = n.ng / 2;
  EXPECT_GT(n.lat(1), 85.0f);
  EXPECT_EQ(n.lon(1), 120.0f);
  EXPECT_EQ(n.lon(3), 360.0f);
  EXPECT_LT(std::fabs(n.lat(half)), 1.0f);
  for (int b = 1; b <= n.nband / 2; ++b) ASSERT_EQ(n.nperband[b], n.nperband[n.nband + 1 - b]);
  for (int i = 1; i <= half; ++i) {
    ASSERT_LT(n.lat(i), 90.0f);
    ASSERT_GE(n.lat(i), -1e-4f);  // the last band may end a hair below the equator
    if (i > 1) {
      ASSERT_LE(n.lat(i), n.lat(i - 1));
    }
  }
  for (int i = half + 1; i <= n.ng; ++i) {
    ASSERT_LE(n.lat(i), 1e-4f);
    if (i > half + 1) {
      ASSERT_LE(n.lat(i), n.lat(i - 1));
    }
  }
  // Each band holds its shares: the zone above a band's latitude holds
  // the cap's three shares plus those of the bands down to it.
  int shares = 3;
  for (int b = 2; b <= n.nband / 2; ++b) {
    shares += n.nperband[b];
    const int first = std::accumulate(n.nperband.begin() + 1, n.nperband.begin() + b, 0) + 1;
    const double zone = hemi * (1.0 - std::sin(n.lat(first) * M_PI / 180.0));
    ASSERT_NEAR(zone / n.area, shares, 0.01 * shares) << "band " << b;
  }

  EXPECT_EQ(lines[9], record({n.ng, n.nband / 2, n.nband / 2, n.ng}));
  EXPECT_EQ(lines[10], record({3, 3}));
  EXPECT_EQ(lines[11], record({"****", n.ng, n.ng, 1, 1, n.nband, 3}));
}

TEST(CoreSpare, GridKmKeepsTheNodesInsideTheRegion) {
  region = {-90.0f, 90.0f, 0.0f, 360.5f};
  NodeGrid all(100000);
  run_grid_km(all, 20000.0f, "\n");
  region = {35.5f, 47.25f, 6.0f, 19.0f};
  NodeGrid part(100000);
  run_grid_km(part, 20000.0f, "1 2 3\n");
  std::vector<std::pair<float, float>> expect;
  for (int m = 1; m <= all.ng; ++m) {
    if (all.lat(m) >= 35.5f && all.lat(m) <= 47.25f && all.lon(m) >= 6.0f && all.lon(m) <= 19.0f)
      expect.emplace_back(all.lat(m), all.lon(m));
  }
  ASSERT_EQ(part.ng, static_cast<int>(expect.size()));
  ASSERT_GT(part.ng, 20);
  for (int m = 1; m <= part.ng; ++m) {
    EXPECT_EQ(part.lat(m), expect[m - 1].first);
    EXPECT_EQ(part.lon(m), expect[m - 1].second);
  }
  const auto lines = lines_of(part.screen_text);
  ASSERT_EQ(lines.size(), 12u);
  // No southern node, yet every band passed keeps its (empty) place.
  EXPECT_EQ(lines[8], record({0}));
  EXPECT_EQ(part.nband % 2, 0);
  EXPECT_EQ(std::accumulate(part.nperband.begin() + 1, part.nperband.begin() + 1 + part.nband, 0),
            part.ng);
  EXPECT_EQ(lines[11], record({"****", part.ng, part.ng, part.iband[1], part.ipos[1],
                               part.iband[part.ng], part.ipos[part.ng]}));
}

TEST(CoreSpare, AssignSubcellsKmGridsTheRegionOfTheCells) {
  // Cells of 0.5 degrees centred at lat 40.25..41.25, lon 12.25..13.25.
  const int ncells = 4;
  const float yc[ncells + 1] = {0, 40.25f, 40.25f, 41.25f, 41.25f};
  const float xc[ncells + 1] = {0, 12.25f, 13.25f, 12.25f, 13.25f};
  std::vector<int> nperband(nsubmax + 1), iband(nsubmax + 1), ipos(nsubmax + 1);
  int nband = 0;
  const auto lines = lines_of(screen_of("\n", [&] {
    assign_subcells_km(yc, xc, ncells, 0.5f, 20.0f, gridsb.ysub, gridsb.xsub, nband,
                       nperband.data(), iband.data(), ipos.data());
  }));

  EXPECT_EQ(region.xlatmin, 40.0f);
  EXPECT_EQ(region.xlatmax, 41.5f);
  EXPECT_EQ(region.xlonmin, 12.0f);
  EXPECT_EQ(region.xlonmax, 13.5f);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], record({40.0f, 41.5f, 12.0f, 13.5f}));
  EXPECT_EQ(lines[1], record({400.0f}));

  // The same nodes as the node grid itself over that region.
  NodeGrid n(100000);
  run_grid_km(n, 400.0f, "\n");
  ASSERT_GT(n.ng, 10);
  EXPECT_EQ(lines[14], record({"ng", n.ng}));
  EXPECT_EQ(lines[15], record({n.lat(1), n.lon(1)}));
  EXPECT_EQ(lines[16], record({n.lat(n.ng), n.lon(n.ng)}));
  EXPECT_EQ(nband, n.nband);
  for (int m = 1; m <= n.ng; ++m) {
    ASSERT_EQ(gridsb.ysub[m], n.lat(m));
    ASSERT_EQ(gridsb.xsub[m], n.lon(m));
    ASSERT_EQ(iband[m], n.iband[m]);
    ASSERT_EQ(ipos[m], n.ipos[m]);
  }
  // Slots beyond the nodes carry the (still empty) table.
  EXPECT_EQ(gridsb.ysub[n.ng + 1], 0.0f);
  EXPECT_EQ(gridsb.xsub[nsubmax], 0.0f);
}

TEST(CoreSpare, GridKmStops) {
  scratch dir("spare_gridkm_stop");
  const std::string in = dir.write("stdin.txt", "x\n");
  const std::string empty = dir.write("empty.txt", "");
  const std::string out = dir.file("out.txt");
  auto call = [](int nmax, const std::string& input, const std::string& output) {
    if (!std::freopen(input.c_str(), "r", stdin)) std::exit(9);
    if (!std::freopen(output.c_str(), "w", stdout)) std::exit(9);
    NodeGrid n(nmax);
    float area = 50000.0f;
    grid_km(area, n.ng, n.g(), n.nmax, n.nband, n.nperband.data(), n.iband.data(), n.ipos.data());
    std::exit(7);
  };
  // One hemisphere fills its nmax nodes.
  region = {0.0f, 90.0f, 0.0f, 360.5f};
  EXPECT_EXIT(call(10, in, out), testing::ExitedWithCode(0), "");
  auto lines = lines_of(dir.read("out.txt"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], " too much nodes");
  // Both hemispheres together overrun the node table.
  region = {-90.0f, 90.0f, 0.0f, 360.5f};
  EXPECT_EXIT(call(10, in, out), testing::ExitedWithCode(2), "hold more than 10 nodes");
  // No record on standard input for the closing read.
  EXPECT_EXIT(call(100000, empty, out), testing::ExitedWithCode(2), "standard input.*end of file");
  EXPECT_EXIT(call(100000, in, out), testing::ExitedWithCode(7), "");
  // An area too large for the polar cap.
  EXPECT_EXIT(
      {
        NodeGrid n(10);
        float area = 1.0e8f;
        grid_km(area, n.ng, n.g(), n.nmax, n.nband, n.nperband.data(), n.iband.data(),
                n.ipos.data());
      },
      testing::ExitedWithCode(2), "area per node");
}

}  // namespace
