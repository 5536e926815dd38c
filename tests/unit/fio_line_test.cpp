// Records confined to one line: a short line is reported, not completed from
// the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fio.h"
#include "test_files.h"

namespace {

TEST(ReadLineItems, OneLinePerRecord) {
  testfiles::scratch dir("fio_line");
  open_old(11, dir.write("records.txt",
                         "1 2 3 4\n"   // more values than asked: the rest is ignored
                         "\n  \t\n"    // blank lines are passed over
                         "5, 6\n"      // commas separate too; one value short
                         "7 8 9\n"));
  float a = 0, b = 0, c = 0;
  const std::vector<rtarget> items = {&a, &b, &c};
  struct want {
    int count;
    float a, b;
    long line;
  };
  for (const want& w : {want{3, 1, 2, 1}, want{2, 5, 6, 4}, want{3, 7, 8, 5}}) {
    EXPECT_EQ(read_line_items(11, "record", items), w.count);
    EXPECT_EQ(a, w.a);
    EXPECT_EQ(b, w.b);
    EXPECT_EQ(where_read(11), dir.file("records.txt") + ", line " + std::to_string(w.line));
  }
  EXPECT_EQ(read_line_items(11, "record", items), -1);
  close_all_units();
}

}  // namespace
