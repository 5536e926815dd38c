// The working catalogue steps: the two reads, the time-order check and the
// background density at the target events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "catalog.h"
#include "core_testutil.h"
#include "dates.h"
#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "worktables.h"

namespace {

// A catalogue of `n` events, one a day from 2 January 2000 at 00:00: times
// 1, 2, ... in days from year0 2000.
std::string daily_catalog(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i)
    s += "2000 1 " + std::to_string(i + 1) + " 0 0 0.0 42.0 13.0 5.0 3.0\n";
  return s;
}

// The window of catalogue f in days from year0 2000, mag0 3, depthmax 30.
window_answers window(const std::string& f, float tlearn, float tstart, float tend) {
  return {.itimeunit = 0,
          .year0 = 2000,
          .catfile = f,
          .mag0 = 3.0f,
          .depthmax = 30.0f,
          .tlearn = tlearn,
          .tstart = tstart,
          .tend = tend};
}

TEST(StepW, LearningThenTargetRowsWithTheirDates) {
  core_test::scratch dir("stepw_rows");
  const std::string f = dir.write("cat.txt", daily_catalog(6));
  ilog = 27;
  open_unknown(ilog, dir.file("log.txt"));
  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w_variant v;
  v.screen = false;
  // Learning (0.5, 3], target (3, 5]: events at 1, 2, 3 then 4, 5.
  step_w(window(f, 0.5f, 3.0f, 5.0f), v, nlearn, ntarget, ntot);
  close_unit(ilog);
  EXPECT_EQ(nlearn, 3);
  EXPECT_EQ(ntarget, 2);
  EXPECT_EQ(ntot, 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(cat.t[i], static_cast<float>(i));
    EXPECT_EQ(wdates.day1[i], i + 1);
  }
  EXPECT_EQ(dir.read("log.txt"),
            free_record({"ntot LEARNING", 3}) + free_record({"ntot TARGET", 2}));
}

TEST(StepWDeath, EmptyOrOverfullCatalogueStops) {
  core_test::scratch dir("stepw_limit");
  const std::string f = dir.write("cat.txt", daily_catalog(6));
  auto run = [&](const char* log, float tlearn, float tstart, float tend, step_w_variant v) {
    ilog = 27;
    open_unknown(ilog, dir.file(log));
    int nlearn = 0, ntarget = 0, ntot = 0;
    step_w(window(f, tlearn, tstart, tend), v, nlearn, ntarget, ntot);
    std::exit(7);  // not reached
  };
  step_w_variant v;
  v.screen = false;
  EXPECT_EXIT(run("none.txt", 10.0f, 20.0f, 30.0f, v), ::testing::ExitedWithCode(status_job),
              "no events in the window");
  EXPECT_EQ(dir.read("none.txt"), free_record({"ntot LEARNING", 0}) +
                                      free_record({"ntot TARGET", 0}) +
                                      free_record({"too many events"}));
  // A limit of 4 rows: 3 learning + 2 target events are too many; without
  // a message the log ends at the counts.
  v.total_limit = 4;
  v.message = false;
  EXPECT_EXIT(run("full.txt", 0.5f, 3.0f, 5.0f, v), ::testing::ExitedWithCode(status_job),
              "holds 5 events, more than the 4");
  EXPECT_EQ(dir.read("full.txt"),
            free_record({"ntot LEARNING", 3}) + free_record({"ntot TARGET", 2}));
}

// Times 1, 2, 2, 4, 5, 6, 4.5, 8: row 7 lies below rows 5 and 6 but not
// below rows 1 to 4; rows 2 and 3 share a time, which passes.
const char* row7_out_of_order =
    "2000 1 2 0 0 0.0 42.0 13.0 5.0 3.0\n"
    "2000 1 3 0 0 0.0 42.0 13.0 5.0 3.0\n"
    "2000 1 3 0 0 0.0 42.0 13.0 5.0 3.0\n"
    "2000 1 5 0 0 0.0 42.0 13.0 5.0 3.0\n"
    "2000 1 6 0 0 0.0 42.0 13.0 5.0 3.0\n"
    "2000 1 7 0 0 0.0 42.0 13.0 5.0 3.0\n"
    "2000 1 5 12 0 0.0 42.5 13.5 5.0 3.5\n"
    "2000 1 9 0 0 0.0 42.0 13.0 5.0 3.0\n";
