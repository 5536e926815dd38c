// Distances of near points (a cosine above 0.99) come from a series for
// acos under a rounding test, one pair at a time or a row at a time; they
// must be the very floats of the library's acos: every pair of the Miyagi
// 2003 catalogue and a million random pairs from 1 m to 150 km apart.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry.h"
#include "grid.h"
#include "test_text.h"

namespace {

// The distance with the library's acos for every cosine.
float with_library_acos(const dist_point& a, const dist_point& b) {
  if (a.lat == b.lat && a.lon == b.lon) return 0.0f;
  double c = (a.x * b.x + a.y * b.y + a.z * b.z) / std::sqrt(a.n2 * b.n2);
  if (c >= 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return static_cast<float>(std::sqrt(a.r * b.r) * std::acos(c));
}

using testtext::bits;

TEST(DistNear, EveryMiyagiPairHasTheLibraryAcosDistance) {
  std::ifstream in(TEST_DATA_DIR "/../../data/miyagi2003_aftershocks.txt");
  ASSERT_TRUE(in) << "cannot read the Miyagi catalogue";
  std::vector<dist_point> p;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    double v[10];
    for (double& x : v) s >> x;
    p.push_back(dist_prepare(static_cast<float>(v[6]), static_cast<float>(v[7])));
  }
  ASSERT_GT(p.size(), 2000u);
  long wrong = 0, wrong_row = 0;
  std::vector<float> row(p.size());
  for (size_t i = 1; i < p.size(); ++i) {
    dist_row(p[i], p.data(), static_cast<int>(i), row.data());
    for (size_t j = 0; j < i; ++j) {
      const float want = with_library_acos(p[i], p[j]);
      if (bits(dist_pre(p[i], p[j])) != bits(want)) ++wrong;
      if (bits(row[j]) != bits(want)) ++wrong_row;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wrong_row, 0);
}

TEST(DistNear, RandomNearPairsHaveTheLibraryAcosDistance) {
  std::mt19937 g(20031);
  std::uniform_real_distribution<float> lat(-85.0f, 85.0f), lon(0.0f, 360.0f), step(-1.0f, 1.0f);
  long wrong = 0;
  std::vector<dist_point> b(40);
  std::vector<float> row(40);
  for (int k = 0; k < 25000; ++k) {
    const float a = lat(g), o = lon(g);
    const dist_point A = dist_prepare(a, o);
    for (int m = 0; m < 40; ++m) {
      const float scale = m % 3 == 0 ? 1.0f : (m % 3 == 1 ? 0.01f : 1e-5f);
      // Every fifth point sits on A itself.
      b[m] = m % 5 == 4 ? A : dist_prepare(a + step(g) * scale, o + step(g) * scale);
    }
    dist_row(A, b.data(), 40, row.data());
    for (int m = 0; m < 40; ++m) {
      const float want = with_library_acos(A, b[m]);
      if (bits(dist_pre(A, b[m])) != bits(want) || bits(row[m]) != bits(want)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
