// Helpers of the end-to-end tests: a fresh working directory per test, the
// built programs run inside it, result files read back whole.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "fio.h"  // the exit statuses
#include "test_files.h"
#include "test_text.h"

namespace e2e {

namespace fs = std::filesystem;
using testfiles::slurp;
using testfiles::spit;
using testtext::lines_of;
using testtext::rows_of;
using testtext::with_line;

// A working directory of its own, removed at the end of its scope; kept
// after a failing test for a look, with its path on standard error.
class workdir : public testfiles::scratch {
 public:
  explicit workdir(const std::string& name) : scratch("e2e_" + name) {}
  ~workdir() {
    if (::testing::Test::HasFailure()) {
      keep();
      std::fprintf(stderr, "kept for a look: %s\n", path().c_str());
    }
  }
  void copy_in(const fs::path& from, const std::string& as) const {
    fs::copy_file(from, path() / as, fs::copy_options::overwrite_existing);
  }
  // The stored files of tests/data/<folder>, under their own names.
  void copy_data(const std::string& folder, std::initializer_list<const char*> files) const {
    for (const char* f : files) copy_in(fs::path(TEST_DATA_DIR) / folder / f, f);
  }
  // The stored file tests/data/<rel> as `as`.
  void copy_data_as(const std::string& rel, const std::string& as) const {
    copy_in(fs::path(TEST_DATA_DIR) / rel, as);
  }
  // Runs a command inside the directory with stdout and stderr captured in
  // files; returns the exit status.
  int run(const std::string& command) const {
    const std::string cmd =
        "cd '" + path().string() + "' && " + command + " > stdout.txt 2> stderr.txt";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  int run_program(const std::string& program) const {
    return run(std::string(BIN_DIR) + "/" + program);
  }
  // The same under the frozen clock of tests/clock_shim: a clock-seeded
  // program then draws the same numbers on every run, so that a test of its
  // statistics checks one fixed draw and cannot fail by chance.
  int run_program_frozen(const std::string& program) const {
    return run(std::string("env LD_PRELOAD=") + CLOCK_SHIM +
               " ETAS_FAKE_CLOCK_MS=1767225600123 TZ=UTC " + BIN_DIR + "/" + program);
  }
};

// A command started in a working directory and left running (its screen
// and standard error in stdout.txt and stderr.txt), to be waited for or
// signalled.  The command is exec'd by the shell: the process is the
// program itself (or the launcher).  Killed at the end of its scope if it
// still runs.
class running {
 public:
  running(const workdir& w, const std::string& command) {
    const std::string cmd =
        "cd '" + w.path().string() + "' && exec " + command + " > stdout.txt 2> stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~running() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  running(const running&) = delete;
  running& operator=(const running&) = delete;
  pid_t pid() const { return pid_; }
  // Waits up to `seconds` for `ready` to hold; false if it never did or the
  // command ended first.
  bool wait_until(const std::function<bool()>& ready, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      if (waitpid(pid_, &raw_, WNOHANG) == pid_) {
        status_ = decode(raw_);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void signal(int sig) const { kill(pid_, sig); }
  // The exit status, 128 + the signal for a process killed by one; -1 when
  // it did not end within `seconds` (it is then killed).
  int wait(double seconds = 10) {
    if (status_ >= 0) return status_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &raw_, WNOHANG) == pid_) return status_ = decode(raw_);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  static int decode(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
  }
  pid_t pid_ = -1;
  int raw_ = 0;
  int status_ = -1;
};

inline std::string expected(const std::string& rel) { return slurp(fs::path(TEST_DATA_DIR) / rel); }

// The MPI launcher found at configuration, or "" when there is none (the
// multi-process tests are then skipped).
inline std::string mpi_launcher() {
  const std::string launcher = MPIEXEC;
  return launcher.empty() || launcher.ends_with("-NOTFOUND") ? "" : launcher;
}

// A catalogue of n rows at one place (38.4 N, lon E, 10 km deep) and one
// magnitude, `step` hundredths of a second apart from minute `minute0` of
// the given day on; written as the catalogue files are, one event a line.
inline std::string crowded_catalogue(int n, int year, int month, int day, int minute0, long step,
                                     double lon, double mag) {
  std::string text;
  for (long i = 0; i < n; ++i) {
    const long cs = minute0 * 6000L + i * step;  // hundredths of a second since 00:00
    const long minutes = cs / 6000;
    char line[100];
    std::snprintf(line, sizeof line, "%4d %2d %2ld %2ld %2ld %6.2f %9.4f %9.4f %7.2f %5.2f\n", year,
                  month, day + minutes / 1440, minutes / 60 % 24, minutes % 60, (cs % 6000) / 100.0,
                  38.4, lon, 10.0, mag);
    text += line;
  }
  return text;
}

}  // namespace e2e
