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
// out[m] = dist_pre(a, b[m]) for m = 0 .. n-1, bit for bit: eight at a time
// where the processor has AVX-512, four at a time where it has AVX2.
void dist_row(const dist_point& a, const dist_point* b, int n, float* out);

// Which evaluation dist_row uses.  automatic: the widest the processor
// has; avx512 (eight lanes), avx2 (four lanes) or plain (dist_pre for
// every pair).  For tests and benchmarks; a program started with
// ETAS_DIST_PATH=avx512, =avx2 or =plain in its environment takes that
// path from the start, and stops with status 2 where the processor does
// not have it.
enum class dist_path { automatic, avx512, avx2, plain };
// Takes the path and returns true where the processor has it; returns
// false and keeps the path in use otherwise.
bool dist_row_use(dist_path path);
// True where the processor can take the path.
bool dist_path_available(dist_path path);
