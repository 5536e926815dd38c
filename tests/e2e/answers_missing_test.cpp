// Every program started without its answers file stops with status 2 and
// names the example answers file and the guide page; the example it names
// is in the repository.
#include <filesystem>

#include "e2e_util.h"

namespace {
using e2e::workdir;

struct program_answers {
  const char* program;
  const char* answers;
  const char* example;  // the folder under examples/ and the guide page
  int processes = 0;    // started by the launcher on this many, each with the line; 0: alone
};

constexpr program_answers programs[] = {
    {"floorscan", "inputb.txt", "floorscan"},
    {"latlonmesh", "input_GRID.txt", "latlonmesh"},
    {"quakefit", "input_QF.txt", "quakefit"},
    {"quakefit_multi", "input_QF.txt", "quakefit"},
    {"fitscore", "input_LOGLIK.txt", "fitscore"},
    {"fitscore_scan", "input_LOGLIK_ERR.txt", "fitscore_scan"},
    {"warptest", "input_RES.txt", "warptest"},
    {"fitcheck", "input_LTEST.txt", "fitcheck"},
    {"fitcheck_multi", "input_LTEST.txt", "fitcheck", 2},  // needs two processes
    {"bgsplit", "input_DECL.txt", "bgsplit"},
    {"bgodds", "input_T.txt", "bgodds"},
    {"parentdraw", "input_I.txt", "parentdraw"},
    {"parentdraw_multi", "input_I.txt", "parentdraw"},
    {"kintree", "input_KT.txt", "kintree"},
    {"synthcat", "input_SIM.txt", "synthcat"},
    {"outlookmap", "input_FORE.txt", "outlookmap"},
    {"outlookmap_multi", "input_FORE.txt", "outlookmap"},
    {"mapmedian", "input_RATIO.txt", "mapmedian"},
};

TEST(MissingAnswers, MessageNamesTheExampleAndTheGuide) {
  const e2e::fs::path source = e2e::fs::path(TEST_DATA_DIR) / ".." / "..";
  for (const auto& p : programs) {
    if (!e2e::fs::exists(e2e::fs::path(BIN_DIR) / p.program)) continue;  // built without MPI
    if (p.processes > 0 && e2e::mpi_launcher().empty()) continue;
    workdir w(std::string("missing_") + p.program);
    ASSERT_EQ(p.processes > 0 ? w.run(e2e::mpi_launcher() + " -n " + std::to_string(p.processes) +
                                      " " + BIN_DIR + "/" + p.program)
                              : w.run_program(p.program),
              2)
        << p.program;
    const std::string example = std::string("examples/") + p.example + "/" + p.answers;
    std::string line = std::string("error: cannot open file '") + p.answers +
                       "' (status old): No such file or directory; an example answers file is " +
                       example + ", see docs/" + p.example +
                       ".md (in the source folder or in share/doc/etas)\n";
    std::string lines = line;
    for (int k = 1; k < p.processes; ++k) lines += line;
    EXPECT_EQ(w.read("stderr.txt"), lines) << p.program;
    EXPECT_TRUE(e2e::fs::exists(source / example)) << example;
  }
}

// A catalogue or grid file that is missing gets no such hint.
TEST(MissingAnswers, OtherFilesGetNoHint) {
  workdir w("missing_catalogue");
  w.write("input_KT.txt", "1\n");
  ASSERT_EQ(w.run_program("kintree"), 2);
  EXPECT_EQ(w.read("stderr.txt").find("examples/"), std::string::npos) << w.read("stderr.txt");
}

// What the hint names is there after cmake --install as in the sources:
// the example answers file and the guide page under share/doc/etas.
TEST(MissingAnswers, HintNamesInstalledFiles) {
  workdir w("install");
  const e2e::fs::path build = e2e::fs::path(BIN_DIR).parent_path();
  ASSERT_EQ(w.run(std::string(CMAKE_COMMAND) + " --install '" + build.string() + "' --prefix '" +
                  w.path().string() + "/prefix'"),
            0)
      << w.read("stderr.txt");
  const e2e::fs::path doc = w.path() / "prefix" / "share" / "doc" / "etas";
  for (const char* f :
       {"examples/fitscore/input_LOGLIK.txt", "docs/fitscore.md",
        "examples/latlonmesh/input_GRID.txt", "docs/latlonmesh.md", "docs/README.md"})
    EXPECT_TRUE(e2e::fs::exists(doc / f)) << f;
  EXPECT_TRUE(e2e::fs::exists(w.path() / "prefix" / "bin" / "fitscore"));
}

}  // namespace
