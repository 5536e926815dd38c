// Files for the tests: whole files written and read back, and a scratch
// directory of its own per test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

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

// A fresh directory under the system's temporary directory; removed at the
// end of its scope unless keep() was called (to look at a failure).
class scratch {
 public:
  explicit scratch(const std::string& name)
      : dir_(fs::temp_directory_path() / ("etas_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~scratch() {
    if (!keep_) fs::remove_all(dir_);
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  void keep() { keep_ = true; }
  const fs::path& path() const { return dir_; }
  fs::path operator/(const std::string& f) const { return dir_ / f; }
  std::string file(const std::string& f) const { return (dir_ / f).string(); }
  std::string write(const std::string& f, const std::string& text) const {
    spit(dir_ / f, text);
    return file(f);
  }
  std::string read(const std::string& f) const { return slurp(dir_ / f); }
  bool exists(const std::string& f) const { return fs::exists(dir_ / f); }

 private:
  fs::path dir_;
  bool keep_ = false;
};

}  // namespace testfiles
