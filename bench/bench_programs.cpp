// Whole runs of parentdraw, bgodds, warptest and fitcheck on the HORUS
// catalogue (central Italy, Mw >= 2.0) at about 4,000 and 11,900 events,
// and of the space-time fitscore, warptest and bgsplit at 11,900, fitscore
// on a 0.5-degree grid of Japan (JMA, M >= 4.5, 1985-2000), quakefit with
// the background re-estimated (HORUS, August 2016), the time-only fitscore
// at 11,971 events and the time-only quakefit with every parameter fixed
// (3,950 events), each program run in turn with a reference in scratch
// folders.  The reference is this build with powf and dist_pre for every
// pair (ETAS_POWF_PATH=plain, ETAS_DIST_PATH=plain: the path of a processor
// without the vector unit), or, where ETAS_BASELINE_BIN names the folder
// of another build's programs, that build.  Reported: the median seconds
// of each over ETAS_BENCH_PAIRS pairs of runs (3 unless set), the median
// ratio of the pairs and the peak memory of each (the largest of its runs,
// MB); against another build, also the goal for the ratio where there is
// one.  Every run reads the frozen clock of tests/clock_shim, so that the
// clock-seeded draws (parentdraw, bgsplit, fitcheck, quakefit's annealing)
// are the same in both and take the same course; the result files of the
// two runs are compared byte for byte.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
const window& big_window = windows[1];

