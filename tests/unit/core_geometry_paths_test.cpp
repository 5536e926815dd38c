// Every path of the distance rows (dist_pre for every pair, four lanes with
// AVX2, eight with AVX-512) gives dist_pre bit for bit: random pairs over
// the globe, near-zero distances and shared coordinates, antipodes, cosines
// about the 0.99 where the near-point series starts, distances next to a
// rounding boundary of the float (where the rounding test must hand the
// pair to the library's acos), and every row length.  A path the processor
// does not have is reported as skipped, with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry.h"
#include "test_text.h"

namespace {

using testtext::bits;

struct path_case {
  dist_path path;
  const char* name;
  const char* needs;
};
const path_case paths[] = {{dist_path::plain, "plain", ""},
                           {dist_path::avx2, "avx2", "AVX2"},
                           {dist_path::avx512, "avx512", "AVX-512"},
                           {dist_path::automatic, "automatic", ""}};
void PrintTo(const path_case& p, std::ostream* os) { *os << p.name; }

class DistRowPath : public testing::TestWithParam<path_case> {
 protected:
  void SetUp() override {
    if (!dist_row_use(GetParam().path))
      GTEST_SKIP() << "processor: the " << GetParam().name
                   << " path cannot run here, this processor has no " << GetParam().needs;
  }
  void TearDown() override { dist_row_use(dist_path::automatic); }

