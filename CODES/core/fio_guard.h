// Inside the record layer: the table of open result files that the stop
// signals remove (fio_guard.cpp), kept by the unit table (fio_units.cpp).
#pragma once

#include <signal.h>

#include <string>

namespace fio_detail {

// A created result file into the table (its slot) and out of it again
// (the slot becomes -1).
int track(const std::string& path);
void untrack(int& slot);

// Holds the stop signals back while a file is created or closed and its
// slot filled or emptied, so that a signal never finds a file half
// accounted for.
class signal_hold {
 public:
  signal_hold();
  ~signal_hold();
  signal_hold(const signal_hold&) = delete;
  signal_hold& operator=(const signal_hold&) = delete;

 private:
  sigset_t old_;
};

}  // namespace fio_detail
