// A run never loses or corrupts a result in silence: a write that fails
// (a full disk, a file-size limit, a screen that cannot be written), a stop
// signal part-way through, a second run in the same folder; nor an input,
// by writing a result over it.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::running;
using e2e::workdir;
namespace fs = std::filesystem;

std::string mpiexec(int n, const std::string& program) {
  return e2e::mpi_launcher() + " -n " + std::to_string(n) + " " + BIN_DIR + "/" + program;
}
std::string bin(const std::string& program) { return std::string(BIN_DIR) + "/" + program; }

void fitscore_job(const workdir& w) {
  w.copy_data("fitscore", {"catalog.txt", "grid.txt"});
  w.copy_data_as("fitscore/input_space.txt", "input_LOGLIK.txt");
}
// synthcat, time-only after a simulated learning period: small catalogues,
// nsim of them.
void synthcat_job(const workdir& w, int nsim) {
  w.copy_data("synthcat", {"catalog.txt", "grid.txt"});
  w.write("input_SIM.txt", e2e::with_line(e2e::expected("synthcat/input_time_simlearn.txt"), 1,
                                          std::to_string(nsim)));
}
// fitcheck's stored answers, with nsim catalogues (0: as stored).
void fitcheck_job(const workdir& w, const std::string& answers, int nsim = 0) {
  w.copy_data("fitcheck", {"catalog.txt", "grid.txt"});
  const std::string stored = e2e::expected("fitcheck/" + answers);
  w.write("input_LTEST.txt", nsim > 0 ? e2e::with_line(stored, 1, std::to_string(nsim)) : stored);
}

// Every line of a text ends with a line end and holds `fields` values.
void expect_whole_rows(const std::string& text, std::size_t fields, const std::string& what) {
  EXPECT_TRUE(text.empty() || text.back() == '\n') << what << " ends in a cut line";
  for (const auto& row : e2e::rows_of(text)) EXPECT_EQ(row.size(), fields) << what;
}

// The catalogues scat1.txt .. scatK.txt are there, each of whole event
// records (and never empty: a year at 0.5 events a day), and none after
// them: a run that stopped after K catalogues.
int whole_catalogues(const workdir& w) {
  int k = 0;
  while (w.exists("scat" + std::to_string(k + 1) + ".txt")) {
    const std::string name = "scat" + std::to_string(++k) + ".txt";
    const std::string text = w.read(name);
    EXPECT_FALSE(text.empty()) << name;
    expect_whole_rows(text, 10, name);
  }
  for (const auto& f : fs::directory_iterator(w.path())) {
    const std::string name = f.path().filename().string();
    if (name.starts_with("scat")) {
      const int n = std::atoi(name.c_str() + 4);
      EXPECT_LE(n, k) << name << " left after a gap";
    }
  }
  return k;
}

