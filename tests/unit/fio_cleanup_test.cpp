// A failed run leaves no result file cut short: what it still had open for
// writing is removed, the log and everything else stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core_testutil.h"
#include "fio.h"
#include "units.h"

namespace {

// Each pass runs the lambda in the child process of a death test, so the units are opened there
// and the checks below see only what that process left on disk. With job false the run ends in
// fatal and status_input, with job true in stop_job and status_job.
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
      // Closing makes done.txt a finished result, which the failure must spare. Unit 8 is then
      // free for replaced.txt, which is still open at the end.
      close_unit(8);
      open_unknown(8, dir.file("replaced.txt"));
      wfree(8, 4);
      // Nothing is written to this one: being open for writing is enough for a result to be
      // removed.
      open_unknown(9, dir.file("empty.txt"));
      open_append(11, dir.file("added.txt"));
      wfree(11, "second stage");
      open_unknown(12, "/dev/null");
      // stop_job must not return, or fatal would end the run with status_input and the job pass
      // would fail.
      if (job) stop_job("the data did not allow it");
      fatal("the input could not be read");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(job ? status_job : status_input), "");
    EXPECT_EQ(dir.read("log.txt"), free_record({"a log line"}));
    EXPECT_EQ(dir.read("done.txt"), free_record({1, 2, 3}));
    EXPECT_EQ(dir.read("earlier.txt"), "a file of an earlier run\n");
    EXPECT_EQ(dir.read("added.txt"), "first stage\n" + free_record({"second stage"}));
    // The file goes altogether; the text it held before the run is not brought back.
    EXPECT_FALSE(core_test::fs::exists(dir / "replaced.txt"));
    EXPECT_FALSE(core_test::fs::exists(dir / "empty.txt"));
    EXPECT_TRUE(core_test::fs::exists("/dev/null"));
  }
}

TEST(FailedRunDeath, ANormalStopKeepsEverything) {
  core_test::scratch dir("cleanup_normal");
  auto run = [&] {
    open_unknown(8, dir.file("open.txt"));
    wfree(8, 5);
    // Unit 8 is still open here, so the record just written has to reach the file through stop_run
    // itself.
    stop_run();
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_done), "");
  EXPECT_EQ(dir.read("open.txt"), free_record({5}));
}

// A result written over a file the run reads (by its name, a hard link or a
// symbolic link, replaced or added to) is refused before the input is
// touched; another file, or a device such as /dev/null, is written.
TEST(FailedRunDeath, AResultThatIsAnInputIsRefusedAndTheInputStays) {
  core_test::scratch dir("result_is_input");
  const std::string catalogue = "2003 7 26 0 0 0.0 38.4 141.2 3.1 10.0\n";
  dir.write("cat.txt", catalogue);
  // Both links lead to the data of cat.txt under other names, so comparing names alone would miss
  // them.
  core_test::fs::create_hard_link(dir / "cat.txt", dir / "hard.txt");
  core_test::fs::create_symlink(dir / "cat.txt", dir / "soft.txt");
  struct result_case {
    const char* name;
    bool append;
  } cases[] = {{"cat.txt", false}, {"hard.txt", true}, {"soft.txt", false}};
  for (const result_case& c : cases) {
    auto run = [&] {
      open_unknown(9, dir.file("report.txt"));
      open_old(8, dir.file("cat.txt"));
      // The input is closed before the result is opened, so the refusal has to cover files already
      // read, not just those still open.
      close_unit(8);
      if (c.append)
        open_append(10, dir.file(c.name));
      else
        open_unknown(10, dir.file(c.name));
      wfree(10, "a result");
      stop_run();
    };
    // The message names the result as the run gave it and the input it matches; for hard.txt,
    // which is appended, it ends in "add to", for the other two in "replace".
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_input),
                "cannot write the result file '.*" + std::string(c.name) +
                    "': it is the file '.*cat.txt' that this run reads, which it would " +
                    (c.append ? "add to" : "replace"))
        << c.name;
    EXPECT_EQ(dir.read("cat.txt"), catalogue) << c.name;
    // report.txt was opened before the refusal, so it goes like the open result of any failed run.
    EXPECT_FALSE(core_test::fs::exists(dir / "report.txt")) << c.name;
  }
  auto other = [&] {
    open_old(8, dir.file("cat.txt"));
    // The same device is read here and written below on unit 11, which must not count as a result
    // over an input.
    open_old(7, "/dev/null");
    open_unknown(10, dir.file("report.txt"));
    open_unknown(11, "/dev/null");
    wfree(10, "a result");
    stop_run();
  };
  EXPECT_EXIT(other(), ::testing::ExitedWithCode(status_done), "");
  EXPECT_EQ(dir.read("report.txt"), free_record({"a result"}));
}

}  // namespace
