// Distances on the flattened Earth and displacements on the sphere.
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

using testtext::bits;

struct point {
  float lat, lon;
};

std::vector<point> random_points(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> lat(-89.0f, 89.0f), lon(0.0f, 360.0f);
  std::vector<point> p(n);
  for (auto& q : p) q = {lat(gen), lon(gen)};
  // Close neighbours and shared coordinates as well.
  for (int i = 0; i + 1 < n; i += 7) p[i + 1] = {p[i].lat, std::nextafter(p[i].lon, 400.0f)};
  for (int i = 0; i + 2 < n; i += 11) p[i + 2] = {p[i].lat, p[i + 1].lon};
  return p;
}

// Coordinates of a real catalogue (the first n events), longitudes as held.
std::vector<point> catalogue_points(const std::string& file, int n) {
  std::ifstream in(file);
  std::vector<point> p;
  std::string line;
  while (static_cast<int>(p.size()) < n && std::getline(in, line)) {
    std::istringstream s(line);
    int y, m, d, h, mi;
    float sec, lat, lon;
    if (s >> y >> m >> d >> h >> mi >> sec >> lat >> lon) p.push_back({lat, lon});
  }
  return p;
}

void expect_pre_matches_dist(const std::vector<point>& p) {
  std::vector<dist_point> pre;
  for (const auto& q : p) pre.push_back(dist_prepare(q.lat, q.lon));
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < p.size(); j += 1 + i % 5) {
      const float d = dist(p[i].lat, p[i].lon, p[j].lat, p[j].lon);
      ASSERT_EQ(bits(d), bits(dist_pre(pre[i], pre[j]))) << i << " " << j;
      ASSERT_EQ(bits(d), bits(dist(p[j].lat, p[j].lon, p[i].lat, p[i].lon))) << i << " " << j;
      ASSERT_TRUE(std::isfinite(d) && d >= 0.0f) << i << " " << j;
    }
}

TEST(Dist, PreparedPointsGiveTheSameBitsAndSymmetry) {
  expect_pre_matches_dist(random_points(600, 12345));
  const auto horus = catalogue_points(DATA_DIR "/horus_central_italy_2015_m20.txt", 800);
  const auto miyagi = catalogue_points(DATA_DIR "/miyagi2003_aftershocks.txt", 800);
  ASSERT_EQ(horus.size(), 800u);
  ASSERT_EQ(miyagi.size(), 800u);
  expect_pre_matches_dist(horus);
  expect_pre_matches_dist(miyagi);
}

TEST(Dist, SamePointIsZero) {
  for (const auto& q : random_points(200, 7)) {
    EXPECT_EQ(bits(dist(q.lat, q.lon, q.lat, q.lon)), bits(0.0f));
  }
  EXPECT_EQ(bits(dist(0.0f, 0.0f, -0.0f, -0.0f)), bits(0.0f));
}

// Neighbouring single-precision coordinates: the cosine rounds to about 1;
// never a NaN from the arccosine.
TEST(Dist, VeryClosePointsAreFinite) {
  for (float lat : {0.0f, 38.4f, 42.7f, 89.9f})
    for (float lon : {0.0f, 13.1f, 141.2f, 359.9f}) {
      const float lon2 = std::nextafter(lon, 400.0f), lat2 = std::nextafter(lat, 100.0f);
      for (float d :
           {dist(lat, lon, lat, lon2), dist(lat, lon, lat2, lon), dist(lat, lon, lat2, lon2)}) {
        EXPECT_TRUE(std::isfinite(d)) << lat << " " << lon;
        EXPECT_GE(d, 0.0f);
        EXPECT_LT(d, 0.01f);
      }
    }
}

TEST(Dist, OneDegreeOnTheEquator) {
  // Equatorial radius (single-precision constant) times one degree in
  // radians (the single-precision pi times 1/180, in double).
  const double a = 6378.14013671875;
  const double one_degree = 3.1415927410125732 * (1.0 / 180.0);
  const float want = static_cast<float>(a * one_degree);
  EXPECT_EQ(dist(0.0f, 0.0f, 0.0f, 1.0f), want);
  // Across 0/360: 360 degrees is 2*pi only to single precision, about a
  // metre off here.
  EXPECT_NEAR(dist(0.0f, 359.5f, 0.0f, 0.5f), want, 2e-3);
  EXPECT_NEAR(want, 111.3, 0.1);
}