// A second run in the working folder of `w`, its screen and standard error
// kept apart so as not to mix with those of the run it meets there.
struct side_run {
  int status;
  std::string err;
};
side_run run_beside(const workdir& w, const std::string& command) {
  workdir side("side");
  const std::string out = side.path().string();
  const int status = w.run("(" + command + " > '" + out + "/out' 2> '" + out + "/err')");
  return {status, side.read("err")};
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool ends_whole(const std::string& text) { return !text.empty() && text.back() == '\n'; }

std::string full_disk(const std::string& file) {
  return "error: cannot write file '" + file + "': No space left on device\n";
}

// ------------------------------------------------------------ write faults

struct fault_case {
  const char* name;
  const char* to_full;  // the file made a link to /dev/full before the run
  std::vector<const char*> absent;
};

class FitscoreWriteFault : public ::testing::TestWithParam<fault_case> {};

// A result, the second result, the log: status 2, the one line naming the
// file, what was written before it byte for byte, nothing cut or empty.
TEST_P(FitscoreWriteFault, StopsWithTheFileAndKeepsWhatWasDone) {
  const fault_case& c = GetParam();
  workdir w(std::string("wfault_") + c.name);
  fitscore_job(w);
  fs::create_symlink("/dev/full", w.path() / c.to_full);
  EXPECT_EQ(w.run_program("fitscore"), status_input);
  EXPECT_EQ(w.read("stderr.txt"), full_disk(c.to_full));
  for (const char* f : c.absent) EXPECT_FALSE(w.exists(f)) << f;
  for (const char* f : {"logL.txt", "LOGLIK.txt"}) {
    if (std::string(c.to_full) == f || !w.exists(f)) continue;
    EXPECT_EQ(w.read(f), e2e::expected(std::string("fitscore/space/") + f)) << f;
  }
  EXPECT_TRUE(fs::is_symlink(w.path() / c.to_full));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FitscoreWriteFault,
    ::testing::Values(fault_case{"result", "LOGLIK.txt", {"LOGLIK_tmp.txt"}},
                      fault_case{"second", "LOGLIK_tmp.txt", {}},
                      fault_case{"log", "logL.txt", {"LOGLIK.txt", "LOGLIK_tmp.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The screen is written like any file: a run whose screen lines are lost
// does not end as done, on a full device or a closed standard output (whose
// descriptor the lock file or a result would otherwise take, with the
// screen lines in it).
TEST(WriteFault, AScreenThatCannotBeWrittenStops) {
  const std::pair<const char*, const char*> screens[] = {{"> /dev/full", "No space left on device"},
                                                         {">&-", "Bad file descriptor"}};
  for (const auto& [screen, reason] : screens) {
    workdir w("wfault_screen");
    fitscore_job(w);
    EXPECT_EQ(w.run("(" + bin("fitscore") + " " + screen + " 2> err.txt)"), status_input) << screen;
    EXPECT_EQ(w.read("err.txt"),
              std::string("error: cannot write standard output: ") + reason + "\n");
    EXPECT_EQ(w.read(".etas.lock"), "") << screen;
  }
}

// A file system too small for the catalogues (a file-size limit of 8 KB):
// the catalogue that does not fit is removed, those before it stay whole.
TEST(WriteFault, ACatalogueBeyondTheSpaceIsRemovedTheOthersStay) {
  workdir w("wfault_small");
  synthcat_job(w, 40);
  EXPECT_EQ(w.run("trap '' XFSZ; ulimit -f 8; " + bin("synthcat")), status_input);
  const std::string err = w.read("stderr.txt");
  EXPECT_TRUE(std::regex_match(err, std::regex("error: cannot write file 'scat[0-9]+\\.txt': "
                                               "File too large\n")))
      << err;
  const int k = whole_catalogues(w);
  EXPECT_LT(k, 40);
  EXPECT_NE(err.find("scat" + std::to_string(k + 1) + ".txt"), std::string::npos) << err;
}

// One process of a launch meets the full disk: it stops with the line, the
// others' records are whole and as always (the seeds are the ranks').
TEST(WriteFaultMulti, OneProcessStopsTheOthersFinish) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("wfault_multi");
  fitcheck_job(w, "input_space.txt");
  fs::create_symlink("/dev/full", w.path() / "fitcheck2.txt");
  EXPECT_EQ(w.run(mpiexec(3, "fitcheck_multi")), status_input);
  EXPECT_EQ(w.read("stderr.txt"), full_disk("fitcheck2.txt"));
  EXPECT_EQ(w.read("fitcheck1.txt"), e2e::expected("fitcheck/fitcheck1_space.txt"));
  EXPECT_EQ(w.read("logLT.txt"), e2e::expected("fitcheck/logLT_multi_space.txt"));
}

// ------------------------------------------------------------------ signals

struct signal_case {
  const char* name;
  int sig;
};
const signal_case stop_signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

std::string signal_line(const signal_case& s) {
  return std::string("ended by ") + s.name + " (signal " + std::to_string(s.sig) +
         "): the result files it was writing are removed\n";
}

// synthcat closes each catalogue before the next: a signal leaves the
// finished ones whole, removes the one being written, keeps the log.
TEST(StopSignal, SynthcatKeepsTheFinishedCataloguesAndTheLog) {
  for (const signal_case& s : stop_signals) {
    workdir w(std::string("signal_synthcat_") + s.name);
    synthcat_job(w, 99999);
    running run(w, bin("synthcat"));
    ASSERT_TRUE(run.wait_until([&] { return w.exists("scat3.txt"); })) << w.read("stderr.txt");
    run.signal(s.sig);
    EXPECT_EQ(run.wait(), 128 + s.sig) << s.name;
    EXPECT_EQ(w.read("stderr.txt"), signal_line(s));
    EXPECT_GE(whole_catalogues(w), 2);
    EXPECT_TRUE(ends_whole(w.read("logS.txt")));
  }
}

// fitcheck writes its records into one file to the end: a signal removes
// it, the log stays whole.
TEST(StopSignal, FitcheckLeavesNoRecordsAndItsLog) {
  workdir w("signal_fitcheck");
  fitcheck_job(w, "input_time.txt", 99999);
  running run(w, bin("fitcheck"));
  ASSERT_TRUE(run.wait_until([&] { return fs::exists(w.path() / "fitcheck.txt"); }));
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait(), 128 + SIGTERM);
  EXPECT_FALSE(w.exists("fitcheck.txt"));
  EXPECT_EQ(w.read("logLT.txt"),
            e2e::with_line(e2e::expected("fitcheck/logLT_time.txt"), 2, "       99999"));
}

// The launcher passes SIGINT and SIGTERM on to every process: each one
// removes its open records and says so; rank 0's log stays.  (The
// launcher's own exit status after it passed a signal on is its affair:
// MPICH's gives 128 + the signal or 0.)
TEST(StopSignalMulti, EveryProcessRemovesItsRecords) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  for (const signal_case& s : {stop_signals[0], stop_signals[1]}) {
    workdir w(std::string("signal_multi_") + s.name);
    fitcheck_job(w, "input_time.txt", 99999);
    running run(w, mpiexec(3, "fitcheck_multi"));
    ASSERT_TRUE(run.wait_until([&] {
      return w.exists("fitcheck1.txt") && w.exists("fitcheck2.txt") &&
             count_of(w.read("stdout.txt"), "simulation") >= 100;
    }));
    run.signal(s.sig);
    EXPECT_GE(run.wait(), 0);
    const std::string err = w.read("stderr.txt");
    std::string want;
    for (int k = 0; k < 3; ++k) want += signal_line(s);
    std::string got;
    for (const auto& l : e2e::lines_of(err))
      if (l.starts_with("ended by")) got += l + "\n";
    EXPECT_EQ(got, want) << err;
    EXPECT_FALSE(w.exists("fitcheck1.txt"));
    EXPECT_FALSE(w.exists("fitcheck2.txt"));
    EXPECT_TRUE(ends_whole(w.read("logLT.txt")));
  }
}

// --------------------------------------------------------------- the folder

std::string in_use(const workdir& w, const std::string& holder, const std::string& program) {
  return "error: the folder '" + fs::canonical(w.path()).string() + "' is in use by " + holder +
         ", which writes the same files; wait for it to end or run " + program +
         " in another folder\n";
}

// Under a limit of virtual memory a program that computes its pair rows
// runs; one that needs the pair tables, or a large table of its own, stops
// with the memory it lacks, before it has written a result.
TEST(AddressSpace, LargeTablesAreReservedWhenTheJobNeedsThem) {
  workdir w("address_space");
  fitscore_job(w);
  EXPECT_EQ(w.run("ulimit -v 600000; " + bin("fitscore")), status_done) << w.read("stderr.txt");
  w.copy_data("quakefit", {"GRID_BACK.txt"});
  w.copy_data_as("quakefit/catalog_space.txt", "catalog.txt");
  w.copy_data_as("quakefit/input_space.txt", "input_QF.txt");
  EXPECT_EQ(w.run("ulimit -v 600000; " + bin("quakefit")), status_input);
  const std::string err = w.read("stderr.txt");
  EXPECT_TRUE(err.starts_with("error: cannot reserve the event-pair tables (")) << err;
  EXPECT_NE(err.find("MB of address space each): Cannot allocate memory; raise the limit of "
                     "virtual memory (ulimit -v, or the batch system's) by at least "),
            std::string::npos)
      << err;
  EXPECT_FALSE(w.exists("PAR_ETAS.txt"));
  // parentdraw's own large table, the same way.
  w.copy_data("bgsplit", {"catalog.txt", "grid.txt"});
  w.copy_data_as("parentdraw/input_time.txt", "input_I.txt");
  EXPECT_EQ(w.run("ulimit -v 250000; " + bin("parentdraw")), status_input);
  EXPECT_TRUE(w.read("stderr.txt")
                  .starts_with("error: cannot reserve the father probabilities (274 MB of "
                               "address space): Cannot allocate memory; raise the limit"))
      << w.read("stderr.txt");
  EXPECT_FALSE(w.exists("PROB_ID_FATHER.txt"));
  EXPECT_EQ(w.run("ulimit -v 450000; " + bin("parentdraw")), status_done) << w.read("stderr.txt");
}

// An input named as one of the program's own files, or a result named as
// the input, stops the run before the input is touched: a catalogue called
// LOGLIK.txt, a quakefit grid called u_xy.txt (written only after the
// search), a synthcat learning catalogue called scat2.txt, floorscan's
// report named as its catalogue.
struct input_kept_case {
  const char* name;
  const char* program;
  const char* folder;   // the fixtures under tests/data
  const char* answers;  // the stored answers in that folder
  const char* as;       // the program's answers file
  const char* input;    // the input file in the folder, copied under ...
  const char* named;    // ... this name, which the answers then give
  int line;             // on this answer line
  const char* says;
};

class InputKept : public ::testing::TestWithParam<input_kept_case> {};

TEST_P(InputKept, ARunNeverWritesOverItsInput) {
  const input_kept_case& c = GetParam();
  workdir w(std::string("input_kept_") + c.name);
  for (const auto& f : fs::directory_iterator(fs::path(TEST_DATA_DIR) / c.folder))
    if (f.is_regular_file()) w.copy_in(f.path(), f.path().filename().string());
  if (w.exists("catalog_space.txt"))
    w.copy_data_as(std::string(c.folder) + "/catalog_space.txt", "catalog.txt");
  w.copy_data_as(std::string(c.folder) + "/" + c.input, c.named);
  const std::string before = w.read(c.named);
  w.write(c.as,
          e2e::with_line(e2e::expected(std::string(c.folder) + "/" + c.answers), c.line, c.named));
  EXPECT_EQ(w.run_program(c.program), status_input);
  const std::string err = w.read("stderr.txt");
  EXPECT_NE(err.find(c.says), std::string::npos) << err;
  EXPECT_EQ(w.read(c.named), before);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, InputKept,
    ::testing::Values(
        input_kept_case{"fitscore", "fitscore", "fitscore", "input_space.txt", "input_LOGLIK.txt",
                        "catalog.txt", "LOGLIK.txt", 3,
                        "cannot take 'LOGLIK.txt' as an input: fitscore writes a result under "
                        "that name in this folder (LOGLIK.txt), which replaces it"},
        input_kept_case{"quakefit", "quakefit", "quakefit", "input_space.txt", "input_QF.txt",
                        "GRID_BACK.txt", "u_xy.txt", 22,
                        "input_QF.txt, line 22: the grid file 'u_xy.txt' bears the name of the "
                        "background shares this run writes when the search is over"},
        input_kept_case{"synthcat", "synthcat", "synthcat", "input_space_learn.txt",
                        "input_SIM.txt", "catalog.txt", "scat2.txt", 5,
                        "synthcat writes a result under that name in this folder (scat#.txt, # "
                        "a number)"},
        input_kept_case{"floorscan", "floorscan", "floorscan", "input_miyagi.txt", "inputb.txt",
                        "miyagi.txt", "miyagi.txt", 2,
                        "cannot write the result file 'miyagi.txt': it is the file 'miyagi.txt' "
                        "that this run reads, which it would replace"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that only other jobs of the program write is read: bgsplit's
// declustered catalogue decl.txt (a threshold job's) as the catalogue of a
// random job, which writes decl1.txt ...
TEST(InputKept, AFileOnlyOtherJobsWriteIsRead) {
  workdir w("input_other_jobs");
  w.copy_data("bgsplit", {"grid.txt"});
  w.copy_data_as("bgsplit/catalog.txt", "decl.txt");
  std::string answers = e2e::with_line(e2e::expected("bgsplit/input_time.txt"), 1, "decl.txt");
  answers = e2e::with_line(e2e::with_line(answers, 14, "1"), 15, "3");
  w.write("input_DECL.txt", answers);
  EXPECT_EQ(w.run_program("bgsplit"), status_done) << w.read("stderr.txt");
  EXPECT_TRUE(w.exists("decl3.txt"));
}

// floorscan's report, named in its answers, is never a file of the suite
// in the folder: its own log and results, another program's (which a run
// of it may be writing), an answers file, the lock file.
TEST(InputKeptOwn, AReportNamedAsAFileOfTheSuiteStops) {
  const std::pair<const char*, const char*> cases[] = {
      {"GR_LAW.txt", "a file of floorscan"},
      {"out.tmp", "a file of floorscan"},
      {"logB.txt", "a file of floorscan"},
      {"PAR_ETAS.txt", "a file of quakefit"},
      {"input_QF.txt", "the answers file of quakefit"},
      {".etas.lock", "the folder's lock file"}};
  for (const auto& [name, owner] : cases) {
    workdir w(std::string("report_as_") + name);
    w.copy_data("floorscan", {"miyagi.txt"});
    w.write("inputb.txt", e2e::with_line(e2e::expected("floorscan/input_miyagi.txt"), 2, name));
    EXPECT_EQ(w.run_program("floorscan"), status_input) << name;
    EXPECT_EQ(w.read("stderr.txt"), std::string("error: inputb.txt, line 2: the report's name '") +
                                        name + "' is the name of " + owner +
                                        " in this folder; give the report another name\n");
  }
}

// kintree does not read the father indices while parentdraw runs in the
// folder, which writes them: it would take a cut file for the whole.  The
// parentdraw run is held at its start (its answers come through a pipe
// that is not yet written), after it has taken the folder.
TEST(FolderLock, AResultIsNotReadWhileAnotherProgramWritesIt) {
  workdir w("read_while_written");
  w.copy_data("bgsplit", {"catalog.txt", "grid.txt"});
  const std::string answers = e2e::expected("parentdraw/input_time.txt");
  w.write("input_I.txt", answers);
  ASSERT_EQ(w.run_program("parentdraw"), status_done) << w.read("stderr.txt");
  w.write("input_KT.txt", "10\n");
  fs::remove(w.path() / "input_I.txt");
  ASSERT_EQ(mkfifo((w.path() / "input_I.txt").c_str(), 0600), 0);
  {
    running draw(w, bin("parentdraw"));
    ASSERT_TRUE(draw.wait_until([&] { return fs::file_size(w.path() / "logI.txt") == 0; }));
    const side_run kin = run_beside(w, bin("kintree"));
    EXPECT_EQ(kin.status, status_input);
    EXPECT_TRUE(std::regex_match(
        kin.err, std::regex("error: cannot take 'INDEX_ID_FATHER.txt' as an input now: "
                            "parentdraw \\(process [0-9]+\\) is running in this folder and "
                            "writes that file; wait for it to end\n")))
        << kin.err;
    std::ofstream(w.path() / "input_I.txt") << answers;
    EXPECT_EQ(draw.wait(), status_done);
  }
  EXPECT_EQ(run_beside(w, bin("kintree")).status, status_done);
}

// A second synthcat refuses to start, before it touches a file; a killed
// run leaves no hold behind; a program of other files runs beside.
TEST(FolderLock, ASecondRunRefusesAKilledRunBlocksNothing) {
  workdir w("lock_synthcat");
  synthcat_job(w, 99999);
  fitscore_job(w);
  {
    running first(w, bin("synthcat"));
    ASSERT_TRUE(first.wait_until([&] { return w.exists("scat2.txt"); }));
    const side_run second = run_beside(w, bin("synthcat"));
    EXPECT_EQ(second.status, status_input);
    EXPECT_EQ(second.err,
              in_use(w, "synthcat (process " + std::to_string(first.pid()) + ")", "synthcat"));
    EXPECT_EQ(run_beside(w, bin("fitscore")).status, status_done);
    first.signal(SIGKILL);
    EXPECT_EQ(first.wait(), 128 + SIGKILL);
  }
  for (const auto& f : fs::directory_iterator(w.path()))
    if (f.path().filename().string().starts_with("scat")) fs::remove(f.path());
  synthcat_job(w, 3);
  EXPECT_EQ(w.run_program("synthcat"), status_done) << w.read("stderr.txt");
  EXPECT_EQ(whole_catalogues(w), 3);
  EXPECT_EQ(w.read(".etas.lock"), "");
}

// The twins share a hold; the processes of one launch do not block one
// another, and the launch keeps the folder while any of them runs (rank 0
// of fitcheck_multi has long finished its part).
TEST(FolderLockMulti, TwinsShareTheFolderHold) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("lock_twins");
  fitcheck_job(w, "input_time.txt", 99999);
  {
    running single(w, bin("fitcheck"));
    ASSERT_TRUE(single.wait_until([&] { return w.exists("fitcheck.txt"); }));
    const side_run twin = run_beside(w, mpiexec(2, "fitcheck_multi"));
    EXPECT_EQ(twin.status, status_input);
    EXPECT_EQ(twin.err, in_use(w, "fitcheck (process " + std::to_string(single.pid()) + ")",
                               "fitcheck_multi"));
    single.signal(SIGTERM);
    EXPECT_EQ(single.wait(), 128 + SIGTERM);
  }
  running launch(w, mpiexec(3, "fitcheck_multi"));
  ASSERT_TRUE(launch.wait_until([&] {
    return w.read("stdout.txt").find("end process           0") != std::string::npos &&
           w.exists("fitcheck2.txt");
  }));
  const side_run single = run_beside(w, bin("fitcheck"));
  EXPECT_EQ(single.status, status_input);
  EXPECT_TRUE(std::regex_match(
      single.err,
      std::regex("error: the folder '.*' is in use by fitcheck_multi \\(process [0-9]+\\), "
                 "which writes the same files; wait for it to end or run fitcheck in "
                 "another folder\n")))
      << single.err;
  launch.signal(SIGTERM);
  launch.wait();
}

}  // namespace