const std::string row7_log_lines =
    free_record({7, 4.5f, 2000, 1, 5, 12, 0, 0.0f, 13.5f, 42.5f, 3.5f}) +
    free_record({5, 5.0f, 2000, 1, 6, 0, 0, 0.0f, 13.0f, 42.0f, 3.0f});

// Runs `reads` with the log open on log.txt of dir: it must stop the job
// with `message`.
template <class F>
void stops_job(const core_test::scratch& dir, F reads, const std::string& message) {
  auto run = [&] {
    ilog = 27;
    open_unknown(ilog, dir.file("log.txt"));
    reads();
    std::exit(7);  // not reached
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(status_job), message);
}

TEST(StepTDeath, FirstPairOutOfOrderIsReportedLaterRowFirst) {
  core_test::scratch dir("stept_order");
  const std::string f = dir.write("cat.txt", row7_out_of_order);
  const std::string want =
      free_record({"ntot LEARNING", 8}) + free_record({"ntot TARGET", 0}) + row7_log_lines;
  // The same stop whether the pair tables are filled or only checked.
  for (bool tables : {true, false}) {
    SCOPED_TRACE(tables ? "tables" : "check only");
    stops_job(
        dir,
        [&] {
          int nlearn = 0, ntarget = 0, ntot = 0;
          step_w_variant v;
          v.screen = false;
          step_w(window(f, 0.0f, 100.0f, 200.0f), v, nlearn, ntarget, ntot);
          step_t(nlearn, ntot, 100.0f, 200.0f, 3.0f, 1, step_t_variant{.tables = tables});
        },
        "row 7 .* earlier than row 5");
    EXPECT_EQ(dir.read("log.txt"), want);
  }
}

// A history read alone (the forecast and simulating programs) gets the same
// check, with the same lines, right after its read.
TEST(ReadLearningDeath, HistoryOutOfOrderStopsAsStepTDoes) {
  core_test::scratch dir("learning_order");
  const std::string f = dir.write("cat.txt", row7_out_of_order);
  stops_job(
      dir, [&] { read_learning(window(f, 0.0f, 100.0f, 200.0f), learning_variant{}); },
      "row 7 \\(2000 1 5 12 0 0\\) at time 4.5 is earlier than row 5");
  EXPECT_EQ(dir.read("log.txt"), free_record({"ntot learning", 8}) + row7_log_lines);
}

// Rows before `first` are not checked themselves but count as earlier rows
// of the rows that are; equal times pass.
TEST(FirstOutOfOrder, SmallestLaterRowThenSmallestEarlierRow) {
  struct check {
    std::vector<float> t;
    int first, want_i, want_j;
  };
  const check cases[] = {
      {{1, 2, 2, 3, 3}, 2, 0, 0}, {{1, 5, 3, 4, 2}, 2, 3, 2}, {{1, 5, 3, 4, 2}, 4, 4, 2},
      {{1, 5, 3, 6, 2}, 4, 5, 2}, {{4, 1, 2, 3, 0}, 3, 3, 1}, {{-2, -3, 0, 0, 0}, 2, 2, 1},
  };
  for (const check& c : cases) {
    const int n = static_cast<int>(c.t.size());
    for (int i = 1; i <= n; ++i) cat.t[i] = c.t[i - 1];
    int j = 0;
    EXPECT_EQ(first_out_of_order(c.first, n, j), c.want_i) << "first " << c.first;
    if (c.want_i > 0) {
      EXPECT_EQ(j, c.want_j) << "first " << c.first;
    }
  }
}