// Along a meridian the angle is the difference of latitudes and the radius
// the geometric mean of the two local radii.
TEST(Dist, MeridianUsesBothRadii) {
  const double f = 0.0033528918866068125, a = 6378.14013671875;
  const double rad = 3.1415927410125732 * (1.0 / 180.0);
  auto radius = [&](double lat) {
    const double s = std::sin(lat * rad);
    return a * (1.0 - f * s * s);
  };
  const double angle = 20.0 * rad;
  const double r1 = radius(10.0), r2 = radius(30.0);
  const float d = dist(10.0f, 20.0f, 30.0f, 20.0f);
  EXPECT_NEAR(d, std::sqrt(r1 * r2) * angle, 1e-3);
  EXPECT_GT(std::fabs(d - r1 * angle), 0.1);
  EXPECT_GT(std::fabs(d - r2 * angle), 0.1);
}

TEST(Dist, NearlyAntipodalIsFinite) {
  const float d = dist(0.0f, 0.0f, 0.0f, 180.0f);
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_NEAR(d, 6378.14 * 3.14159265, 1.0);
}

TEST(Trainv, NoMoveAndNorthwardMove) {
  const float rho = 57.29578f, r = 6367.0f;
  for (float lat0 : {-40.0f, 0.0f, 42.5f})
    for (float lon0 : {-3.0f, 13.25f, 359.0f}) {
      float lon = 0.0f, lat = 0.0f;
      trainv(lon0, lat0, lon, lat, 0.0f, 0.0f);
      EXPECT_EQ(lon, lon0);
      EXPECT_EQ(lat, lat0);
      trainv(lon0, lat0, lon, lat, 0.0f, 25.0f);
      EXPECT_EQ(lon, lon0);
      EXPECT_EQ(lat, (25.0f * rho) / r + lat0);
      // 25 km along a meridian of a sphere of 6367 km: 0.22497 degrees.
      EXPECT_NEAR(lat - lat0, 25.0 / 6367.0 * 180.0 / 3.14159265358979, 2e-5);
    }
}

TEST(Trainv, EastwardMoveBendsTowardsTheEquator) {
  float lon = 0.0f, lat = 0.0f;
  trainv(13.0f, 42.0f, lon, lat, 50.0f, 0.0f);
  EXPECT_LT(lat, 42.0f);
  EXPECT_GT(lon, 13.0f);
  trainv(13.0f, -42.0f, lon, lat, 50.0f, 0.0f);
  EXPECT_GT(lat, -42.0f);
  trainv(13.0f, 42.0f, lon, lat, -50.0f, 0.0f);
  EXPECT_LT(lon, 13.0f);
  EXPECT_LT(lat, 42.0f);
}

// A diagonal move against the formula in double precision: the curvature
// term uses the starting latitude, the longitude terms the latitude after
// the northward move.
TEST(Trainv, DiagonalMove) {
  const double rho = 57.29578, r = 6367.0;
  const double lon0 = 13.0, lat0 = 42.0, dx = 100.0, dy = 100.0;
  const double lat1 = dy * rho / r + lat0, phi1 = lat1 / rho;
  const double want_lat = lat1 - std::tan(lat0 / rho) * dx * dx * rho / (2 * r * r);
  const double want_lon =
      lon0 + dx * rho / (std::cos(phi1) * r) -
      dx * dx * dx * rho / (3 * r * r * r) * std::tan(phi1) * std::tan(phi1) / std::cos(phi1);
  float lon = 0.0f, lat = 0.0f;
  trainv(13.0f, 42.0f, lon, lat, 100.0f, 100.0f);
  EXPECT_NEAR(lat, want_lat, 2e-5);
  EXPECT_NEAR(lon, want_lon, 2e-5);
}

}  // namespace
