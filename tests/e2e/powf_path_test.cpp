// The programs write the same bytes on every path of the vector power
// (ETAS_POWF_PATH: powf for every element, the path of a processor without
// the vector unit; eight lanes; sixteen lanes; the processor's own choice)
// and of the distance rows (ETAS_DIST_PATH: dist_pre for every pair, four
// lanes, eight lanes), on the stored expectations of bgodds (both models)
// and warptest (both models).  A path the processor does not have is
// reported as skipped, with the reason.
#include "e2e_util.h"

namespace {
using e2e::workdir;

struct path_run {
  const char* program;
  const char* answers;  // under tests/data/<program>/, copied to `as`
  const char* as;
  const char* inputs_from;  // folder of catalog.txt and grid.txt
  const char* expected;     // folder of the expected files
  bool spacetime;
  std::vector<const char*> files;
};

const path_run runs[] = {
    {"bgodds",
     "input_space.txt",
     "input_T.txt",
     "bgsplit",
     "bgodds/space",
     true,
     {"logT.txt", "PROB_BACK.txt"}},
    {"bgodds",
     "input_time.txt",
     "input_T.txt",
     "bgsplit",
     "bgodds/time",
     false,
     {"logT.txt", "PROB_BACK.txt"}},
    {"warptest",
     "input_space.txt",
     "input_RES.txt",
     "warptest",
     "warptest/space",
     true,
     {"logR.txt", "warptest.txt", "test_warptest.txt"}},
    {"warptest",
     "input_time.txt",
     "input_RES.txt",
     "warptest",
     "warptest/time",
     false,
     {"logR.txt", "warptest.txt", "test_warptest.txt"}},
};

struct forced_path {
  const char* variable;  // ETAS_POWF_PATH or ETAS_DIST_PATH
  const char* path;
  const char* feature;  // what the processor needs, "" for none
  const char* name;
};

const forced_path paths[] = {
    {"ETAS_POWF_PATH", "plain", "", "powf_plain"},
    {"ETAS_POWF_PATH", "eight", "avx2", "powf_eight"},
    {"ETAS_POWF_PATH", "sixteen", "avx512f", "powf_sixteen"},
    {"ETAS_POWF_PATH", "automatic", "", "powf_automatic"},
    {"ETAS_DIST_PATH", "plain", "", "dist_plain"},
    {"ETAS_DIST_PATH", "avx2", "avx2", "dist_avx2"},
    {"ETAS_DIST_PATH", "avx512", "avx512f", "dist_avx512"},
};

void PrintTo(const forced_path& p, std::ostream* os) { *os << p.variable << "=" << p.path; }

bool processor_has(const char* feature) {
  __builtin_cpu_init();
  if (std::string(feature) == "avx2")
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (std::string(feature) == "avx512f") return __builtin_cpu_supports("avx512f");
  return true;
}

class ForcedPath : public testing::TestWithParam<forced_path> {};

TEST_P(ForcedPath, WritesTheStoredBytes) {
  const forced_path& p = GetParam();
  if (!processor_has(p.feature))
    GTEST_SKIP() << "processor: " << p.variable << "=" << p.path
                 << " cannot run here, this processor has no " << p.feature;
  const bool distances = std::string(p.variable) == "ETAS_DIST_PATH";
  for (const path_run& r : runs) {
    if (distances && !r.spacetime) continue;  // no distance is computed
    workdir w(std::string("forced_") + p.name + "_" + r.program);
    w.copy_data(r.inputs_from, {"catalog.txt", "grid.txt"});
    w.copy_data_as(std::string(r.program) + "/" + r.answers, r.as);
    ASSERT_EQ(w.run(std::string(p.variable) + "=" + p.path + " " + BIN_DIR + "/" + r.program), 0)
        << w.read("stderr.txt");
    for (const char* f : r.files)
      EXPECT_EQ(w.read(f), e2e::expected(std::string(r.expected) + "/" + f))
          << p.variable << "=" << p.path << " " << r.program << " " << r.expected << " " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ForcedPath, testing::ValuesIn(paths),
                         [](const auto& info) { return std::string(info.param.name); });

// A path the processor does not have, or a name that is none, stops the
// program with status 2 before it reads anything: a comparison must not
// pass on a path that never ran.
TEST(ForcedPathRefused, UnknownOrMissingPathStopsWithStatus2) {
  std::vector<std::string> refused = {"ETAS_POWF_PATH=sixty", "ETAS_DIST_PATH=avx1024"};
  if (!processor_has("avx512f")) {
    refused.push_back("ETAS_POWF_PATH=sixteen");
    refused.push_back("ETAS_DIST_PATH=avx512");
  }
  for (const std::string& env : refused) {
    workdir w("forced_refused");
    w.copy_data("bgsplit", {"catalog.txt", "grid.txt"});
    w.copy_data_as("bgodds/input_space.txt", "input_T.txt");
    EXPECT_EQ(w.run(env + " " + BIN_DIR + "/bgodds"), 2) << env;
    EXPECT_NE(w.read("stderr.txt").find(env), std::string::npos) << w.read("stderr.txt");
  }
}

}  // namespace
