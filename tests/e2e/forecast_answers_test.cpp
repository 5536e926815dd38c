// Answers that cannot describe a forecast stop at their line, before any
// result file is written; a learning period that fills the working
// catalogue is a stopped job, not a forecast without simulated events.
#include "e2e_util.h"

namespace {
using e2e::workdir;

struct program {
  const char* name;
  const char* data;     // folder under tests/data
  const char* answers;  // answers file name
  const char* result;   // a result file that must not appear
};
const program forecasts[] = {
    {"outlookmap", "outlookmap", "input_FORE.txt", "sim_rates.txt"},
    {"mapmedian", "mapmedian", "input_RATIO.txt", "mapmedian.txt"},
};

// The time-only answers of the program's tests with line n replaced (both
// files hold the same answers on lines 1 to 12; one simulation).
std::string answers_with(const program& p, int n, const std::string& text) {
  const std::string a =
      e2e::with_line(e2e::expected(std::string(p.data) + "/input_time.txt"), 3, "1");
  return n > 0 ? e2e::with_line(a, n, text) : a;
}

void prepare(const workdir& w, const program& p, const std::string& answers) {
  w.copy_data(p.data, {"catalog.txt"});
  w.write(p.answers, answers);
}

TEST(ForecastAnswers, AnswersThatDescribeNoForecastStopAtTheirLine) {
  struct bad {
    int line;
    const char* text;
    const char* message;
  };
  const bad cases[] = {
      {8, "2000 1 3 0 0 0.0", "line 8: the window ends at 2000 1 3 0 0 0, before it starts"},
      {6, "2000 1 10 0 0 0.0", "line 7: the learning period starts at 2000 1 10 0 0 0, after"},
      {10, "3.0", "line 10: magmax 3 is not above mag0 3"},
      {10, "2.5", "line 10: magmax 2.5 is not above mag0 3"},
      {3, "-1",
       "line 3: number of catalogs "},  // "is -1; it cannot be negative", "-1 outside 0..100"
  };
  for (const program& p : forecasts)
    for (const bad& b : cases) {
      SCOPED_TRACE(std::string(p.name) + " line " + std::to_string(b.line));
      workdir w(std::string("forecast_bad_") + p.name);
      prepare(w, p, answers_with(p, b.line, b.text));
      EXPECT_EQ(w.run_program(p.name), status_input);
      EXPECT_NE(w.read("stderr.txt").find(std::string(p.answers) + ", " + b.message),
                std::string::npos)
          << w.read("stderr.txt");
      EXPECT_FALSE(w.exists(p.result));
      EXPECT_FALSE(w.exists("simN.txt"));
    }
}

// 12001 learning events: the reader keeps 12000, which leave no row for a
// simulated event.
TEST(ForecastAnswers, AFullLearningCatalogueIsAStoppedJob) {
  // 12001 rows 20 seconds apart from 2 January 2000 on.
  const std::string cat = e2e::crowded_catalogue(12001, 2000, 1, 2, 0, 2000, 141.1, 3.5);
  for (const program& p : forecasts) {
    SCOPED_TRACE(p.name);
    workdir w(std::string("forecast_full_") + p.name);
    prepare(w, p, answers_with(p, 0, ""));
    w.write("catalog.txt", cat);
    EXPECT_EQ(w.run_program(p.name), status_job);
    EXPECT_NE(w.read("stderr.txt").find("12000 or more events"), std::string::npos)
        << w.read("stderr.txt");
    EXPECT_NE(w.read(p.name == std::string("mapmedian") ? "log.txt" : "logF.txt")
                  .find(" ntot LEARNING PHASE       12000\n too many events\n"),
              std::string::npos);
    EXPECT_FALSE(w.exists(p.result));
    EXPECT_FALSE(w.exists("sim_rates.txt"));
  }
}

}  // namespace

namespace {
// synthcat: its dates are echoed as answered and converted after; the same
// checks stop at the answer's line.
TEST(ForecastAnswers, SynthcatAnswersThatDescribeNoCatalogueStopAtTheirLine) {
  struct bad {
    const char* answers;
    int line;
    const char* text;
    const char* message;
  };
  const bad cases[] = {
      {"input_time_simlearn.txt", 10, "2000 6 1 0 0 0.0", "line 10: the window ends at 2000 6 1"},
      {"input_time_simlearn.txt", 8, "2.5", "line 8: magmax 2.5 is not above mag0 2.5"},
      {"input_space_learn.txt", 6, "2001 1 1 0 0 0.0",
       "line 11: the learning period starts at 2001"},
      {"input_time_simlearn.txt", 1, "-2",
       "line 1: number of catalogs is -2; it cannot be negative"},
  };
  for (const bad& b : cases) {
    SCOPED_TRACE(std::string(b.answers) + " line " + std::to_string(b.line));
    workdir w("forecast_bad_synthcat");
    w.copy_data("synthcat", {"catalog.txt", "grid.txt"});
    w.write("input_SIM.txt",
            e2e::with_line(e2e::expected(std::string("synthcat/") + b.answers), b.line, b.text));
    EXPECT_EQ(w.run_program("synthcat"), status_input);
    EXPECT_NE(w.read("stderr.txt").find(std::string("input_SIM.txt, ") + b.message),
              std::string::npos)
        << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("scat1.txt"));
  }
}
}  // namespace
