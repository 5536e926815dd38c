// The multi-process programs: a failing launch ends with status 2 every
// time and without the launcher's banner; processes that start in the same
// millisecond still draw their own numbers.
#include <string>
#include <utility>

#include "e2e_util.h"

namespace {
using e2e::workdir;

struct program_case {
  const char* program;
  const char* answers_from;  // answers file in tests/data
  const char* answers_as;
  const char* grid_from;  // the grid the answers name, copied in; the catalogue is left out
  const char* grid_as;
};

const program_case programs[] = {
    {"parentdraw_multi", "parentdraw/input_space.txt", "input_I.txt", "bgsplit/grid.txt",
     "grid.txt"},
    {"outlookmap_multi", "outlookmap/input_space.txt", "input_FORE.txt", "outlookmap/grid.txt",
     "grid.txt"},
    {"quakefit_multi", "quakefit/input_space.txt", "input_QF.txt", "quakefit/GRID_BACK.txt",
     "GRID_BACK.txt"},
    {"fitcheck_multi", "fitcheck/input_space.txt", "input_LTEST.txt", "fitcheck/grid.txt",
     "grid.txt"},
};

TEST(StopMulti, AWindowWithNoEventEndsWithStatusThreeAndNoBanner) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  for (int n : {2, 4}) {
    workdir w("stopjob_parentdraw_multi");
    w.copy_data_as("parentdraw/input_space.txt", "input_I.txt");
    w.copy_data("bgsplit", {"grid.txt"});
    // The file exists but is empty, so opening it succeeds and the run gets as far as counting
    // events. That is why status_job is expected here, where a missing file gives status_input.
    w.write("catalog.txt", "");
    const int status = w.run(e2e::mpi_launcher() + " -n " + std::to_string(n) + " " + BIN_DIR +
                             "/parentdraw_multi");
    const std::string out = w.read("stdout.txt") + w.read("stderr.txt");
    EXPECT_EQ(status, status_job) << out;
    // MPICH's launcher prints this banner when a process dies abnormally, so its absence shows
    // that the ranks ended in an orderly way.
    EXPECT_EQ(out.find("BAD TERMINATION"), std::string::npos) << out;
    EXPECT_NE(out.find("stopped: no events in the window"), std::string::npos) << out;
    // Rank 0's log keeps the lines of the stop.
    const std::string log = w.read("logI.txt");
    // The log has the same line for an empty window as for a full table; only the message on the
    // screen tells the two apart.
    EXPECT_NE(log.find(" too many events\n"), std::string::npos) << log;
  }
}

TEST(StopMulti, AMissingCatalogueEndsWithStatusTwoAndNoBanner) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  for (const program_case& p : programs) {
    for (int n : {2, 4}) {
      for (int repeat = 0; repeat < 3; ++repeat) {
        workdir w(std::string("stop_") + p.program);
        w.copy_data_as(p.answers_from, p.answers_as);
        w.copy_data_as(p.grid_from, p.grid_as);
        const int status = w.run(e2e::mpi_launcher() + " -n " + std::to_string(n) + " " + BIN_DIR +
                                 "/" + p.program);
        const std::string out = w.read("stdout.txt") + w.read("stderr.txt");
        EXPECT_EQ(status, status_input) << p.program << " -n " << n << "\n" << out;
        EXPECT_EQ(out.find("BAD TERMINATION"), std::string::npos) << p.program << "\n" << out;
        EXPECT_NE(out.find("error: cannot open file 'catalog.txt'"), std::string::npos) << out;
      }
    }
  }
}

// An answer the model cannot take stops every process at its line, with
// status 2 and no banner.
TEST(StopMulti, AnAnswerTheModelCannotTakeStopsEveryProcess) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  struct bad_answer {
    int line;
    const char* value;
    const char* says;
  };
  // In the order of `programs`.
  const bad_answer bad[] = {{9, "-1", "line 9: mu is -1"},
                            {13, "0", "line 13: bvalue is 0"},
                            {23, "0", "line 23: TMP is 0"},
                            {18, "0", "line 18: d is 0"}};
  for (std::size_t i = 0; i < std::size(programs); ++i) {
    const program_case& p = programs[i];
    workdir w(std::string("answer_") + p.program);
    w.write(p.answers_as, e2e::with_line(e2e::expected(p.answers_from), bad[i].line, bad[i].value));
    w.copy_data_as(p.grid_from, p.grid_as);
    const int status = w.run(e2e::mpi_launcher() + " -n 2 " + BIN_DIR + "/" + p.program);
    const std::string out = w.read("stdout.txt") + w.read("stderr.txt");
    EXPECT_EQ(status, status_input) << p.program << "\n" << out;
    EXPECT_EQ(out.find("BAD TERMINATION"), std::string::npos) << p.program << "\n" << out;
    EXPECT_NE(out.find(std::string(p.answers_as) + ", " + bad[i].says), std::string::npos) << out;
  }
}

