// Distances and displacements on the Earth.
//
// dist works on an ellipsoidal local radius in double precision and rounds
// the distance to single precision; trainv moves a point on a sphere of
// 6367 km, in single precision.
#include <cmath>

#include "library.h"

namespace {

// Degrees to radians: the single-precision pi times 1/180, in double.
const double deg2rad = static_cast<double>(3.1415927f) * (1.0 / 180.0);
// Equatorial radius (km) and flattening, single-precision constants.
const double earth_a = static_cast<double>(6378.14f);
const double earth_f = static_cast<double>(static_cast<float>(1.0 / 298.25));

}  // namespace

dist_point dist_prepare(float lat, float lon) {
  dist_point p;
  p.lat = lat;
  p.lon = lon;
  const double phi = lat * deg2rad;
  const double lam = lon * deg2rad;
  const double sphi = std::sin(phi);
  const double cphi = std::cos(phi);
  p.r = earth_a * (1.0 - earth_f * (sphi * sphi));
  p.x = p.r * cphi * std::cos(lam);
  p.y = p.r * cphi * std::sin(lam);
  p.z = p.r * sphi;
  p.n2 = p.x * p.x + p.y * p.y + p.z * p.z;
  return p;
}

float dist_pre(const dist_point& a, const dist_point& b) {
  if (a.lat == b.lat && a.lon == b.lon) return 0.0f;
  double c = (a.x * b.x + a.y * b.y + a.z * b.z) / std::sqrt(a.n2 * b.n2);
  // Rounding can push the cosine of two very close points to 1 or above,
  // and that of two nearly antipodal points below -1.
  if (c >= 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return static_cast<float>(std::sqrt(a.r * b.r) * std::acos(c));
}

float dist(float lat1, float lon1, float lat2, float lon2) {
  return dist_pre(dist_prepare(lat1, lon1), dist_prepare(lat2, lon2));
}

void trainv(float lon0, float lat0, float& lon, float& lat, float dx, float dy) {
  const float r = 6367.0f;
  const float deg_per_rad = 57.29578f;  // degrees per radian
  const float lat1 = (dy * deg_per_rad) / r + lat0;
  const float phi1 = lat1 / deg_per_rad;
  lat = lat1 - tanf(lat0 / deg_per_rad) * (dx * (dx * deg_per_rad)) / (r * r + r * r);
  const float tphi1 = tanf(phi1);
  const float cphi1 = cosf(phi1);
  lon = lon0 + (dx * deg_per_rad) / (cphi1 * r) -
        ((dx * (dx * deg_per_rad * dx)) / (3.0f * r * r * r)) * (tphi1 * tphi1) / cphi1;
}