  // Row a against b at every starting lane (0 .. 8) and length, each
  // element against dist_pre; nothing beyond the row is written.
  static long wrong_in_rows(const dist_point& a, const std::vector<dist_point>& b) {
    long wrong = 0;
    std::vector<float> out(b.size() + 1);
    for (size_t first = 0; first < 9 && first < b.size(); ++first) {
      const int n = static_cast<int>(b.size() - first);
      out[n] = -7.0f;
      dist_row(a, b.data() + first, n, out.data());
      for (int m = 0; m < n; ++m)
        if (bits(out[m]) != bits(dist_pre(a, b[first + m])) && ++wrong <= 3)
          ADD_FAILURE() << "lane " << m << " of " << n << ": (" << a.lat << ", " << a.lon
                        << ") to (" << b[first + m].lat << ", " << b[first + m].lon
                        << "): " << out[m] << " against " << dist_pre(a, b[first + m]);
      if (out[n] != -7.0f) ++wrong;
    }
    return wrong;
  }
};

TEST_P(DistRowPath, RandomPairsOverTheGlobe) {
  std::mt19937 g(15);
  std::uniform_real_distribution<float> lat(-90.0f, 90.0f), lon(-180.0f, 360.0f);
  std::vector<dist_point> b(300);
  for (auto& p : b) p = dist_prepare(lat(g), lon(g));
  long wrong = 0;
  for (int k = 0; k < 40; ++k) wrong += wrong_in_rows(dist_prepare(lat(g), lon(g)), b);
  EXPECT_EQ(wrong, 0);
}

// Neighbouring floats, the same coordinates (also as +0 and -0, and as
// the same place written with another longitude), points a few metres
// apart: cosines that round to 1 or just below it.
TEST_P(DistRowPath, NearZeroDistancesAndSharedCoordinates) {
  long wrong = 0;
  for (float lat : {0.0f, -0.0f, 1e-30f, 38.4f, -42.7f, 89.9f, 90.0f})
    for (float lon : {0.0f, -0.0f, 13.1f, 141.2f, 180.0f, -180.0f, 359.9f}) {
      std::vector<dist_point> b;
      for (float dlat : {0.0f, 1.0f, -1.0f, 3.0f})
        for (float dlon : {0.0f, 1.0f, -1.0f, 5.0f}) {
          float la = lat, lo = lon;
          for (int s = 0; s < std::fabs(dlat); ++s) la = std::nextafter(la, dlat * 100.0f);
          for (int s = 0; s < std::fabs(dlon); ++s) lo = std::nextafter(lo, dlon * 400.0f);
          b.push_back(dist_prepare(la, lo));
          b.push_back(dist_prepare(lat + dlat * 1e-5f, lon + dlon * 1e-5f));
        }
      b.push_back(dist_prepare(-lat, -lon));
      b.push_back(dist_prepare(lat, lon + 360.0f));
      wrong += wrong_in_rows(dist_prepare(lat, lon), b);
    }
  EXPECT_EQ(wrong, 0);
}

// Antipodes and their neighbours: cosines at or below -1.
TEST_P(DistRowPath, Antipodes) {
  long wrong = 0;
  for (float lat : {0.0f, 10.0f, -33.3f, 45.0f, 89.0f, 90.0f})
    for (float lon : {0.0f, 20.5f, 141.0f, -179.0f}) {
      std::vector<dist_point> b;
      for (float d : {0.0f, 1e-6f, -1e-6f, 1e-3f, 0.1f}) {
        b.push_back(dist_prepare(-lat + d, lon + 180.0f));
        b.push_back(dist_prepare(-lat, lon + 180.0f + d));
        b.push_back(dist_prepare(-lat, lon - 180.0f - d));
        b.push_back(dist_prepare(std::nextafter(-lat, 100.0f), lon + 180.0f));
      }
      wrong += wrong_in_rows(dist_prepare(lat, lon), b);
    }
  EXPECT_EQ(wrong, 0);
}

// Cosines on both sides of 0.99: points about 8.1 degrees apart along
// the equator, a meridian and a diagonal, in steps of about a metre.
TEST_P(DistRowPath, AboutTheStartOfTheNearPointSeries) {
  const double edge = std::acos(0.99) * 180.0 / 3.14159265358979;  // degrees
  long wrong = 0;
  for (float lat0 : {0.0f, 35.0f, -60.0f}) {
    std::vector<dist_point> b;
    for (int k = -200; k <= 200; ++k) {
      const float d = static_cast<float>(edge + k * 1e-5);
      b.push_back(dist_prepare(lat0, 10.0f + d));
      b.push_back(dist_prepare(lat0 + d, 10.0f));
      b.push_back(dist_prepare(lat0 + d * 0.7071f, 10.0f + d * 0.7071f));
    }
    wrong += wrong_in_rows(dist_prepare(lat0, 10.0f), b);
  }
  EXPECT_EQ(wrong, 0);
}

// Pairs whose distance (with the library's acos) lies within 2^-39 of a
// point where the float rounding changes: there the rounding test must
// not vouch for the series (or any other approximation), and the library's
// acos decides.  Found among random pairs near and far, then run in rows
// at every lane.
TEST_P(DistRowPath, NextToARoundingBoundary) {
  std::mt19937 g(1539);
  std::uniform_real_distribution<float> lat(-80.0f, 80.0f), lon(0.0f, 360.0f), step(-1.0f, 1.0f);
  long wrong = 0, found_near = 0, found_far = 0;
  for (int k = 0; k < 200 && (found_near < 16 || found_far < 16); ++k) {
    const float a_lat = lat(g), a_lon = lon(g);
    const dist_point a = dist_prepare(a_lat, a_lon);
    std::vector<dist_point> edge;
    for (int m = 0; m < 20000; ++m) {
      const float scale = m % 2 == 0 ? 0.5f : 60.0f;
      const dist_point b = dist_prepare(a_lat + step(g) * scale, a_lon + step(g) * scale);
      const double c = (a.x * b.x + a.y * b.y + a.z * b.z) / std::sqrt(a.n2 * b.n2);
      if (!(c > -1.0 && c < 1.0)) continue;
      const double d = std::sqrt(a.r * b.r) * std::acos(c);
      if (static_cast<float>(d * (1.0 - 0x1p-39)) != static_cast<float>(d * (1.0 + 0x1p-39))) {
        edge.push_back(b);
        ++(c > 0.99 ? found_near : found_far);
      }
    }
    // Each edge pair between ordinary neighbours.
    std::vector<dist_point> row;
    for (const dist_point& e : edge)
      for (int l = 0; l < 3; ++l)
        row.push_back(l == 1 ? e : dist_prepare(a_lat + 0.01f * l, a_lon - 0.02f * l));
    if (!row.empty()) wrong += wrong_in_rows(a, row);
  }
  EXPECT_GE(found_near, 16);
  EXPECT_GE(found_far, 16);
  EXPECT_EQ(wrong, 0);
}

// Rows of every length from 0 to 40 (the tails of four and eight lanes).
TEST_P(DistRowPath, EveryRowLength) {
  std::vector<dist_point> b(40);
  for (int m = 0; m < 40; ++m)
    b[m] =
        dist_prepare(42.0f + 0.013f * static_cast<float>(m), 13.0f - 0.7f * static_cast<float>(m));
  const dist_point a = dist_prepare(42.3f, 13.2f);
  std::vector<float> out(41);
  for (int n = 0; n <= 40; ++n) {
    std::fill(out.begin(), out.end(), -7.0f);
    dist_row(a, b.data(), n, out.data());
    for (int m = 0; m < n; ++m) ASSERT_EQ(bits(out[m]), bits(dist_pre(a, b[m]))) << n << " " << m;
    for (int m = n; m <= 40; ++m) ASSERT_EQ(out[m], -7.0f) << n << " " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, DistRowPath, testing::ValuesIn(paths),
                         [](const auto& info) { return std::string(info.param.name); });

// A path the processor lacks is refused and the path in use is kept.
TEST(DistRowPaths, PathsFollowTheProcessor) {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2"), avx512 = __builtin_cpu_supports("avx512f");
  EXPECT_TRUE(dist_path_available(dist_path::plain));
  EXPECT_TRUE(dist_path_available(dist_path::automatic));
  EXPECT_EQ(dist_path_available(dist_path::avx2), avx2);
  EXPECT_EQ(dist_path_available(dist_path::avx512), avx512);
  EXPECT_EQ(dist_row_use(dist_path::avx512), avx512);
  EXPECT_TRUE(dist_row_use(dist_path::automatic));
}

}  // namespace
