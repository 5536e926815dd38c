// Test helpers of the annealing search: a small hand-made sequence loaded
// straight into the working catalogue and its tables, a 3 x 3 grid around
// it, captured progress lines and parameter records.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fio.h"
#include "shared.h"
#include "simann.h"
#include "test_files.h"
#include "test_text.h"
#include "vfsa_internal.h"

namespace simann_test {

using testtext::lines_of;

struct tiny_cat {
  int nlearn = 0, ntarget = 0, ncells = 0;
  float tlength = 0;
};

inline float flat_dist(float lat1, float lon1, float lat2, float lon2) {
  const float cl = cosf(0.5f * (lat1 + lat2) * 0.017453293f);
  const float dx = (lon1 - lon2) * cl * 111.19f;
  const float dy = (lat1 - lat2) * 111.19f;
  return sqrtf(dx * dx + dy * dy);
}

// 45 events in days 0..100, magnitudes from 2.0: a background of 25 events,
// a magnitude 4.6 mainshock at day 30 with 14 aftershocks, a magnitude 3.8
// shock at day 70 with 4 aftershocks.  Events up to day tstart are learning
// events (tstart = 10 gives 4 or 5 of them, tstart = 0 none).  With
// first_outside, the first event lies outside the grid.  The grid is 3 x 3
// cells of 0.1 degrees over 42.0-42.3 N, 13.0-13.3 E, with values 1..9.
inline tiny_cat make_cat(float tstart, bool first_outside = false) {
  struct ev {
    float t, m, lat, lon;
  };
  std::vector<ev> e;
  unsigned s = 12345u;
  auto rnd = [&s]() {
    s = s * 1103515245u + 12345u;
    return static_cast<float>((s >> 8) & 0xffffff) / 16777216.0f;
  };
  for (int i = 0; i < 25; ++i)
    e.push_back(
        {0.5f + 99.0f * rnd(), 2.0f + 1.2f * rnd(), 42.0f + 0.3f * rnd(), 13.0f + 0.3f * rnd()});
  e.push_back({30.0f, 4.6f, 42.15f, 13.15f});
  for (int j = 1; j <= 14; ++j)
    e.push_back({30.0f + 0.02f * powf(1.7f, static_cast<float>(j)), 2.0f + 1.0f * rnd(),
                 42.15f + 0.04f * (rnd() - 0.5f), 13.15f + 0.04f * (rnd() - 0.5f)});
  e.push_back({70.0f, 3.8f, 42.05f, 13.25f});
  for (int j = 1; j <= 4; ++j)
    e.push_back({70.0f + 0.1f * powf(2.5f, static_cast<float>(j)), 2.0f + 0.8f * rnd(),
                 42.05f + 0.02f * (rnd() - 0.5f), 13.25f + 0.02f * (rnd() - 0.5f)});
  std::sort(e.begin(), e.end(), [](const ev& a, const ev& b) { return a.t < b.t; });
  if (first_outside) {
    e[0].lat = 41.5f;
    e[0].lon = 12.5f;
  }

  tiny_cat c;
  const int n = static_cast<int>(e.size());
  const float tend = 100.0f, mag0 = 2.0f;
  std::fill(std::begin(backev), std::end(backev), 0.0f);
  std::fill(std::begin(rho), std::end(rho), 0.0f);
  std::fill(std::begin(igr), std::end(igr), 0);
  for (int i = 1; i <= n; ++i) {
    cat.t[i] = e[i - 1].t;
    cat.xmag[i] = e[i - 1].m;
    cat.ylat[i] = e[i - 1].lat;
    cat.xlon[i] = e[i - 1].lon;
    if (cat.t[i] <= tstart) c.nlearn = i;
  }
  c.ntarget = n - c.nlearn;
  c.tlength = tend - tstart;
  for (int i = 1; i <= n; ++i) {
    dtend[i] = tend - cat.t[i];
    dtstart[i] = i <= c.nlearn ? tstart - cat.t[i] : 0.0f;
    dmag[i] = cat.xmag[i] - mag0;
  }
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) {
      const long l = pair_index(i, j);
      tpair[l] = cat.t[i] - cat.t[j];
      const float r = flat_dist(cat.ylat[i], cat.xlon[i], cat.ylat[j], cat.xlon[j]);
      rpair[l] = r;
      r2pair[l] = r * r;
    }