// Every process reads the answers; the first alone names the lines left
// unread.
TEST(RunMulti, UnreadAnswersAreNamedOnce) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("unread_parentdraw_multi");
  w.write("input_I.txt", e2e::expected("parentdraw/input_space.txt") + "1\n");
  w.copy_data("bgsplit", {"catalog.txt", "grid.txt"});
  ASSERT_EQ(w.run(e2e::mpi_launcher() + " -n 3 " + BIN_DIR + "/parentdraw_multi"), 0)
      << w.read("stderr.txt");
  EXPECT_EQ(w.read("stderr.txt"),
            "warning: input_I.txt, line 20 holds a value that was not read: this run's answers "
            "end at line 19 (a choice such as the time-only model asks fewer answers), so it "
            "plays no part in the results\n");
}

// Every process under the frozen clock of tests/clock_shim: all of them
// read the same millisecond, in every launch.
std::string frozen(const std::string& program, int n) {
  return e2e::mpi_launcher() + " -n " + std::to_string(n) + " env LD_PRELOAD=" + CLOCK_SHIM +
         " ETAS_FAKE_CLOCK_MS=1767225600123 TZ=UTC " + BIN_DIR + "/" + program;
}

struct seeded_case {
  const char* program;
  const char* answers_from;  // answers file in tests/data
  const char* answers_as;
  std::pair<const char*, const char*> inputs[2];  // tests/data file, copied in as
  const char* rank0_file;
  const char* rank1_file;
};

const seeded_case seeded[] = {
    {"parentdraw_multi",
     "parentdraw/input_space.txt",
     "input_I.txt",
     {{"bgsplit/catalog.txt", "catalog.txt"}, {"bgsplit/grid.txt", "grid.txt"}},
     "INDEX_ID_FATHER1.txt",
     "INDEX_ID_FATHER2.txt"},
    {"outlookmap_multi",
     "outlookmap/input_space.txt",
     "input_FORE.txt",
     {{"outlookmap/catalog.txt", "catalog.txt"}, {"outlookmap/grid.txt", "grid.txt"}},
     "simN_1.txt",
     "simN_2.txt"},
    {"quakefit_multi",
     "quakefit/input_space.txt",
     "input_QF.txt",
     {{"quakefit/catalog_space.txt", "catalog.txt"}, {"quakefit/GRID_BACK.txt", "GRID_BACK.txt"}},
     "PAR_ETAS1.txt",
     "PAR_ETAS2.txt"},
};

TEST(SeedMulti, ProcessesOfTheSameMillisecondDrawTheirOwnNumbers) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  for (const seeded_case& c : seeded) {
    std::string first[2];
    for (int launch = 0; launch < 2; ++launch) {
      workdir w(std::string("seed_") + c.program);
      w.copy_data_as(c.answers_from, c.answers_as);
      for (const auto& [from, as] : c.inputs) w.copy_data_as(from, as);
      ASSERT_EQ(w.run(frozen(c.program, 2)), 0) << c.program << "\n" << w.read("stderr.txt");
      const std::string rank0 = w.read(c.rank0_file), rank1 = w.read(c.rank1_file);
      ASSERT_FALSE(rank0.empty()) << c.program;
      // The same millisecond in both processes, and yet their own numbers.
      EXPECT_NE(rank0, rank1) << c.program;
      if (launch == 0) {
        first[0] = rank0;
        first[1] = rank1;
      } else {
        // The clock stood still for the second launch too: each process
        // repeats its draws, so the difference above is the rank's alone.
        EXPECT_EQ(rank0, first[0]) << c.program;
        EXPECT_EQ(rank1, first[1]) << c.program;
      }
    }
  }
}

}  // namespace
