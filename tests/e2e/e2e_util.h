// Helpers of the end-to-end tests: a fresh working directory per test, the
// built programs run inside it, result files read back whole.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "fio.h"  // the exit statuses
#include "test_files.h"

namespace e2e {

namespace fs = std::filesystem;
using testfiles::slurp;
using testfiles::spit;

// A working directory of its own, kept after a failing test for a look.
class workdir : public testfiles::scratch {
 public:
  explicit workdir(const std::string& name) : scratch("e2e_" + name) {}
  ~workdir() {
    if (::testing::Test::HasFailure()) keep();
  }
  void copy_in(const fs::path& from, const std::string& as) const {
    fs::copy_file(from, path() / as, fs::copy_options::overwrite_existing);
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

inline std::string expected(const std::string& rel) {
  return slurp(fs::path(TEST_DATA_DIR) / rel);
}

}  // namespace e2e
