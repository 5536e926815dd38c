// The record layer's guards: a write that fails stops the run and leaves no
// cut record; a stop signal removes the open result files and keeps the
// rest; the folder lock keeps apart the runs of programs that write the
// same files and nobody else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core_testutil.h"
#include "fio.h"
#include "units.h"

namespace {
namespace fs = std::filesystem;

// ---------------------------------------------------------- write faults

// A file-size limit of 4096 bytes: the fifth line of 1000 bytes after a
// 12-byte start goes only in part.  The appended file and the log are cut
// back to their last whole line; the result open beside them is removed.
TEST(WriteFaultDeath, TheLogAndAnAppendedFileKeepTheirWholeLines) {
  for (int unit : {log_unit, 11}) {
    core_test::scratch dir("wfault_cut");
    dir.write("added.txt", "first stage\n");
    const std::string target = dir.file(unit == log_unit ? "log.txt" : "added.txt");
    const std::string line = std::string(999, 'x') + "\n";
    auto run = [&] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      open_unknown(8, dir.file("result.txt"));
      wfree(8, 1, 2, 3);
      if (unit == log_unit) {
        open_unknown(log_unit, target);
        write_raw(log_unit, "first stage\n");
      } else {
        open_append(unit, target);
      }
      for (int i = 0; i < 5; ++i) write_raw(unit, line);
      stop_run();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_input),
                "^error: cannot write file '" + target + "': File too large\n$");
    EXPECT_EQ(core_test::slurp(target), "first stage\n" + line + line + line + line);
    EXPECT_FALSE(dir.exists("result.txt"));
  }
}

// The files of a run part-way through: a log line, a finished result, an
// appended file (that held "first stage" before), a result still open.
void a_run_half_done(const core_test::scratch& dir) {
  open_unknown(log_unit, dir.file("log.txt"));
  wfree(log_unit, "a log line");
  open_unknown(8, dir.file("done.txt"));
  wfree(8, 1);
  close_unit(8);
  open_append(11, dir.file("added.txt"));
  wfree(11, "second stage");
  open_unknown(9, dir.file("open.txt"));
  wfree(9, 2);
  open_unknown(12, "/dev/null");
}

// What stays of it: all but the open result, which stays when `open_kept`.
void expect_what_stays(const core_test::scratch& dir, bool open_kept) {
  EXPECT_EQ(dir.read("log.txt"), free_record({"a log line"}));
  EXPECT_EQ(dir.read("done.txt"), free_record({1}));
  EXPECT_EQ(dir.read("added.txt"), "first stage\n" + free_record({"second stage"}));
  EXPECT_EQ(dir.exists("open.txt"), open_kept);
  if (open_kept) {
    EXPECT_EQ(dir.read("open.txt"), free_record({2}));
  }
  EXPECT_TRUE(fs::exists("/dev/null"));
}

// A result that fails in the middle of the run (more than the 64 KB of its
// buffer) stops it there: the results still open go, the finished one, the
// log and an appended file stay.  One that fails when the run closes it at
// the end goes alone: the others are finished and stay.
TEST(WriteFaultDeath, AResultThatCannotBeWritten) {
  for (bool at_end : {false, true}) {
    core_test::scratch dir(at_end ? "wfault_end" : "wfault_mid");
    dir.write("added.txt", "first stage\n");
    fs::create_symlink("/dev/full", dir / "full.txt");
    auto run = [&] {
      a_run_half_done(dir);
      open_unknown(10, dir.file("full.txt"));
      write_raw(10, std::string(at_end ? 10 : 100000, 'x'));
      write_raw(10, "\n");
      stop_run();
    };
    EXPECT_EXIT(
        run(), ::testing::ExitedWithCode(status_input),
        "^error: cannot write file '" + dir.file("full.txt") + "': No space left on device\n$");
    expect_what_stays(dir, at_end);
    EXPECT_TRUE(fs::is_symlink(dir / "full.txt"));
  }
}

// A result whose name is a symbolic link: the file it leads to is the
// result, and a failed run or a signal removes that file, not the link
// alone (which would leave the file cut).
TEST(WriteFaultDeath, AResultBehindALinkIsRemovedItself) {
  for (bool by_signal : {false, true}) {
    core_test::scratch dir(by_signal ? "link_signal" : "link_fault");
    fs::create_directory(dir / "store");
    fs::create_symlink(dir / "store" / "kept.txt", dir / "result.txt");
    auto run = [&] {
      catch_stop_signals();
      open_unknown(8, dir.file("result.txt"));
      write_raw(8, std::string(100000, 'x'));
      if (by_signal) raise(SIGTERM);
      fatal("the input could not be read");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(by_signal ? 128 + SIGTERM : status_input), "");
    EXPECT_FALSE(fs::exists(dir / "store" / "kept.txt")) << by_signal;
  }
}

