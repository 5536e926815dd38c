// Internals of the record I/O layer shared by its sources (fio_units.cpp
// keeps the units, fio_read.cpp and fio_write.cpp read and write them); the
// programs use fio.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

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
// The file of a unit opened for writing.
std::FILE* writing_file(int unit);

}  // namespace fio_detail
