// mapmedian end to end (answers, log, the four maps and the per-simulation
// rates), and its median by successive binning.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "e2e_util.h"

// The median routine belongs to the program alone; it is compiled in here
// to be tested on its own.
#include "../../CODES/forecast/mapmedian_median.cpp"

namespace {
using e2e::workdir;

// The answers file `answers` with its number of catalogues (line 3) set.
void prepare(const workdir& w, const std::string& answers, int nsim) {
  w.copy_data("mapmedian", {"catalog.txt", "grid.txt"});
  w.write("input_RATIO.txt",
          e2e::with_line(e2e::expected("mapmedian/" + answers), 3, std::to_string(nsim)));
}

using e2e::lines_of;

using e2e::rows_of;

// ------------------------------------------------------------- bmedian
struct median_case {
  std::vector<float> in;
  float median;
  std::vector<float> left;  // the order left behind (empty: not checked)
  int imed;                 // -1: left as it was
};

TEST(Bmedian, ReturnsTheMedianAndLeavesTheValuesAsItMovedThem) {
  const std::vector<median_case> cases = {
      {{3, 1, 2}, 2, {3, 1, 2}, 3},
      {{1.5f, 2.5f, 0.5f, 4.0f, 3.0f, 2.0f, 1.0f},
       2.0f,
       {1.5f, 2.5f, 0.5f, 4.0f, 3.0f, 1.0f, 2.0f},
       6},
      {{0, 0, 0, 0, 7}, 0, {7, 0, 0, 0, 0}, 2},
      {{1, 2}, 0, {1, 2}, -1},  // an even count
      {{9}, 9, {9}, -1},
      {{2, 2, 2}, 2, {2, 2, 2}, -1},
  };
  for (const auto& mc : cases) {
    std::vector<float> x(mc.in.size() + 1);
    std::copy(mc.in.begin(), mc.in.end(), x.begin() + 1);
    imed = -1;
    EXPECT_EQ(bmedian(static_cast<int>(mc.in.size()), x.data()), mc.median) << mc.in.size();
    EXPECT_EQ(std::vector<float>(x.begin() + 1, x.end()), mc.left) << mc.in.size();
    EXPECT_EQ(imed, mc.imed) << mc.in.size();
  }
  std::vector<float> x(42);
  for (int i = 1; i <= 41; ++i) x[i] = static_cast<float>(42 - i);
  EXPECT_EQ(bmedian(41, x.data()), 21.0f);
}

// Against a full sort: spread values, many ties, and values a few units
// of the last place apart (the finer rounds and the sorting of the last
// small group).
TEST(Bmedian, AgreesWithSortingOnOddCounts) {
  unsigned s = 12345;
  auto next = [&] { return s = s * 1103515245u + 12345u; };
  for (int t = 0; t < 3000; ++t) {
    const int n = 1 + 2 * (t % 60);
    std::vector<float> x(n + 1);
    for (int i = 1; i <= n; ++i) {
      const unsigned r = next() >> 8;
      x[i] = t % 3 == 0   ? static_cast<float>(r % 4)
             : t % 3 == 1 ? static_cast<float>(r % 100000) * 1e-3f
                          : 1.0f + static_cast<float>(r % 9) * 1.2e-7f;
    }
    std::vector<float> sorted(x.begin() + 1, x.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<float> y = x;
    ASSERT_EQ(bmedian(n, y.data()), sorted[(n - 1) / 2]) << "case " << t;
    std::sort(y.begin() + 1, y.end());
    ASSERT_EQ(std::vector<float>(y.begin() + 1, y.end()), sorted) << "values lost, case " << t;
  }
}

// Two clusters of values: the median, the lowest value of its first-round
// bin, lies a rounding below the lower edge of that bin's finer bins and
// counts in their bottom.  The search must still return it, not a value
// from outside the group.
TEST(Bmedian, AMedianRoundedBelowTheFinerBinsIsStillFound) {
  std::vector<float> x = {0.0f,  // slot 0
                          8.99995212e-06f,
                          1.34975302f,
                          -0.000580000051f,
                          -0.000368000066f,
                          0.500045002f,
                          -0.000480000046f,
                          1.00029254f,
                          -0.000838000036f,
                          1.60038197f,
                          4.09999629e-05f,
                          -0.000456000038f,
                          0.000770999934f,
                          0.999969721f,
                          1.00015235f,
                          1.94931507f,
                          1.75038195f,
                          -0.000464000041f,
                          1.00030005f,
                          -0.00053900003f,
                          1.00004196f,
                          1.24944699f,
                          -0.000908000045f,
                          1.49968898f,
                          -0.00090100005f,
                          1.35035801f,
                          1.00027215f,
                          0.999875188f,
                          0.250649005f,
                          -0.000312000047f,
                          0.000888999901f,
                          -0.000668000081f,
                          1.00014341f,
                          1.70018804f,
                          -0.000173000037f,
                          8.09999183e-05f,
                          -0.000976999989f,
                          1.00018275f,
                          0.999896824f,
                          1.84947503f,
                          8.89999792e-05f,
                          -0.000485000026f,
                          0.000330999959f,
                          0.999774396f,
                          0.750573993f,
                          -0.000653000083f,
                          0.149755999f,
                          0.999901295f,
                          0.000109999906f,
                          1.75051606f,
                          1.74973595f,
                          0.000107f,
                          0.999880612f,
                          0.000948999892f,
                          1.00021386f,
                          0.000486999983f,
                          0.200040996f,
                          0.999765098f,
                          0.000887000002f,
                          1.350932f,
                          0.999988019f,
                          0.000783999916f,
                          0.849722028f,
                          0.999996722f,
                          -0.00078500004f,
                          1.00010622f,
                          0.400344998f,
                          0.449636012f,
                          1.649459f,
                          1.74904203f,
                          1.00000298f,
                          0.200121999f,
                          1.19904804f,
                          0.999923229f,
                          0.999764204f,
                          1.50030303f,
                          1.95043004f,
                          -0.000787000055f,
                          -0.000507000077f,
                          0.999788225f,
                          0.999974191f,
                          1.000615f};
  ASSERT_EQ(x.size(), 82u);
  std::vector<float> sorted(x.begin() + 1, x.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(bmedian(81, x.data()), sorted[40]);
  EXPECT_EQ(sorted[40], 0.999764204f);
  std::sort(x.begin() + 1, x.end());
  EXPECT_EQ(std::vector<float>(x.begin() + 1, x.end()), sorted);
}

// ----------------------------------------------------------- mapmedian
struct run_case {
  const char* name;
  const char* answers;
};

class MapmedianNoSimulation : public ::testing::TestWithParam<run_case> {};

// Without simulations everything is deterministic: the learning-phase rate
// (four learning events pass the selection, one of them outside the grid;
// cells near an event integrated over four sub-cells), the background, the
// scaling to the forecast magnitude.
TEST_P(MapmedianNoSimulation, WritesLogMapsAndRatesByteForByte) {
  const run_case& rc = GetParam();
  workdir w(std::string("mm_") + rc.name);
  prepare(w, rc.answers, 0);
  ASSERT_EQ(w.run_program("mapmedian"), 0) << w.read("stderr.txt");
  const std::string dir = std::string("mapmedian/") + rc.name + "0/";
  for (const char* f : {"log.txt", "mapmedian.txt", "sim_rates.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(dir + f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Models, MapmedianNoSimulation,
                         ::testing::Values(run_case{"time", "input_time.txt"},
                                           run_case{"space", "input_space.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With simulations: the log up to the simulations is that of the run
// without them; every cell's maps obey their definitions against the
// per-simulation rates, the background map is deterministic.
TEST(Mapmedian, SimulatedRunsKeepTheMapsConsistent) {
  for (const run_case rc :
       {run_case{"time", "input_time.txt"}, run_case{"space", "input_space.txt"}}) {
    SCOPED_TRACE(rc.name);
    const int nsim = 5;
    workdir w(std::string("mm_sim_") + rc.name);
    prepare(w, rc.answers, nsim);
    ASSERT_EQ(w.run_program("mapmedian"), 0) << w.read("stderr.txt");

    const auto log = lines_of(w.read("log.txt"));
    const auto log0 = lines_of(e2e::expected(std::string("mapmedian/") + rc.name + "0/log.txt"));
    // Identical up to "simulations" (its count aside).
    size_t n0 = 0;
    while (n0 < log0.size() && log0[n0].find(" simulations") != 0) ++n0;
    ASSERT_LT(n0, log0.size());
    ASSERT_GT(log.size(), n0);
    for (size_t i = 0; i < n0; ++i) {
      if (i == 5)  // the number of catalogues
        EXPECT_EQ(log[i], "           5");
      else
        EXPECT_EQ(log[i], log0[i]) << i;
    }
    EXPECT_EQ(log[n0], " simulations           5");
    // Per simulation: its heading, the counts (4 learning events), and the
    // rate line when something was simulated.
    size_t i = n0 + 1;
    for (int s = 1; s <= nsim; ++s) {
      ASSERT_LT(i + 1, log.size());
      EXPECT_EQ(log[i].find(" simulation"), 0u) << log[i];
      std::istringstream counts(log[i + 1]);
      int isim = 0, nlearn = 0, nev = 0;
      counts >> isim >> nlearn >> nev;
      EXPECT_EQ(isim, s);
      EXPECT_EQ(nlearn, 4);
      EXPECT_GE(nev, 4);
      i += 2;
      if (nev > 4) {
        ASSERT_LT(i, log.size());
        EXPECT_EQ(log[i].find(" sumrate 2"), 0u) << log[i];
        ++i;
      }
    }
    ASSERT_EQ(log.size(), i + 5);
    EXPECT_EQ(log[i + 1], log0[log0.size() - 4]);  // fact
    EXPECT_EQ(log.back().find(" expected rate"), 0u);

    const auto maps = rows_of(w.read("mapmedian.txt"));
    const auto maps0 =
        rows_of(e2e::expected(std::string("mapmedian/") + rc.name + "0/mapmedian.txt"));
    const auto rates = rows_of(w.read("sim_rates.txt"));
    ASSERT_EQ(maps.size(), maps0.size());
    ASSERT_EQ(rates.size(), maps0.size());
    for (size_t j = 0; j < maps.size(); ++j) {
      ASSERT_EQ(maps[j].size(), 6u);
      ASSERT_EQ(rates[j].size(), 2u + nsim);
      EXPECT_EQ(maps[j][0], maps0[j][0]);
      EXPECT_EQ(maps[j][1], maps0[j][1]);
      EXPECT_EQ(maps[j][5], maps0[j][5]);  // background
      const double tol = 1e-5 * std::max(1.0, std::fabs(maps[j][3]));
      EXPECT_NEAR(maps[j][4], maps[j][2] - maps[j][5], tol);
      // Map 2: learning-phase rate plus the mean simulated rate.
      double mean = 0;
      for (int s = 0; s < nsim; ++s) {
        EXPECT_GE(rates[j][2 + s], maps0[j][3] * (1 - 1e-6));  // never below the learning rate
        mean += rates[j][2 + s] / nsim;
      }
      EXPECT_NEAR(maps[j][3], mean, tol);
    }
    if (maps.size() == 1) {
      // One cell: its median is the median of the totals, so map 1 is the
      // median of the simulations' rates.
      std::vector<double> r(rates[0].begin() + 2, rates[0].end());
      std::sort(r.begin(), r.end());
      EXPECT_NEAR(maps[0][2], r[nsim / 2], 1e-5 * r[nsim / 2]);
    }
  }
}

// The median of an even count is not formed, so an even number of
// catalogues cannot give the median map: it stops at its answer (line 3).
TEST(Mapmedian, EvenCountsStopAtTheAnswer) {
  for (const int nsim : {2, 4}) {
    workdir w("mm_even");
    prepare(w, "input_time.txt", nsim);
    EXPECT_EQ(w.run_program("mapmedian"), 2) << nsim;
    EXPECT_NE(w.read("stderr.txt")
                  .find("input_RATIO.txt, line 3: number of catalogs " + std::to_string(nsim) +
                        " is even"),
              std::string::npos)
        << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("mapmedian.txt"));
    EXPECT_FALSE(w.exists("sim_rates.txt"));
  }
}

// Without background and without history nothing is ever simulated: every
// simulation is empty and the whole run is deterministic.
TEST(Mapmedian, EmptySimulationsCountAsZero) {
  workdir w("mm_empty");
  prepare(w, "input_time.txt", 3);
  std::string a = w.read("input_RATIO.txt");
  a.replace(a.find("0\ncatalog.txt\n2000 1 1 0 0 0.0\n"), 31, "1\n");  // no learning catalogue
  a.replace(a.find("\n0.5\n0.02\n"), 10, "\n0.0\n0.02\n");             // mu = 0
  w.write("input_RATIO.txt", a);
  ASSERT_EQ(w.run_program("mapmedian"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("log.txt"), e2e::expected("mapmedian/empty/log.txt"));
  EXPECT_EQ(w.read("mapmedian.txt"), e2e::expected("mapmedian/empty/mapmedian.txt"));
  EXPECT_EQ(w.read("sim_rates.txt"), e2e::expected("mapmedian/empty/sim_rates.txt"));
}

TEST(Mapmedian, AnswersBeyondItsTablesStopWithAMessage) {
  struct bad {
    int nsim;
    const char* answers;
    const char* says;
  };
  for (const bad& b : {bad{101, "input_time.txt", "101"}, bad{-1, "input_time.txt", "-1"}}) {
    workdir w("mm_bad");
    prepare(w, b.answers, b.nsim);
    EXPECT_EQ(w.run_program("mapmedian"), 2) << b.nsim;
    EXPECT_NE(w.read("stderr.txt").find(b.says), std::string::npos) << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("mapmedian.txt"));
  }
  {  // magnitudes mag0 3 .. magmax 14: more bins than the kernel table has
    workdir w("mm_bins");
    prepare(w, "input_space.txt", 1);
    std::string a = w.read("input_RATIO.txt");
    a.replace(a.find("\n5.0\n4.0\n"), 9, "\n14.0\n4.0\n");
    w.write("input_RATIO.txt", a);
    EXPECT_EQ(w.run_program("mapmedian"), 2);
    EXPECT_NE(w.read("stderr.txt").find("bins"), std::string::npos) << w.read("stderr.txt");
    EXPECT_NE(w.read("stderr.txt").find("mag0 and magmax"), std::string::npos)
        << w.read("stderr.txt");
  }
  // Sub-cells that do not tile every cell with the (step/size)^2 sub-cells
  // the rates read per cell: wider than twice the cell (none), or a size
  // at a half whose layout gives fewer.
  for (const char* size : {"0.25", "0.04"}) {
    workdir w("mm_sub");
    prepare(w, "input_space.txt", 1);
    std::string a = w.read("input_RATIO.txt");
    a.replace(a.find("\n0.05\n"), 6, std::string("\n") + size + "\n");
    w.write("input_RATIO.txt", a);
    EXPECT_EQ(w.run_program("mapmedian"), 2) << size;
    EXPECT_NE(w.read("stderr.txt").find("sub-cells"), std::string::npos) << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("mapmedian.txt"));
  }
}
}  // namespace
