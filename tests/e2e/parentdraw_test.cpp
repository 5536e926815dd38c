// parentdraw (and parentdraw_multi) end to end, with kintree on its output.
// The draws are random: the log, the screen, the catalogue fields and the
// triggering probabilities are compared byte for byte; the run columns are
// checked for their invariants and, over many runs, against the
// probabilities they are drawn from.
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

constexpr std::size_t head_width = 74;  // the ten catalogue fields
constexpr std::size_t rho_width = 15;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("bgsplit", {"catalog.txt", "grid.txt"});
  w.copy_data_as("parentdraw/" + answers, "input_I.txt");
}

using e2e::lines_of;

// The answers with the last one (Nrun) replaced.
std::string with_nrun(const workdir& w, int nrun) {
  std::string a = w.read("input_I.txt");
  a.erase(a.rfind('\n', a.size() - 2) + 1);
  return a + std::to_string(nrun) + "\n";
}

// The run columns of both files, row by row.
struct draws {
  std::vector<std::string> heads;  // first 74 + 15 characters of the probability lines
  std::vector<double> rho;
  std::vector<std::vector<int>> father;        // [row-1][run-1]
  std::vector<std::vector<std::string>> prob;  // the f15.3 fields as written
};

draws read_draws(const workdir& w, const std::string& pfile, const std::string& ifile, int nrun) {
  draws d;
  const auto pl = lines_of(w.read(pfile));
  const auto il = lines_of(w.read(ifile));
  EXPECT_EQ(pl.size(), il.size());
  for (std::size_t i = 0; i < pl.size() && i < il.size(); ++i) {
    EXPECT_EQ(pl[i].size(), head_width + rho_width * (nrun + 1)) << pfile << " line " << i + 1;
    EXPECT_EQ(il[i].size(), head_width + 6 * nrun) << ifile << " line " << i + 1;
    EXPECT_EQ(pl[i].substr(0, head_width), il[i].substr(0, head_width)) << i + 1;
    d.heads.push_back(pl[i].substr(0, head_width + rho_width));
    d.rho.push_back(std::stod(pl[i].substr(head_width, rho_width)));
    std::vector<int> f;
    std::vector<std::string> p;
    for (int r = 0; r < nrun; ++r) {
      f.push_back(std::stoi(il[i].substr(head_width + 6 * r, 6)));
      p.push_back(pl[i].substr(head_width + rho_width * (r + 1), rho_width));
    }
    d.father.push_back(f);
    d.prob.push_back(p);
  }
  return d;
}

// Fathers are earlier rows; learning rows (rho 0) and background draws have
// 0 in both files; a pair drawn in several runs shows one probability.
void check_invariants(const draws& d, int nlearn) {
  for (std::size_t i = 0; i < d.father.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    std::map<int, std::string> seen;
    for (std::size_t r = 0; r < d.father[i].size(); ++r) {
      const int f = d.father[i][r];
      ASSERT_GE(f, 0);
      ASSERT_LT(f, row) << "row " << row << " run " << r + 1;
      if (row <= nlearn) {
        ASSERT_EQ(f, 0) << "learning row " << row;
      }
      if (f == 0) {
        EXPECT_EQ(d.prob[i][r], "          0.000") << "row " << row << " run " << r + 1;
      } else {
        auto [it, fresh] = seen.emplace(f, d.prob[i][r]);
        EXPECT_EQ(it->second, d.prob[i][r]) << "row " << row << " father " << f;
      }
    }
  }
}

// kintree on the father-index file: every run's generations and families
// follow the fathers, and the totals file repeats the families.
void check_kintree(const workdir& w, const draws& d, int nrun) {
  w.write("input_KT.txt", std::to_string(nrun) + "\n");
  ASSERT_EQ(w.run_program("kintree"), 0) << w.read("stderr.txt");
  const auto tot = lines_of(w.read("KTTOT.txt"));
  ASSERT_EQ(tot.size(), d.father.size());
  for (int r = 1; r <= nrun; ++r) {
    const auto kt = lines_of(w.read("KT_" + std::to_string(r) + ".txt"));
    ASSERT_EQ(kt.size(), d.father.size());
    std::vector<int> gen(kt.size() + 1), fam(kt.size() + 1);
    int families = 0;
    for (std::size_t l = 1; l <= kt.size(); ++l) {
      const std::string& s = kt[l - 1];
      ASSERT_EQ(s.size(), 80u + 30u);
      EXPECT_EQ(std::stoi(s.substr(0, 6)), static_cast<int>(l));
      // The catalogue fields come through behind the line number.
      EXPECT_EQ(s.substr(6, head_width), d.heads[l - 1].substr(0, head_width)) << l;
      const int f = std::stoi(s.substr(80, 10));
      gen[l] = std::stoi(s.substr(90, 10));
      fam[l] = std::stoi(s.substr(100, 10));
      ASSERT_EQ(f, d.father[l - 1][r - 1]);
      if (f == 0) {
        EXPECT_EQ(gen[l], 1);
        EXPECT_EQ(fam[l], ++families);
      } else {
        EXPECT_EQ(gen[l], gen[f] + 1);
        EXPECT_EQ(fam[l], fam[f]);
      }
      EXPECT_EQ(std::stoi(tot[l - 1].substr(80 + 10 * (r - 1), 10)), fam[l]) << l << " " << r;
    }
  }
}

