// Distances and displacements on the Earth.  Shared records: none.
#pragma once

// Distance in km between two points (degrees, latitude first).
float dist(float lat1, float lon1, float lat2, float lon2);
// The point (lon0, lat0) moved by dx km east and dy km north.
void trainv(float lon0, float lat0, float& lon, float& lat, float dx, float dy);

// Per-point part of dist, computed once per event so that a table of
// distances costs one arccosine per pair.  dist_pre(a, b) equals
// dist(lat_a, lon_a, lat_b, lon_b) bit for bit.
struct dist_point {
  float lat, lon;
  double r;        // local radius
  double x, y, z;  // position vector
  double n2;       // x*x + y*y + z*z
};
dist_point dist_prepare(float lat, float lon);
float dist_pre(const dist_point& a, const dist_point& b);
// out[m] = dist_pre(a, b[m]) for m = 0 .. n-1, eight at a time where the
// processor has AVX-512.
void dist_row(const dist_point& a, const dist_point* b, int n, float* out);
