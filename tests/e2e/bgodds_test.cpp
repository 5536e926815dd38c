// bgodds end to end: log and result file of both models byte for byte on an
// extract of the 2003 Miyagi aftershocks (with an event outside the grid and
// one at a negative longitude added), and the early stops.
#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("bgsplit", {"catalog.txt", "grid.txt"});
  w.copy_data_as("bgodds/" + answers, "input_T.txt");
}

class BgoddsModels : public ::testing::TestWithParam<const char*> {};

// Space-time: p answered as 1, a depth beyond depthmax and magnitudes below
// mag0 dropped, events outside the grid.  Time-only: no grid read, no
// "identification cells".
TEST_P(BgoddsModels, WritesLogAndResultByteForByte) {
  const std::string m = GetParam();
  workdir w("bgodds_" + m);
  prepare(w, "input_" + m + ".txt");
  ASSERT_EQ(w.run_program("bgodds"), 0) << w.read("stderr.txt");
  for (const char* f : {"logT.txt", "PROB_BACK.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected("bgodds/" + m + "/" + f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Models, BgoddsModels, ::testing::Values("space", "time"));

TEST(Bgodds, NoTargetEventsWritesAnEmptyFileAndTheExpectedNumbers) {
  workdir w("bgodds_notarget");
  prepare(w, "input_time.txt");
  // The target period 08:00 to 08:05 holds no event.
  w.write("input_T.txt", e2e::with_line(w.read("input_T.txt"), 8, "2003 7 26 8 5 0.0"));
  ASSERT_EQ(w.run_program("bgodds"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("PROB_BACK.txt"), "");
  const std::string log = w.read("logT.txt");
  EXPECT_NE(log.find(" ntot TARGET           0\n"), std::string::npos) << log;
  // expn, n_background, n_triggered.  n_background = mu * (tend - tstart)
  // = 0.5 * 0.00347900390625: the 5 minutes are the difference of two
  // single-precision times near day 206.33 (5.01 minutes; mu times 5
  // minutes exactly would be 1.7361E-03).
  EXPECT_NE(log.find("   1.73950195E-03"), std::string::npos) << log;
}

TEST(Bgodds, TwelveThousandLearningEventsStopAtOnce) {
  workdir w("bgodds_many");
  prepare(w, "input_time.txt");
  // 12001 rows a hundredth of a second apart from 00:01 on, all learning.
  w.write("catalog.txt", e2e::crowded_catalogue(12001, 2003, 7, 26, 1, 1, 141.2, 4.5));
  ASSERT_EQ(w.run_program("bgodds"), status_job) << w.read("stderr.txt");
  const std::string log = w.read("logT.txt");
  EXPECT_NE(log.find(" ntot LEARNING       12000\n too many events\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("ntot TARGET"), std::string::npos);
  EXPECT_FALSE(w.exists("PROB_BACK.txt"));
}

// mu = 0 and the first row of the catalogue as a target row: its total
// intensity is 0 and its probability 0/0, which the result shows as NaN.
TEST(Bgodds, UndefinedProbabilityIsWrittenAsNaN) {
  workdir w("bgodds_nan");
  prepare(w, "input_time.txt");
  std::string answers = e2e::with_line(w.read("input_T.txt"), 7, "2003 7 26 0 0 0.0");
  answers = e2e::with_line(answers, 9, "0.0");
  w.write("input_T.txt", answers);
  EXPECT_EQ(w.run_program("bgodds"), 0) << w.read("stderr.txt");
  const std::string prob = w.read("PROB_BACK.txt");
  EXPECT_NE(prob.substr(0, prob.find('\n')).find("NaN"), std::string::npos) << prob;
}

}  // namespace