const int nlearn_fixture = 8;

class ParentdrawModels : public ::testing::TestWithParam<const char*> {};

// 13 runs: the run columns are written ten at a time and then one by one.
TEST_P(ParentdrawModels, DeterministicPartsByteForByteAndDrawsConsistent) {
  const std::string m = GetParam();
  workdir w("parentdraw_" + m);
  prepare(w, "input_" + m + ".txt");
  ASSERT_EQ(w.run_program("parentdraw"), 0) << w.read("stderr.txt");
  for (const char* f : {"logI.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected("parentdraw/" + m + "/" + f)) << f;
  const draws d = read_draws(w, "PROB_ID_FATHER.txt", "INDEX_ID_FATHER.txt", 13);
  std::string heads;
  for (const auto& h : d.heads) heads += h + "\n";
  EXPECT_EQ(heads, e2e::expected("parentdraw/" + m + "/PROB_head.txt"));
  check_invariants(d, nlearn_fixture);
  check_kintree(w, d, 13);
  if (m == "space") {
    // Rows 20 and 25 lie outside the grid: rho = 1, never background; row
    // 25 is so far away that all its father probabilities are cleared, so
    // every walk ends at row 1 with probability 0.
    for (int row : {20, 25}) {
      EXPECT_EQ(d.rho[row - 1], 1.0);
      for (int f : d.father[row - 1]) EXPECT_NE(f, 0) << row;
    }
    for (std::size_t r = 0; r < 13; ++r) {
      EXPECT_EQ(d.father[24][r], 1);
      EXPECT_EQ(d.prob[24][r], "          0.000");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ParentdrawModels, ::testing::Values("space", "time"));

// 1000 runs (the most the tables hold): every row is drawn as background
// with frequency 1 - rho and each earlier row but the first (which also
// takes the walks that run past the end) with its father probability.
TEST(Parentdraw, DrawFrequenciesFollowTheProbabilities) {
  workdir w("parentdraw_many");
  prepare(w, "input_time.txt");
  const int nrun = 1000;
  w.write("input_I.txt", with_nrun(w, nrun));
  ASSERT_EQ(w.run_program_frozen("parentdraw"), 0) << w.read("stderr.txt");
  const draws d = read_draws(w, "PROB_ID_FATHER.txt", "INDEX_ID_FATHER.txt", nrun);
  check_invariants(d, nlearn_fixture);
  auto near = [&](int count, double prob, const std::string& what) {
    const double sd = std::sqrt(std::max(prob * (1 - prob), 0.001) / nrun);
    EXPECT_NEAR(double(count) / nrun, prob, 5 * sd + 0.002) << what;
  };
  for (std::size_t i = nlearn_fixture; i < d.father.size(); ++i) {
    std::map<int, int> count;
    std::map<int, double> prob;
    for (int r = 0; r < nrun; ++r) {
      const int f = d.father[i][r];
      ++count[f];
      if (f > 0) prob[f] = std::stod(d.prob[i][r]);
    }
    near(count[0], 1.0 - d.rho[i], "background of row " + std::to_string(i + 1));
    for (auto [f, pf] : prob)
      if (f > 1)
        near(count[f], pf, "row " + std::to_string(i + 1) + " father " + std::to_string(f));
  }
}

TEST(Parentdraw, NoRunWritesTheCatalogueFieldsAndZeroRho) {
  workdir w("parentdraw_norun");
  prepare(w, "input_space.txt");
  w.write("input_I.txt", with_nrun(w, 0));
  ASSERT_EQ(w.run_program("parentdraw"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("stdout.txt"), " read LEARNING events\n read TARGET events\n");
  const draws d = read_draws(w, "PROB_ID_FATHER.txt", "INDEX_ID_FATHER.txt", 0);
  ASSERT_EQ(d.rho.size(), 25u);
  for (double r : d.rho) EXPECT_EQ(r, 0.0);
}

// Answers the tables cannot hold or the model does not define stop with a
// message and a non-zero exit before any result file is written.
TEST(Parentdraw, UnsupportedAnswersStop) {
  struct stop_case {
    const char* name;
    const char* answers;
    int line;  // answer line to replace (0: Nrun, the last)
    const char* with;
    const char* message;
  };
  const stop_case cases[] = {
      {"nrun", "input_time.txt", 0, "1001", "Nrun is 1001"},
      {"model", "input_time.txt", 2, "2", "input_I.txt, line 2: ispacetime is 2"},
  };
  for (const stop_case& sc : cases) {
    workdir w(std::string("parentdraw_") + sc.name);
    prepare(w, sc.answers);
    if (sc.line == 0) {
      w.write("input_I.txt", with_nrun(w, std::stoi(sc.with)));
    } else {
      auto l = lines_of(w.read("input_I.txt"));
      l[sc.line - 1] = sc.with;
      std::string a;
      for (const auto& s : l) a += s + "\n";
      w.write("input_I.txt", a);
    }
    EXPECT_EQ(w.run_program("parentdraw"), 2) << sc.name;
    EXPECT_NE(w.read("stderr.txt").find(sc.message), std::string::npos)
        << sc.name << ": " << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("PROB_ID_FATHER.txt")) << sc.name;
    EXPECT_FALSE(w.exists("INDEX_ID_FATHER.txt")) << sc.name;
  }
}

// mu = 0 and the first row a target row: its probability is 0/0, written
// as NaN, and it is drawn as background in every run.
TEST(Parentdraw, UndefinedProbabilityIsWrittenAsNaN) {
  workdir w("parentdraw_nan");
  prepare(w, "input_time.txt");
  auto l = lines_of(w.read("input_I.txt"));
  l[6] = "2003 7 26 0 0 0.0";
  l[8] = "0.0";
  std::string a;
  for (const auto& s : l) a += s + "\n";
  w.write("input_I.txt", a);
  ASSERT_EQ(w.run_program("parentdraw"), 0) << w.read("stderr.txt");
  const auto prob = lines_of(w.read("PROB_ID_FATHER.txt"));
  ASSERT_FALSE(prob.empty());
  EXPECT_NE(prob[0].find("NaN"), std::string::npos) << prob[0];
}

TEST(Parentdraw, TooManyLearningEventsStopsWithoutResults) {
  workdir w("parentdraw_many_learning");
  prepare(w, "input_time.txt");
  std::string cat;
  for (int i = 0; i < 12000; ++i) {
    char line[100];
    std::snprintf(line, sizeof line, "2003  7 26  1 %2d  %5.2f   38.4000  141.2000   10.00  4.50\n",
                  i / 6000, 0.005 * (i % 6000));
    cat += line;
  }
  w.write("catalog.txt", cat);
  ASSERT_EQ(w.run_program("parentdraw"), status_job) << w.read("stderr.txt");
  EXPECT_NE(w.read("logI.txt").find(" ntot LEARNING       12000\n too many events\n"),
            std::string::npos);
  EXPECT_FALSE(w.exists("INDEX_ID_FATHER.txt"));
}

// Two processes: one log (rank 0's, as the single process writes it), a pair
// of numbered files per process with the same catalogue fields and rho.
TEST(ParentdrawMulti, TwoProcessesWriteTheirOwnFilesAndOneLog) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("parentdraw_multi");
  prepare(w, "input_space.txt");
  ASSERT_EQ(w.run(e2e::mpi_launcher() + " -n 2 " + BIN_DIR + "/parentdraw_multi"), 0)
      << w.read("stderr.txt");
  EXPECT_EQ(w.read("logI.txt"), e2e::expected("parentdraw/space/logI.txt"));
  EXPECT_FALSE(w.exists("INDEX_ID_FATHER.txt"));
  const std::string out = w.read("stdout.txt");
  EXPECT_NE(out.find(" process            0  run           13  of           13\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" process            1  run            1  of           13\n"),
            std::string::npos);
  // The reading lines come from rank 0 alone.
  EXPECT_EQ(out.find("read LEARNING events"), out.rfind("read LEARNING events"));
  for (const char* n : {"1", "2"}) {
    const draws d = read_draws(w, std::string("PROB_ID_FATHER") + n + ".txt",
                               std::string("INDEX_ID_FATHER") + n + ".txt", 13);
    std::string heads;
    for (const auto& h : d.heads) heads += h + "\n";
    EXPECT_EQ(heads, e2e::expected("parentdraw/space/PROB_head.txt")) << n;
    check_invariants(d, nlearn_fixture);
  }
}

}  // namespace
