// A failed run leaves no result file cut short: what it still had open for
// writing is removed, the log and everything else stay.
#include <gtest/gtest.h>

#include <string>

#include "core_testutil.h"
#include "fio.h"
#include "units.h"

namespace {

// EXPECT_EXIT runs the lambda in a child process, so the parent can inspect what the child left on
// disk. Both ways of failing are tried, fatal and stop_job, each in its own directory.
TEST(FailedRunDeath, OpenResultFilesGoTheRestStays) {
  for (bool job : {false, true}) {
    core_test::scratch dir(job ? "cleanup_job" : "cleanup_fatal");
    dir.write("earlier.txt", "a file of an earlier run\n");
    dir.write("replaced.txt", "an earlier result, replaced by this run\n");
    dir.write("added.txt", "first stage\n");
    auto run = [&] {
      open_unknown(log_unit, dir.file("log.txt"));
      wfree(log_unit, "a log line");
      open_unknown(8, dir.file("done.txt"));
      wfree(8, 1, 2, 3);
      close_unit(8);
      // Unit 8 was closed before this, so done.txt no longer counts as open and stays;
      // replaced.txt is still open at the stop and goes, although a file of that name existed
      // before the run.
      open_unknown(8, dir.file("replaced.txt"));
      wfree(8, 4);
      open_unknown(9, dir.file("empty.txt"));
      // A file opened for append is kept with both stages, although unit 11 is still open at the
      // stop.
      open_append(11, dir.file("added.txt"));
      wfree(11, "second stage");
      open_unknown(12, "/dev/null");
      if (job) stop_job("the data did not allow it");
      fatal("the input could not be read");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(job ? status_job : status_input), "");
    EXPECT_EQ(dir.read("log.txt"), free_record({"a log line"}));
    EXPECT_EQ(dir.read("done.txt"), free_record({1, 2, 3}));
    EXPECT_EQ(dir.read("earlier.txt"), "a file of an earlier run\n");
    EXPECT_EQ(dir.read("added.txt"), "first stage\n" + free_record({"second stage"}));
    EXPECT_FALSE(core_test::fs::exists(dir / "replaced.txt"));
    EXPECT_FALSE(core_test::fs::exists(dir / "empty.txt"));
    EXPECT_TRUE(core_test::fs::exists("/dev/null"));
  }
}

// Counterpart of the failing case: a stop with status_done keeps a file that is still open, with
// its record written out.
TEST(FailedRunDeath, ANormalStopKeepsEverything) {
  core_test::scratch dir("cleanup_normal");
  auto run = [&] {
    open_unknown(8, dir.file("open.txt"));
    wfree(8, 5);
    stop_run();
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_done), "");
  EXPECT_EQ(dir.read("open.txt"), free_record({5}));
}

}  // namespace
