// bgsplit end to end: the deterministic declustering of both models byte for
// byte, the random declustering by structure and by the frequency with which
// every event survives, and the stops.
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("bgsplit", {"catalog.txt", "grid.txt"});
  w.copy_data_as("bgsplit/" + answers, "input_DECL.txt");
}

using e2e::lines_of;

// The answers file less its last two lines (the declustering answers), then
// the given ones.
std::string with_declustering(const workdir& w, const std::string& tail) {
  std::vector<std::string> l = lines_of(w.read("input_DECL.txt"));
  std::string out;
  for (std::size_t i = 0; i + 2 < l.size(); ++i) out += l[i] + "\n";
  return out + tail;
}

class BgsplitModels : public ::testing::TestWithParam<const char*> {};

// Space-time in days with p answered as 1 and events outside the grid (one
// of them at a negative longitude); time-only in decimal years.  Threshold
// 0.5.
TEST_P(BgsplitModels, DeterministicDeclusteringByteForByte) {
  const std::string m = GetParam();
  workdir w("bgsplit_" + m);
  prepare(w, "input_" + m + ".txt");
  ASSERT_EQ(w.run_program("bgsplit"), 0) << w.read("stderr.txt");
  for (const char* f : {"logD.txt", "PROB.txt", "decl.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected("bgsplit/" + m + "/" + f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Models, BgsplitModels, ::testing::Values("space", "time"));

TEST(Bgsplit, ThresholdsAtTheEdgesKeepAllOrNone) {
  workdir w("bgsplit_edges");
  prepare(w, "input_space.txt");
  w.write("input_DECL.txt", with_declustering(w, "0\n0.0\n"));
  ASSERT_EQ(w.run_program("bgsplit"), 0) << w.read("stderr.txt");
  const auto all = lines_of(w.read("decl.txt"));
  EXPECT_EQ(all.size(), lines_of(w.read("PROB.txt")).size());
  // The declustered catalogue reads back as a catalogue: its events and
  // their probabilities come out again.
  w.write("catalog.txt", w.read("decl.txt"));
  std::string answers = with_declustering(w, "0\n1.01\n");
  // The whole catalogue as the target period: the learning events are gone.
  answers.replace(answers.find("2003 7 26 8 0 0.0"), 17, "2003 7 26 0 0 0.1");
  w.write("input_DECL.txt", answers);
  ASSERT_EQ(w.run_program("bgsplit"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("decl.txt"), "");
  EXPECT_EQ(lines_of(w.read("PROB.txt")).size(), all.size());
}

// Every target event survives a random run with probability 1 - rho: 400
// runs, each file a subsequence of the full catalogue, the frequencies
// within five binomial deviations of the probabilities of "PROB.txt".
TEST(Bgsplit, RandomRunsThinWithTheBackgroundProbabilities) {
  workdir w("bgsplit_random");
  prepare(w, "input_space.txt");
  w.write("input_DECL.txt", with_declustering(w, "0\n-1.0\n"));
  ASSERT_EQ(w.run_program("bgsplit"), 0) << w.read("stderr.txt");
  const auto all = lines_of(w.read("decl.txt"));
  const auto prob = lines_of(w.read("PROB.txt"));
  ASSERT_EQ(all.size(), prob.size());

  const int nrun = 400;
  w.write("input_DECL.txt", with_declustering(w, "2\n" + std::to_string(nrun) + "\n"));
  ASSERT_EQ(w.run_program_frozen("bgsplit"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("PROB.txt"), e2e::expected("bgsplit/space/PROB.txt"));
  EXPECT_FALSE(w.exists("decl0.txt"));
  EXPECT_FALSE(w.exists("decl" + std::to_string(nrun + 1) + ".txt"));
  std::vector<int> kept(all.size(), 0);
  bool differ = false;
  std::string first;
  for (int r = 1; r <= nrun; ++r) {
    const std::string name = "decl" + std::to_string(r) + ".txt";
    ASSERT_TRUE(w.exists(name)) << name;
    const std::string text = w.read(name);
    if (r == 1) first = text;
    differ = differ || text != first;
    std::size_t pos = 0;
    for (const std::string& l : lines_of(text)) {
      while (pos < all.size() && all[pos] != l) ++pos;
      ASSERT_LT(pos, all.size()) << name << ": not a subsequence at '" << l << "'";
      ++kept[pos++];
    }
  }
  EXPECT_TRUE(differ);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const double back = std::stod(prob[i].substr(prob[i].size() - 8));
    const double sd = std::sqrt(std::max(back * (1 - back), 0.0025) / nrun);
    EXPECT_NEAR(double(kept[i]) / nrun, back, 5 * sd + 0.005) << prob[i];
    // The two events far outside the grid have rho = 1: never kept.
    if (prob[i].find("  38.700") != std::string::npos ||
        prob[i].find(" -20.000") != std::string::npos) {
      EXPECT_EQ(kept[i], 0) << prob[i];
    }
  }
}

TEST(Bgsplit, NoRandomRunWritesTheProbabilitiesOnly) {
  workdir w("bgsplit_norun");
  prepare(w, "input_time.txt");
  w.write("input_DECL.txt", with_declustering(w, "1\n0\n"));
  ASSERT_EQ(w.run_program("bgsplit"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("PROB.txt"), e2e::expected("bgsplit/time/PROB.txt"));
  EXPECT_FALSE(w.exists("decl.txt"));
  EXPECT_FALSE(w.exists("decl1.txt"));
  EXPECT_NE(w.read("logD.txt").find(" random declustering           0\n"), std::string::npos);
}

TEST(Bgsplit, NoTargetEventsWritesEmptyFiles) {
  workdir w("bgsplit_notarget");
  prepare(w, "input_space.txt");
  std::string answers = with_declustering(w, "1\n3\n");
  answers.replace(answers.find("2003 8 14 0 0 0.0"), 17, "2003 7 26 8 5 0.0");
  w.write("input_DECL.txt", answers);
  ASSERT_EQ(w.run_program("bgsplit"), 0) << w.read("stderr.txt");
  for (const char* f : {"PROB.txt", "decl1.txt", "decl2.txt", "decl3.txt"}) {
    ASSERT_TRUE(w.exists(f)) << f;
    EXPECT_EQ(w.read(f), "") << f;
  }
}

// More runs than a numbered name can hold stop with a message and a
// non-zero exit before any result is written.  A probability left
// undefined by the model (mu = 0 and the first row a target row: 0/0) is
// written as NaN, and the event is in no declustered catalogue.
TEST(Bgsplit, UnsupportedRunCountStopsAndUndefinedProbabilityIsWritten) {
  {
    workdir w("bgsplit_nrun");
    prepare(w, "input_time.txt");
    w.write("input_DECL.txt", with_declustering(w, "1\n100000\n"));
    EXPECT_EQ(w.run_program("bgsplit"), 2);
    EXPECT_NE(w.read("stderr.txt").find("Nrun is 100000"), std::string::npos);
    EXPECT_FALSE(w.exists("PROB.txt"));
  }
  {
    workdir w("bgsplit_nan");
    prepare(w, "input_time.txt");
    std::string answers = w.read("input_DECL.txt");
    answers.replace(answers.find("2003 7 26 8 0 0.0"), 17, "2003 7 26 0 0 0.0");
    answers.replace(answers.find("100.0"), 5, "0.0");
    w.write("input_DECL.txt", answers);
    EXPECT_EQ(w.run_program("bgsplit"), 0) << w.read("stderr.txt");
    const auto prob = lines_of(w.read("PROB.txt"));
    ASSERT_FALSE(prob.empty());
    EXPECT_NE(prob[0].find("NaN"), std::string::npos) << prob[0];
  }
}

TEST(Bgsplit, CatalogueOutOfTimeOrderStopsWithBothRows) {
  workdir w("bgsplit_order");
  prepare(w, "input_time.txt");
  auto l = lines_of(w.read("catalog.txt"));
  std::swap(l[10], l[11]);
  std::string cat;
  for (const auto& s : l) cat += s + "\n";
  w.write("catalog.txt", cat);
  ASSERT_EQ(w.run_program("bgsplit"), status_job) << w.read("stderr.txt");
  const std::string log = w.read("logD.txt");
  const auto tail = lines_of(log.substr(log.find(" ntot TARGET")));
  ASSERT_EQ(tail.size(), 3u) << log;
  // Later row first (row 11 holds the earlier event), then row 10.
  EXPECT_EQ(tail[1].substr(0, 12), "          11");
  EXPECT_EQ(tail[2].substr(0, 12), "          10");
  EXPECT_FALSE(w.exists("PROB.txt"));
}

}  // namespace
