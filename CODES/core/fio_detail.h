// Internals of the record I/O layer shared by its sources (fio_units.cpp
// keeps the units, fio_read.cpp and fio_write.cpp read and write them); the
// programs use fio.h.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace fio_detail {

// One line of a reading unit, without its line end; data is null at end of
// file.
struct line_view {
  const char* data;
  std::size_t size;
  long number;              // 1-based line number in the file
  const std::string* file;  // file name, for messages
  bool answers;             // a line of the answers file (open_answers_file)
};
// The next line of a unit opened for reading; false at the end of the file.
bool next_line(int unit, line_view& out);
// Every character of s a blank of the readers (space, tab, carriage return,
// form feed, vertical tab); true for "".
bool blank_text(std::string_view s);
// One record (or raw text) onto a unit opened for writing or the screen,
// checked: a write that fails stops the run (fio.h).
void write_bytes(int unit, std::string_view bytes);

// The open result files the stop signals remove (fio_guard.cpp): a created
// result file into the table (its slot) and out of it again (the slot
// becomes -1).
int track(const std::string& path, int fd);
void untrack(int& slot);

// Stops the run (fatal) when path, about to be opened for reading, names a
// file that the running program writes in the working folder
// (fio_guard.cpp): the run would replace its own input.
void refuse_own_file(const std::string& path);
// The inode of the working folder's lock file (fio_guard.cpp), which no
// result may be written to: closing any descriptor of it would drop the
// run's lock.
bool is_lock_file(dev_t dev, ino_t ino);
// The program whose answers file is called name, or null (fio_units.cpp).
const char* answers_of(std::string_view name);
// The program whose answers file in the working folder is the file
// (dev, ino), or null.
const char* answers_at(dev_t dev, ino_t ino);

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
