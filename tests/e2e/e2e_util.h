// Helpers of the end-to-end tests: a fresh working directory per test, the
// built programs run inside it, result files read back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A working directory of its own, removed at the end of the test.
class workdir {
 public:
  explicit workdir(const std::string& name) {
    dir_ = fs::temp_directory_path() /
           ("etas_e2e_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~workdir() {
    if (!::testing::Test::HasFailure()) fs::remove_all(dir_);
  }
  const fs::path& path() const { return dir_; }
  fs::path operator/(const std::string& f) const { return dir_ / f; }
  void write(const std::string& f, const std::string& text) const { spit(dir_ / f, text); }
  std::string read(const std::string& f) const { return slurp(dir_ / f); }
  bool exists(const std::string& f) const { return fs::exists(dir_ / f); }
  void copy_in(const fs::path& from, const std::string& as) const {
    fs::copy_file(from, dir_ / as, fs::copy_options::overwrite_existing);
  }
  // Runs a command inside the directory with stdout and stderr captured in
  // files; returns the exit status.
  int run(const std::string& command) const {
    const std::string cmd = "cd '" + dir_.string() + "' && " + command +
                            " > stdout.txt 2> stderr.txt";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  int run_program(const std::string& program) const {
    return run(std::string(BIN_DIR) + "/" + program);
  }

 private:
  fs::path dir_;
};

inline std::string expected(const std::string& rel) {
  return slurp(fs::path(TEST_DATA_DIR) / rel);
}

}  // namespace e2e