// Two units of one run on one file (a report named as the log), or a
// result on the folder's lock file (closing it would drop the lock): the
// second open stops before the file is touched.
TEST(WriteFaultDeath, AFileTheRunWritesOrItsLockIsNotOpenedAgain) {
  core_test::scratch dir("written_twice");
  auto twice = [&] {
    open_unknown(log_unit, dir.file("log.txt"));
    wfree(log_unit, "a log line");
    open_unknown(8, dir.file("log.txt"));
  };
  EXPECT_EXIT(twice(), ::testing::ExitedWithCode(status_input),
              "cannot write the result file '.*log.txt': it is the file '.*log.txt' that this "
              "run is writing \\(its log or another result\\)");
  EXPECT_EQ(dir.read("log.txt"), free_record({"a log line"}));
  // A finished result under a second name (a link): refused too, while
  // reopening the same name replaces the file as ever.
  fs::create_symlink(dir / "first.txt", dir / "second.txt");
  auto linked = [&] {
    open_unknown(8, dir.file("first.txt"));
    wfree(8, 1);
    close_unit(8);
    open_unknown(8, dir.file("first.txt"));
    wfree(8, 2);
    close_unit(8);
    open_unknown(9, dir.file("second.txt"));
  };
  EXPECT_EXIT(linked(), ::testing::ExitedWithCode(status_input),
              "cannot write the result file '.*second.txt': it is the file '.*first.txt' that "
              "this run has written");
  EXPECT_EQ(dir.read("first.txt"), free_record({2}));
  auto lock = [&] {
    if (chdir(dir.path().c_str()) != 0) std::abort();
    if (!claim_folder("fitscore", false).empty()) std::abort();
    open_unknown(8, ".etas.lock");
  };
  EXPECT_EXIT(lock(), ::testing::ExitedWithCode(status_input),
              "cannot write the result file '.etas.lock': it is the folder's lock file");
}

// ------------------------------------------------------------ stop signals

struct stop_case {
  int sig;
  const char* name;
};

TEST(StopSignalDeath, OpenResultsGoTheRestStays) {
  for (const stop_case& s :
       {stop_case{SIGINT, "SIGINT"}, stop_case{SIGTERM, "SIGTERM"}, stop_case{SIGHUP, "SIGHUP"},
        stop_case{SIGPIPE, "SIGPIPE"}, stop_case{SIGXCPU, "SIGXCPU"}, stop_case{SIGUSR1, "SIGUSR1"},
        stop_case{SIGUSR2, "SIGUSR2"}, stop_case{SIGALRM, "SIGALRM"},
        stop_case{SIGVTALRM, "SIGVTALRM"}, stop_case{SIGPROF, "SIGPROF"}}) {
    core_test::scratch dir(std::string("signal_") + s.name);
    dir.write("added.txt", "first stage\n");
    auto run = [&] {
      catch_stop_signals();
      a_run_half_done(dir);
      raise(s.sig);
      stop_run();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(128 + s.sig),
                std::string("^ended by ") + s.name +
                    " \\(signal [0-9]+\\): the result files it was writing are removed\n$");
    expect_what_stays(dir, false);
  }
}

// nohup, or a background job of a script: a signal ignored from the start
// stays ignored.
TEST(StopSignalDeath, ASignalIgnoredFromTheStartStaysIgnored) {
  core_test::scratch dir("signal_ignored");
  auto run = [&] {
    signal(SIGHUP, SIG_IGN);
    catch_stop_signals();
    open_unknown(8, dir.file("open.txt"));
    wfree(8, 1);
    raise(SIGHUP);
    stop_run();
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_done), "");
  EXPECT_EQ(dir.read("open.txt"), free_record({1}));
}

// ------------------------------------------------------------ folder lock

// A process that takes the folder `dir` for `program` (as the first process
// of a launch, or joining a launch's hold) and keeps it until it is killed.
class holder {
 public:
  enum kind { single, launch, join };
  holder(const fs::path& dir, const char* program, kind k) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (chdir(dir.c_str()) != 0) _exit(3);
      if (k == join)
        join_folder(program);
      else if (!claim_folder(program, k == launch).empty())
        _exit(4);
      if (write(ready[1], "x", 1) != 1) _exit(5);
      for (;;) pause();
    }
    close(ready[1]);
    char c;
    held_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~holder() { end(); }
  holder(const holder&) = delete;
  holder& operator=(const holder&) = delete;
  bool held() const { return held_; }
  // Killed outright: the hold goes with the process.
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// What claim_folder says in another process: "" when the folder is free.
std::string claim_in(const fs::path& dir, const char* program) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (chdir(dir.c_str()) != 0) _exit(3);
    const std::string said = claim_folder(program, false);
    (void)!write(out[1], said.data(), said.size());
    _exit(0);
  }
  close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, n);
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return said;
}