TEST(StepG2, FormulasAndTheCountInsideTheGrid) {
  core_test::scratch dir("stepg2");
  ilog = 27;
  open_unknown(ilog, dir.file("log.txt"));
  const std::string g = dir.write("grid.txt", "40.5 10.5 2.0\n40.5 11.5 6.0\n");
  const int ncells = read_grid(g, 1.0f);
  close_unit(ilog);
  ASSERT_EQ(ncells, 2);
  // Row 1 (learning) outside; target rows 2 and 3 in cells 1 and 2, row 4
  // far outside.
  const float lat[] = {0, 30.0f, 40.4f, 40.6f, 50.0f};
  const float lon[] = {0, 10.0f, 10.3f, 11.7f, 20.0f};
  for (int i = 1; i <= 4; ++i) {
    cat.ylat[i] = lat[i];
    cat.xlon[i] = lon[i];
    backev[i] = 0.0f;
  }
  // The program's own sum (here 16) enters formula B only; formula A
  // forms the sum of the cells (8).
  igr[1] = 99;
  EXPECT_EQ(step_g2(2, 1, 4, ncells, backev_formula::B, 16.0f), 2);
  EXPECT_EQ(igr[1], 99);  // learning rows untouched from row nlearn + 1
  EXPECT_EQ(igr[2], 1);
  EXPECT_EQ(igr[3], 2);
  EXPECT_EQ(igr[4], 0);
  EXPECT_EQ(backev[1], 0.0f);
  EXPECT_EQ(backev[2], 2.0f / (grid.areacell[1] * 16.0f));
  EXPECT_EQ(backev[3], 6.0f / (grid.areacell[2] * 16.0f));
  EXPECT_EQ(backev[4], 0.0f);
  // Whatever the order: density times the cell's area is the cell's share.
  EXPECT_NEAR(backev[2] * grid.areacell[1], 2.0 / 16.0, 1e-6);
  EXPECT_NEAR(backev[3] * grid.areacell[2], 6.0 / 16.0, 1e-6);

  EXPECT_EQ(step_g2(1, 1, 4, ncells, backev_formula::A, 16.0f), 2);
  EXPECT_EQ(igr[1], 0);
  EXPECT_EQ(backev[1], 0.0f);
  EXPECT_EQ(backev[2], (2.0f / grid.areacell[1]) * (1.0f / 8.0f));
  EXPECT_EQ(backev[3], (6.0f / grid.areacell[2]) * (1.0f / 8.0f));
  EXPECT_EQ(backev[4], 0.0f);
  EXPECT_NEAR(backev[2] * grid.areacell[1], 2.0 / 8.0, 1e-6);
  EXPECT_NEAR(backev[3] * grid.areacell[2], 6.0 / 8.0, 1e-6);
}

// A triggering probability of 0/0 (no background, nothing to trigger the
// event) is NaN by design; NaN where the event has a background means the
// triggered intensity overflowed, and stops the job.
TEST(TriggeringProbabilitiesDeath, NoNumberOnlyWhereNoBackground) {
  static float prob[nevmax + 1];
  for (int i = 1; i <= 3; ++i) {
    cat.t[i] = static_cast<float>(i);
    backev[i] = 1.0f;
    prob[i] = 0.5f;
  }
  backev[2] = 0.0f;
  prob[2] = std::numeric_limits<float>::quiet_NaN();
  check_triggering_probabilities(0, 3, 0.5f, true, prob);  // returns
  // The time-only model's background is mu itself.
  EXPECT_EXIT(check_triggering_probabilities(0, 3, 0.5f, false, prob),
              ::testing::ExitedWithCode(status_job),
              "triggering probability of target event 2 .* is not a number");
  check_triggering_probabilities(0, 3, 0.0f, false, prob);
  backev[2] = 1e-3f;
  EXPECT_EXIT(check_triggering_probabilities(0, 3, 0.5f, true, prob),
              ::testing::ExitedWithCode(status_job), "target event 2");
}

}  // namespace
