// The programs write the same bytes on every path of the vector power: with
// powf for every element (the path of a processor without the vector unit),
// eight lanes and the processor's own choice, on the stored expectations of
// bgodds (both models) and warptest.
#include "e2e_util.h"

namespace {
using e2e::workdir;

struct path_run {
  const char* program;
  const char* answers;  // under tests/data/<program>/, copied to `as`
  const char* as;
  const char* inputs_from;  // folder of catalog.txt and grid.txt
  const char* expected;     // folder of the expected files
  std::vector<const char*> files;
};

const path_run runs[] = {
    {"bgodds",
     "input_space.txt",
     "input_T.txt",
     "bgsplit",
     "bgodds/space",
     {"logT.txt", "PROB_BACK.txt"}},
    {"bgodds",
     "input_time.txt",
     "input_T.txt",
     "bgsplit",
     "bgodds/time",
     {"logT.txt", "PROB_BACK.txt"}},
    {"warptest",
     "input_time.txt",
     "input_RES.txt",
     "warptest",
     "warptest/time",
     {"logR.txt", "warptest.txt", "test_warptest.txt"}},
};

TEST(PowfPath, EveryPathWritesTheStoredBytes) {
  for (const char* path : {"plain", "eight", "automatic"})
    for (const path_run& r : runs) {
      workdir w(std::string("powf_path_") + path + "_" + r.program);
      w.copy_data(r.inputs_from, {"catalog.txt", "grid.txt"});
      w.copy_data_as(std::string(r.program) + "/" + r.answers, r.as);
      ASSERT_EQ(w.run(std::string("ETAS_POWF_PATH=") + path + " " + BIN_DIR + "/" + r.program), 0)
          << w.read("stderr.txt");
      for (const char* f : r.files)
        EXPECT_EQ(w.read(f), e2e::expected(std::string(r.expected) + "/" + f))
            << path << " " << r.program << " " << r.expected << " " << f;
    }
}

}  // namespace