  // Grid: cell (a, b), a = latitude row, b = longitude column, number 3a+b+1.
  c.ncells = 9;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const int k = 3 * a + b + 1;
      grid.ycell[k] = 42.05f + 0.1f * static_cast<float>(a);
      grid.xcell[k] = 13.05f + 0.1f * static_cast<float>(b);
      grid.valcell[k] = static_cast<float>(k);
      grid.areacell[k] = (0.1f * 111.19f) * (0.1f * 111.19f * cosf(grid.ycell[k] * 0.017453293f));
    }
  for (int i = 1; i <= n; ++i) {
    const float fa = (cat.ylat[i] - 42.0f) / 0.1f, fb = (cat.xlon[i] - 13.0f) / 0.1f;
    if (fa >= 0 && fa < 3 && fb >= 0 && fb < 3)
      igr[i] = 3 * static_cast<int>(fa) + static_cast<int>(fb) + 1;
  }
  for (int k = 1; k <= c.ncells; ++k)
    for (int i = 1; i <= n; ++i)
      dcell[static_cast<long>(k - 1) * n + i] =
          flat_dist(grid.ycell[k], grid.xcell[k], cat.ylat[i], cat.xlon[i]);
  for (int i = c.nlearn + 1; i <= n; ++i) bandwidth.dp[i] = 3.0f;
  return c;
}

// Bounds in parameter order mu, k, p, c, alpha, d, q, gamma.
inline void set_bounds(std::initializer_list<std::pair<float, float>> b) {
  int i = 0;
  for (const auto& [lo, hi] : b) {
    ++i;
    bounds.parmin[i] = lo;
    bounds.parmax[i] = hi;
  }
}
inline void default_bounds() {
  set_bounds({{0.05f, 0.6f},
              {0.005f, 0.08f},
              {1.05f, 1.4f},
              {0.005f, 0.05f},
              {0.8f, 1.8f},
              {0.5f, 3.0f},
              {1.2f, 2.2f},
              {0.0f, 0.8f}});
}

// A scratch file for unit 21, removed at the end of its scope.
class par_file {
 public:
  explicit par_file(const std::string& tag)
      : path_((std::filesystem::temp_directory_path() /
               ("simann_" + tag + "_" + std::to_string(::getpid()) + ".txt"))
                  .string()) {
    open_unknown(21, path_);
  }
  ~par_file() { std::filesystem::remove(path_); }
  // Closes unit 21 and returns the records.
  std::vector<std::string> records() {
    close_unit(21);
    return lines_of(testfiles::slurp(path_));
  }

 private:
  std::string path_;
};

// A progress line split into its numbers.
struct progress {
  int iproc = 0, irun = 0, it = 0, ntarget = 0;
  std::vector<float> x;  // the run best
  float flik = 0, nexp = 0;
};

// The progress lines of captured standard output (D parameters each);
// other lines are returned in `other`.
inline std::vector<progress> parse_progress(const std::string& out, int D,
                                            std::vector<std::string>* other = nullptr) {
  std::vector<progress> v;
  for (const auto& l : lines_of(out)) {
    std::istringstream in(l);
    std::vector<std::string> tok;
    for (std::string t; in >> t;) tok.push_back(t);
    if (static_cast<int>(tok.size()) != D + 6 ||
        tok[0].find_first_not_of("0123456789") != std::string::npos) {
      if (other) other->push_back(l);
      continue;
    }
    progress p;
    p.iproc = std::stoi(tok[0]);
    p.irun = std::stoi(tok[1]);
    p.it = std::stoi(tok[2]);
    for (int i = 0; i < D; ++i) p.x.push_back(std::strtof(tok[3 + i].c_str(), nullptr));
    p.flik = std::strtof(tok[3 + D].c_str(), nullptr);
    p.nexp = std::strtof(tok[4 + D].c_str(), nullptr);
    p.ntarget = std::stoi(tok[5 + D]);
    v.push_back(p);
  }
  return v;
}

// Fixed-width fields of a record.
inline std::vector<std::string> fields(const std::string& rec, std::initializer_list<int> widths) {
  std::vector<std::string> v;
  size_t pos = 0;
  for (int w : widths) {
    v.push_back(rec.substr(pos, static_cast<size_t>(w)));
    pos += static_cast<size_t>(w);
  }
  return v;
}

// Result tables of one call.
struct results {
  std::vector<float> xopt = std::vector<float>(8 * nrunmax + 1);
  std::vector<float> flik = std::vector<float>(nrunmax + 1);
  std::vector<float> nexp = std::vector<float>(nrunmax + 1);
  std::vector<float> tcur = std::vector<float>(nrunmax + 1);
  std::vector<float> mu_xy = std::vector<float>(static_cast<size_t>(nrunmax) * 10 + 1);
  float x(int irun, int i) const { return xopt[(i - 1) * nrunmax + irun]; }
  float share(int irun, int c) const { return mu_xy[(c - 1) * nrunmax + irun] / x(irun, 1); }
  vfsa_results tables() {
    return {.xopt = xopt.data(),
            .flik = flik.data(),
            .nexp = nexp.data(),
            .tcur = tcur.data(),
            .mu_xyoptv = mu_xy.data()};
  }
};

// Runs fn with standard output captured; returns the output.
template <class F>
std::string captured(F fn) {
  testing::internal::CaptureStdout();
  fn();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace simann_test
