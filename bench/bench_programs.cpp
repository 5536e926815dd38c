// Whole runs of parentdraw, bgodds, warptest and fitcheck on the HORUS
// catalogue (central Italy, Mw >= 2.0) at about 4,000 and 11,900 events,
// each program run twice in a scratch folder: with powf for every power
// (ETAS_POWF_PATH=plain, the path of a processor without the vector unit)
// and on the processor's own path.  Reported: seconds of each and their
// ratio.  The result files of the two runs are compared byte for byte.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* catalogue = "horus_central_italy_2015_m20.txt";

// The window: learning from 2016-01-01, target from 2016-08-01 to `end`.
struct window {
  const char* name;
  const char* end;
};
const window windows[] = {{"4000", "2016 10 30 0 0 0.0"}, {"11900", "2017 2 8 0 0 0.0"}};

struct job {
  const char* program;
  const char* answers_file;
  bool spacetime;
  std::vector<std::string> (*answers)(const window&, bool spacetime);
  std::vector<const char*> results;
};

const char* learn = "2016 1 1 0 0 0.0";
const char* start = "2016 8 1 0 0 0.0";

std::vector<std::string> model(bool spacetime, bool grid_step_last) {
  std::vector<std::string> a = {"0.5", "0.02", "1.1", "0.01", "1.5"};
  if (spacetime) {
    for (const char* v : {"0.5", "1.5", "0.5"}) a.push_back(v);
    if (grid_step_last) {
      a.push_back("grid.txt");
      a.push_back("0.05");
    } else {
      a.push_back("0.05");
      a.push_back("grid.txt");
    }
  }
  return a;
}

std::vector<std::string> parentdraw_answers(const window& w, bool st) {
  std::vector<std::string> a = {catalogue, st ? "1" : "0", "0", "2.0", "30.0", learn, start, w.end};
  for (const auto& v : model(st, true)) a.push_back(v);
  a.push_back("2");  // Nrun
  return a;
}

std::vector<std::string> bgodds_answers(const window& w, bool st) {
  std::vector<std::string> a = {catalogue, st ? "1" : "0", "0", "2.0", "30.0", learn, start, w.end};
  for (const auto& v : model(st, true)) a.push_back(v);
  return a;
}

std::vector<std::string> warptest_answers(const window& w, bool st) {
  std::vector<std::string> a = {"0", st ? "1" : "0", catalogue, learn, start, w.end, "2.0", "30.0"};
  for (const auto& v : model(st, false)) a.push_back(v);
  return a;
}

// A learning catalogue up to the window's end, then a week simulated
// (a day at 11,900 events, where the catalogue has few rows left).
std::vector<std::string> fitcheck_answers(const window& w, bool /*st*/) {
  const bool big = std::string(w.name) == "11900";
  return {"3",
          "0",
          "0",
          "1",
          catalogue,
          learn,
          "2.0",
          "30.0",
          "6.5",
          big ? "2017 2 1 0 0 0.0" : "2016 10 30 0 0 0.0",
          big ? "2017 2 2 0 0 0.0" : "2016 11 6 0 0 0.0",
          "2.0",
          "0.015",
          "1.1",
          "0.01",
          "1.5",
          "1.0"};
}

const job jobs[] = {
    {"parentdraw",
     "input_I.txt",
     false,
     parentdraw_answers,
     {"PROB_ID_FATHER.txt", "INDEX_ID_FATHER.txt", "logI.txt"}},
    {"parentdraw",
     "input_I.txt",
     true,
     parentdraw_answers,
     {"PROB_ID_FATHER.txt", "INDEX_ID_FATHER.txt", "logI.txt"}},
    {"bgodds", "input_T.txt", false, bgodds_answers, {"PROB_BACK.txt", "logT.txt"}},
    {"bgodds", "input_T.txt", true, bgodds_answers, {"PROB_BACK.txt", "logT.txt"}},
    {"warptest",
     "input_RES.txt",
     false,
     warptest_answers,
     {"warptest.txt", "test_warptest.txt", "logR.txt"}},
    {"fitcheck", "input_LTEST.txt", false, fitcheck_answers, {"fitcheck.txt", "logLT.txt"}},
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A grid of 0.05 degrees over the sequence with uneven cell values.
void write_grid(const fs::path& dir) {
  std::ofstream g(dir / "grid.txt");
  int n = 0;
  for (int ix = 0; ix < 24; ++ix)
    for (int iy = 0; iy < 32; ++iy) {
      char line[64];
      std::snprintf(line, sizeof line, "%.3f %.3f %d.0\n", 42.025 + 0.05 * iy, 12.625 + 0.05 * ix,
                    1 + (++n % 7));
      g << line;
    }
}

// One run in dir; returns seconds.  The clock is not fixed, so the draws of
// parentdraw and fitcheck differ between the two runs: their records are
// compared only where no draw enters.
double run(const fs::path& dir, const char* program, const char* path) {
  const std::string cmd = "cd '" + dir.string() + "' && ETAS_POWF_PATH=" + path + " '" +
                          BIN_DIR "/" + program + "' > stdout.txt 2> stderr.txt";
  const auto t0 = std::chrono::steady_clock::now();
  const int status = std::system(cmd.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (status != 0) {
    std::fprintf(stderr, "%s failed in %s\n", program, dir.c_str());
    std::exit(1);
  }
  return s;
}

void bm_program(benchmark::State& st, const job& j, const window& w) {
  char tmpl[] = "/tmp/etas_bench_XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path plain = root / "plain", vec = root / "vector";
  for (const fs::path& d : {plain, vec}) {
    fs::create_directories(d);
    fs::copy_file(fs::path(DATA_DIR) / catalogue, d / catalogue);
    write_grid(d);
    std::ofstream a(d / j.answers_file);
    for (const auto& line : j.answers(w, j.spacetime)) a << line << '\n';
  }
  double best_plain = 1e30, best_vector = 1e30;
  for (auto _ : st) {
    best_plain = std::min(best_plain, run(plain, j.program, "plain"));
    best_vector = std::min(best_vector, run(vec, j.program, "automatic"));
  }
  const bool drawn = std::string(j.program) == "parentdraw" || std::string(j.program) == "fitcheck";
  if (!drawn)
    for (const char* f : j.results)
      if (slurp(plain / f) != slurp(vec / f)) st.SkipWithError("result files differ");
  st.counters["plain_s"] = best_plain;
  st.counters["vector_s"] = best_vector;
  st.counters["ratio"] = best_vector / best_plain;
  fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  for (const window& w : windows)
    for (const job& j : jobs) {
      const std::string name = std::string(j.program) +
                               (j.spacetime ? "/space_time" : "/time_only") + "/events:" + w.name;
      benchmark::RegisterBenchmark(name.c_str(), bm_program, j, w)
          ->Unit(benchmark::kSecond)
          ->Iterations(1);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
