// Helpers of the end-to-end tests: a fresh working directory per test, the
// built programs run inside it, result files read back whole.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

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