struct job {
  const char* program;
  const char* answers_file;
  bool spacetime;
  std::vector<std::string> (*answers)(const window&, bool spacetime);
  std::vector<const char*> results;
  const char* label = nullptr;  // in place of the model's name
  bool japan = false;           // the JMA catalogue and a grid of Japan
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

std::vector<std::string> fitscore_answers(const window& w, bool st) {
  std::vector<std::string> a = {st ? "1" : "0", "0", catalogue, "2.0", "30.0", learn, start, w.end};
  for (const auto& v : model(st, true)) a.push_back(v);
  return a;
}

// Random declustering, two catalogues.
std::vector<std::string> bgsplit_answers(const window& w, bool st) {
  std::vector<std::string> a = {catalogue, st ? "1" : "0", "0", "2.0", "30.0", learn, start, w.end};
  for (const auto& v : model(st, true)) a.push_back(v);
  a.push_back("1");  // random
  a.push_back("2");  // Nrun
  return a;
}

const char* japan_catalogue = "jma_japan_m45.txt";

// The JMA catalogue, M >= 4.5, learning 1985, target 1986 to 2000, on
// cells of 0.5 degrees over Japan.
std::vector<std::string> fitscore_japan_answers(const window&, bool) {
  return {"1",
          "0",
          japan_catalogue,
          "4.5",
          "100.0",
          "1985 1 1 0 0 0.0",
          "1986 1 1 0 0 0.0",
          "2001 1 1 0 0 0.0",
          "0.3",
          "0.02",
          "1.1",
          "0.01",
          "1.5",
          "5.0",
          "1.5",
          "0.5",
          "grid.txt",
          "0.5"};
}

// The time-only score of a window of 11,971 events (to 2017-02-12 13:00).
std::vector<std::string> fitscore_11971_answers(const window&, bool) {
  std::vector<std::string> a = {"0",    "0",   catalogue, "2.0",
                                "30.0", learn, start,     "2017 2 12 13 0 0.0"};
  for (const auto& v : model(false, true)) a.push_back(v);
  return a;
}

// The time-only search with every parameter fixed by equal bounds (3,950
// events): the same work in every run, whatever the draws.
std::vector<std::string> quakefit_fixed_answers(const window&, bool) {
  return {"1",         "0",         "0",       catalogue,   "2.0",
          "7.0",       "30.0",      learn,     start,       "2016 10 30 0 0 0.0",
          "20.0 20.0", "0.02 0.02", "1.1 1.1", "0.01 0.01", "1.5 1.5",
          "1.0",       "5",         "0.1",     "1"};
}

// One annealing run of the space-time model with the background estimated
// from the cell centres (1,250 events of August 2016).
std::vector<std::string> quakefit_answers(const window&, bool) {
  return {"1",        "1",         "0",       catalogue,     "2.0",
          "7.0",      "30.0",      learn,     start,         "2016 8 26 0 0 0.0",
          "0.01 5.0", "0.001 0.5", "1.0 1.5", "0.0001 0.05", "0.5 2.0",
          "0.05 2.0", "1.0 3.0",   "0.1 1.0", "0.05",        "5",
          "1",        "grid.txt",  "1.0",     "8",           "0.1",
          "1"};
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

// The space-time runs at 11,900 events not above, and the rest.
const job more_jobs[] = {
    {"fitscore", "input_LOGLIK.txt", true, fitscore_answers, {"LOGLIK.txt", "logL.txt"}},
    {"warptest",
     "input_RES.txt",
     true,
     warptest_answers,
     {"warptest.txt", "test_warptest.txt", "logR.txt"}},
    {"bgsplit",
     "input_DECL.txt",
     true,
     bgsplit_answers,
     {"PROB.txt", "decl1.txt", "decl2.txt", "logD.txt"}},
    {"fitscore",
     "input_LOGLIK.txt",
     true,
     fitscore_japan_answers,
     {"LOGLIK.txt", "logL.txt"},
     "space_time/japan_0.5deg/events:3200",
     true},
    {"quakefit",
     "input_QF.txt",
     true,
     quakefit_answers,
     {"PAR_ETAS.txt", "u_xy.txt", "logE.txt"},
     "space_time_background/events:1250"},
    {"fitscore",
     "input_LOGLIK.txt",
     false,
     fitscore_11971_answers,
     {"LOGLIK.txt", "logL.txt"},
     "time_only/events:11971"},
    {"quakefit",
     "input_QF.txt",
     false,
     quakefit_fixed_answers,
     {"PAR_ETAS.txt", "logE.txt"},
     "time_only_fixed/events:3950"},
};

// Goals of the ratio to the earlier build on a processor with AVX2 and
// no AVX-512.
const struct {
  const char* name;
  double ratio;
} goals[] = {{"fitscore/time_only/events:11971", 0.72},
             {"warptest/time_only/events:11900", 0.83},
             {"quakefit/time_only_fixed/events:3950", 0.85},
             {"fitcheck/time_only/events:4000", 1.0},
             {"fitcheck/time_only/events:11900", 1.0},
             {"bgodds/space_time/events:11900", 0.64},
             {"parentdraw/space_time/events:11900", 0.75},
             {"fitscore/space_time/japan_0.5deg/events:3200", 0.62},
             {"quakefit/space_time_background/events:1250", 0.8}};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A grid of 0.05 degrees over the sequence, or of 0.5 degrees over Japan,
// with uneven cell values.
void write_grid(const fs::path& dir, bool japan) {
  std::ofstream g(dir / "grid.txt");
  int n = 0;
  const int nx = japan ? 34 : 24, ny = japan ? 38 : 32;
  const double side = japan ? 0.5 : 0.05, lat0 = japan ? 26.25 : 42.025,
               lon0 = japan ? 128.25 : 12.625;
  for (int ix = 0; ix < nx; ++ix)
    for (int iy = 0; iy < ny; ++iy) {
      char line[64];
      std::snprintf(line, sizeof line, "%.3f %.3f %d.0\n", lat0 + side * iy, lon0 + side * ix,
                    1 + (++n % 7));
      g << line;
    }
}

// The other build's programs, if named.
const char* baseline_bin() {
  const char* b = std::getenv("ETAS_BASELINE_BIN");
  return b && *b ? b : nullptr;
}

// The peak memory of a time-only fitscore of 11,971 events, MB.
constexpr double fitscore_11971_peak_goal_mb = 64;

// One run in dir under the frozen clock; returns seconds, and the peak
// memory of the program in MB (the shell execs it, so the process waited
// for is the program).
double run(const fs::path& dir, const std::string& command, double& peak_mb) {
  const std::string cmd = "exec env LD_PRELOAD='" CLOCK_SHIM "' " + command;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool waited = pid > 0 && wait4(pid, &status, 0, &usage) == pid;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed in %s\n", command.c_str(), dir.c_str());
    std::exit(1);
  }
  peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void bm_program(benchmark::State& st, const job& j, const window& w, const std::string& name) {
  char tmpl[] = "/tmp/etas_bench_XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path ref = root / "reference", vec = root / "this_build";
  for (const fs::path& d : {ref, vec}) {
    fs::create_directories(d);
    const char* cat_file = j.japan ? japan_catalogue : catalogue;
    fs::copy_file(fs::path(DATA_DIR) / cat_file, d / cat_file);
    write_grid(d, j.japan);
    std::ofstream a(d / j.answers_file);
    for (const auto& line : j.answers(w, j.spacetime)) a << line << '\n';
  }
  const std::string own = std::string("'") + BIN_DIR + "/" + j.program + "'";
  const std::string reference = baseline_bin()
                                    ? std::string("'") + baseline_bin() + "/" + j.program + "'"
                                    : "ETAS_POWF_PATH=plain ETAS_DIST_PATH=plain " + own;
  const char* p = std::getenv("ETAS_BENCH_PAIRS");
  const int pairs = p && std::atoi(p) > 0 ? std::atoi(p) : 3;
  std::vector<double> ref_s, own_s, ratio;
  double ref_mb = 0, own_mb = 0;
  for (auto _ : st)
    for (int k = 0; k < pairs; ++k) {
      double mb = 0;
      ref_s.push_back(run(ref, reference, mb));
      ref_mb = std::max(ref_mb, mb);
      own_s.push_back(run(vec, own, mb));
      own_mb = std::max(own_mb, mb);
      ratio.push_back(own_s.back() / ref_s.back());
    }
  for (const char* f : j.results)
    if (!fs::exists(vec / f) || slurp(ref / f) != slurp(vec / f))
      st.SkipWithError("result files differ");
  st.counters["reference_s"] = median(ref_s);
  st.counters["this_build_s"] = median(own_s);
  st.counters["ratio"] = median(ratio);
  st.counters["reference_MB"] = ref_mb;
  st.counters["this_build_MB"] = own_mb;
  if (name == "fitscore/time_only/events:11971")
    st.counters["MB_goal"] = fitscore_11971_peak_goal_mb;
  if (baseline_bin())
    for (const auto& g : goals)
      if (name == g.name) st.counters["goal"] = g.ratio;
  fs::remove_all(root);
}

void add(const job& j, const window& w) {
  const std::string name =
      std::string(j.program) + "/" +
      (j.label ? j.label
               : std::string(j.spacetime ? "space_time" : "time_only") + "/events:" + w.name);
  benchmark::RegisterBenchmark(name.c_str(), bm_program, j, w, name)
      ->Unit(benchmark::kSecond)
      ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  for (const window& w : windows)
    for (const job& j : jobs) add(j, w);
  for (const job& j : more_jobs) add(j, big_window);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