struct family_case {
  const char* holds;
  const char* starts;
  const char* names;  // who is named as the holder, "" when the start is free
};

TEST(FolderLock, ProgramsThatWriteTheSameFilesKeepApart) {
  const family_case cases[] = {
      {"synthcat", "synthcat", "synthcat"},
      {"quakefit", "quakefit_multi", "quakefit or quakefit_multi"},
      {"fitcheck_multi", "fitcheck", "fitcheck or fitcheck_multi"},
      {"parentdraw", "parentdraw_multi", "parentdraw or parentdraw_multi"},
      {"outlookmap", "mapmedian", "outlookmap, outlookmap_multi or mapmedian"},
      {"mapmedian", "outlookmap_multi", "outlookmap, outlookmap_multi or mapmedian"},
      {"fitscore", "fitscore_scan", ""},
      {"synthcat", "fitcheck", ""},
      {"bgsplit", "bgodds", ""},
  };
  for (const family_case& c : cases) {
    core_test::scratch dir("lock_family");
    holder h(dir.path(), c.holds, holder::single);
    ASSERT_TRUE(h.held()) << c.holds;
    const std::string said = claim_in(dir.path(), c.starts);
    if (*c.names == '\0') {
      EXPECT_EQ(said, "") << c.holds << " / " << c.starts;
    } else {
      // The holder here is the test, no program of the family: the family
      // is named.
      EXPECT_EQ(said, "the folder '" + fs::canonical(dir.path()).string() + "' is in use by " +
                          c.names + ", which writes the same files; wait for it to end or run " +
                          c.starts + " in another folder");
    }
    h.end();
    EXPECT_EQ(claim_in(dir.path(), c.starts), "") << "after " << c.holds << " ended";
    EXPECT_EQ(dir.read(".etas.lock"), "");
  }
}

// The processes of a launch share the hold of the first: the folder stays
// held while any of them runs, and nobody else takes it meanwhile.
TEST(FolderLock, ALaunchHoldsTheFolderWhileAnyProcessRuns) {
  core_test::scratch dir("lock_launch");
  holder first(dir.path(), "quakefit_multi", holder::launch);
  ASSERT_TRUE(first.held());
  holder second(dir.path(), "quakefit_multi", holder::join);
  ASSERT_TRUE(second.held());
  EXPECT_NE(claim_in(dir.path(), "quakefit_multi"), "");
  first.end();
  EXPECT_NE(claim_in(dir.path(), "quakefit"), "");
  EXPECT_NE(claim_in(dir.path(), "quakefit_multi"), "");
  second.end();
  EXPECT_EQ(claim_in(dir.path(), "quakefit_multi"), "");
}

// A stale lock file (a run killed outright) holds nothing.
// A lock file that a run under a umask without write created stays
// writable for the next run; one that cannot be opened (a directory of that
// name) leaves the run unguarded, and it says so.
TEST(FolderLock, AnUnlockableFolderIsSaidAndAUmaskDoesNotMakeOne) {
  core_test::scratch dir("lock_umask");
  auto created = [&] {
    if (chdir(dir.path().c_str()) != 0) std::abort();
    umask(0222);
    _exit(claim_folder("fitscore", false).empty() ? 0 : 1);
  };
  EXPECT_EXIT(created(), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE((fs::status(dir / ".etas.lock").permissions() & fs::perms::owner_write) !=
              fs::perms::none);
  core_test::scratch other("lock_unlockable");
  fs::create_directory(other / ".etas.lock");
  auto unguarded = [&] {
    if (chdir(other.path().c_str()) != 0) std::abort();
    _exit(claim_folder("fitscore", false).empty() ? 0 : 1);
  };
  EXPECT_EXIT(unguarded(), ::testing::ExitedWithCode(0),
              "^warning: the folder '.*lock_unlockable.*' cannot be locked \\(.etas.lock: Is a "
              "directory\\): a second run of fitscore or of a program that writes the same "
              "files would not be refused here\n$");
}

TEST(FolderLock, AnOldLockFileBlocksNothing) {
  core_test::scratch dir("lock_stale");
  dir.write(".etas.lock", "");
  EXPECT_EQ(claim_in(dir.path(), "synthcat"), "");
}

}  // namespace
