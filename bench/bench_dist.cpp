// Distance of every event pair of a real catalogue: dist on the raw
// coordinates against dist_pre on points prepared once per event, and
// dist_row on every path the processor has; the Miyagi aftershocks (all
// near pairs) and the JMA catalogue of Japan (near and far pairs).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry.h"

namespace {

// Raw coordinates as read from a catalogue line; the benchmarks either pass them straight to dist
// or turn them into dist_point values first.
struct point {
  float lat, lon;
};

// The positions of the first 2000 events of a catalogue file.
std::vector<point> first_events(const char* file) {
  std::vector<point> v;
  std::ifstream in(file);
  std::string line;
  // The size is tested before the read, so reading stops at 2000 events; a file that cannot be
  // opened yields an empty vector.
  while (v.size() < 2000 && std::getline(in, line)) {
    std::istringstream s(line);
    int y, m, d, h, mi;
    float sec, lat, lon;
    // A line that does not parse as eight numbers is skipped and does not count towards the 2000;
    // text after the longitude is ignored.
    if (s >> y >> m >> d >> h >> mi >> sec >> lat >> lon) v.push_back({lat, lon});
  }
  return v;
}

// The static is filled on the first call and shared by later ones. The callers fetch it before
// their timing loops, so file reading is not measured.
const std::vector<point>& events() {
  static const std::vector<point> p = first_events(DATA_DIR "/miyagi2003_aftershocks.txt");
  return p;
}

void BM_dist_pairs(benchmark::State& state) {
  const auto& p = events();
  for (auto _ : state) {
    float sum = 0.0f;
    // With j below i each unordered pair is visited once: 2000 events give 1999000 distances.
    for (size_t i = 1; i < p.size(); ++i)
      for (size_t j = 0; j < i; ++j) sum += dist(p[i].lat, p[i].lon, p[j].lat, p[j].lon);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * p.size() * (p.size() - 1) / 2);
}

void BM_dist_pre_pairs(benchmark::State& state) {
  const auto& p = events();
  for (auto _ : state) {
    // Preparation is rebuilt inside the timed loop on purpose to count its cost, one call per
    // event against about n/2 pairs per event.
    std::vector<dist_point> pre;
    pre.reserve(p.size());
    for (const auto& q : p) pre.push_back(dist_prepare(q.lat, q.lon));
    float sum = 0.0f;
    for (size_t i = 1; i < p.size(); ++i)
      for (size_t j = 0; j < i; ++j) sum += dist_pre(pre[i], pre[j]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * p.size() * (p.size() - 1) / 2);
}

const std::vector<dist_point>& japan() {
  static const std::vector<dist_point> p = [] {
    std::vector<dist_point> v;
    for (const point& q : first_events(DATA_DIR "/jma_japan_m45.txt"))
      v.push_back(dist_prepare(q.lat, q.lon));
    return v;
  }();
  return p;
}

void bm_rows(benchmark::State& state, dist_path path, bool far) {
  // The path choice outlasts this call, and a refused path ends the benchmark before any timing.
  if (!dist_row_use(path)) {
    state.SkipWithError("this processor does not have the path");
    return;
  }
  std::vector<dist_point> miyagi;
  for (const auto& q : events()) miyagi.push_back(dist_prepare(q.lat, q.lon));
  const std::vector<dist_point>& pre = far ? japan() : miyagi;
  std::vector<float> row(pre.size());
  for (auto _ : state) {
    // Row i asks for the distances to the i points before it, so one buffer of catalogue length
    // serves every row.
    for (size_t i = 1; i < pre.size(); ++i)
      dist_row(pre[i], pre.data(), static_cast<int>(i), row.data());
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(state.iterations() * pre.size() * (pre.size() - 1) / 2);
  // Hands the choice back, so that benchmarks run later are not left on the forced path.
  dist_row_use(dist_path::automatic);
}

}  // namespace

BENCHMARK_CAPTURE(bm_rows, miyagi_plain, dist_path::plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_rows, miyagi_avx2, dist_path::avx2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_rows, miyagi_avx512, dist_path::avx512, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_rows, japan_plain, dist_path::plain, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_rows, japan_avx2, dist_path::avx2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_rows, japan_avx512, dist_path::avx512, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dist_pairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dist_pre_pairs)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
