// Helpers of the core unit tests: a scratch directory per test and whole
// files written and read back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace core_test {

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

// A fresh directory, removed at the end of its scope.
class scratch {
 public:
  explicit scratch(const std::string& name)
      : dir_(fs::temp_directory_path() /
             ("core_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~scratch() { fs::remove_all(dir_); }
  std::string file(const std::string& f) const { return (dir_ / f).string(); }
  std::string write(const std::string& f, const std::string& text) const {
    spit(dir_ / f, text);
    return file(f);
  }
  std::string read(const std::string& f) const { return slurp(dir_ / f); }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

}  // namespace core_test
