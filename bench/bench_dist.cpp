// Distance of every event pair of a real catalogue: dist on the raw
// coordinates against dist_pre on points prepared once per event.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry.h"
#include "grid.h"

namespace {

struct point {
  float lat, lon;
};

const std::vector<point>& events() {
  static const std::vector<point> p = [] {
    std::vector<point> v;
    std::ifstream in(DATA_DIR "/miyagi2003_aftershocks.txt");
    std::string line;
    while (v.size() < 2000 && std::getline(in, line)) {
      std::istringstream s(line);
      int y, m, d, h, mi;
      float sec, lat, lon;
      if (s >> y >> m >> d >> h >> mi >> sec >> lat >> lon) v.push_back({lat, lon});
    }
    return v;
  }();
  return p;
}

void BM_dist_pairs(benchmark::State& state) {
  const auto& p = events();
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t i = 1; i < p.size(); ++i)
      for (size_t j = 0; j < i; ++j) sum += dist(p[i].lat, p[i].lon, p[j].lat, p[j].lon);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * p.size() * (p.size() - 1) / 2);
}

void BM_dist_pre_pairs(benchmark::State& state) {
  const auto& p = events();
  for (auto _ : state) {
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

}  // namespace

BENCHMARK(BM_dist_pairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dist_pre_pairs)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
