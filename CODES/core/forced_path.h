// A vector path forced from the environment (ETAS_POWF_PATH,
// ETAS_DIST_PATH), so that a whole run can be compared with the path of
// another processor.  A path this processor does not have, or a name that
// is none, stops the program with status 2: a comparison must not pass on
// a path that never ran.  Shared records: none.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

template <class Path>
struct path_name {
  const char* name;
  Path path;
};

// Takes the path named by `variable` (when set) with take(path), which
// returns false where the processor does not have it.
template <class Path, std::size_t N>
void take_path_from_environment(const char* variable, const path_name<Path> (&names)[N],
                                bool (*take)(Path)) {
  const char* e = std::getenv(variable);
  if (!e || !*e) return;
  std::string expected;
  for (const auto& n : names) {
    if (std::strcmp(e, n.name) == 0) {
      if (take(n.path)) return;
      std::fprintf(stderr, "error: %s=%s: this processor does not have that path\n", variable, e);
      std::exit(2);
    }
    expected += (expected.empty() ? "" : ", ") + std::string(n.name);
  }
  std::fprintf(stderr, "error: %s=%s: expected one of %s\n", variable, e, expected.c_str());
  std::exit(2);
}
