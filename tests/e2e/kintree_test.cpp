// kintree end to end on a hand-made father-index file: chains, rounding of
// the run columns, a father named after its own line, unused run columns,
// and the limits a file or an answer can break (a short line, a father
// beyond the file and Nrun below 1 among them).
#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, int nrun) {
  w.copy_data("kintree", {"INDEX_ID_FATHER.txt"});
  w.write("input_KT.txt", std::to_string(nrun) + "\n");
}

// Run 1 holds the chain 3 -> 5 -> 8, run 2 the values 2.6, 3.4, 3.5, -0.4
// and 4.49 (fathers 3, 3, 4, 0, 4), run 3 a father at a later line (line 4
// names line 6); the fourth column is not used with Nrun = 3.
TEST(Kintree, FamiliesAndGenerationsByteForByte) {
  workdir w("kintree");
  prepare(w, 3);
  ASSERT_EQ(w.run_program("kintree"), 0) << w.read("stderr.txt");
  for (const char* f : {"KT_1.txt", "KT_2.txt", "KT_3.txt", "KTTOT.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(std::string("kintree/expected/") + f)) << f;
  EXPECT_FALSE(w.exists("KT_4.txt"));
}

TEST(Kintree, BlankLinesArePassedOver) {
  workdir w("kintree_blank");
  prepare(w, 3);
  std::string text = w.read("INDEX_ID_FATHER.txt");
  text.insert(text.find('\n') + 1, "\n   \n");
  w.write("INDEX_ID_FATHER.txt", text + "\n");
  ASSERT_EQ(w.run_program("kintree"), 0) << w.read("stderr.txt");
  for (const char* f : {"KT_1.txt", "KT_3.txt", "KTTOT.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(std::string("kintree/expected/") + f)) << f;
}

TEST(Kintree, EmptyIndexFileGivesEmptyFiles) {
  workdir w("kintree_empty");
  w.write("INDEX_ID_FATHER.txt", "");
  w.write("input_KT.txt", "2\n");
  ASSERT_EQ(w.run_program("kintree"), 0) << w.read("stderr.txt");
  for (const char* f : {"KT_1.txt", "KT_2.txt", "KTTOT.txt"}) {
    ASSERT_TRUE(w.exists(f)) << f;
    EXPECT_EQ(w.read(f), "") << f;
  }
}

// Limits the tables cannot hold stop with a message naming the cause and a
// non-zero exit instead of shifting or overrunning.
TEST(Kintree, BrokenLimitsStopWithAMessage) {
  struct limit_case {
    const char* name;
    int nrun;
    const char* extra_line;  // appended to the file, or null
    const char* message;
  };
  const limit_case cases[] = {
      {"more_runs_than_columns", 5, nullptr, "fewer run columns than Nrun"},
      {"nrun_above_1000", 1001, nullptr, "input_KT.txt, line 1: Nrun is 1001; at most 1000 runs"},
      {"no_run", 0, nullptr, "input_KT.txt, line 1: Nrun is 0"},
      {"negative_nrun", -2, nullptr, "input_KT.txt, line 1: Nrun is -2"},
      {"short_last_line", 3,
       " 2003   7  26   9   0   0.00       38.400      141.200      10.0       4.0     1     1\n",
       "line 9: the father-index record has 12 of its 13 values: the father index of run 3"},
      {"father_beyond_the_file", 1,
       " 2003   7  26   9   0   0.00       38.400      141.200      10.0       4.0    10\n",
       "line 9: father index 10 of run 1 names a line beyond the 9 lines"},
      {"father_beyond_table", 1,
       " 2003   7  26   9   0   0.00       38.400      141.200      10.0       4.0 12001\n"
       " 2003   7  26   9   1   0.00       38.400      141.200      10.0       4.0     1\n",
       "outside 0..12000"},
      {"negative_father", 1,
       " 2003   7  26   9   0   0.00       38.400      141.200      10.0       4.0    -1\n"
       " 2003   7  26   9   1   0.00       38.400      141.200      10.0       4.0     1\n",
       "outside 0..12000"},
      {"not_a_number", 1,
       " 2003   7  26   9   0   0.00       38.400      141.200      10.0       4.0     x\n",
       "line 9"},
      // Catalogue fields the family files could only write as asterisks.
      {"wide_latitude", 1,
       " 2003   7  26   9   0   0.00  1e10      141.200      10.0       4.0     1\n",
       "line 9: the latitude is 1e+10, too wide for its field (f13.3); the family files cannot "
       "hold it"},
      {"wide_year", 1,
       " 200300   7  26   9   0   0.00  38.4      141.200      10.0       4.0     1\n",
       "line 9: the year is 200300, too wide for its field (i5); the family files cannot hold it"},
      {"infinite_depth", 1,
       " 2003   7  26   9   0   0.00  38.4      141.200      1e40       4.0     1\n",
       "line 9: the depth is inf, not a finite number; the family files cannot hold it"},
  };
  for (const limit_case& lc : cases) {
    workdir w(std::string("kintree_") + lc.name);
    prepare(w, lc.nrun);
    if (lc.extra_line)
      w.write("INDEX_ID_FATHER.txt", w.read("INDEX_ID_FATHER.txt") + lc.extra_line);
    EXPECT_EQ(w.run_program("kintree"), 2) << lc.name;
    EXPECT_NE(w.read("stderr.txt").find(lc.message), std::string::npos)
        << lc.name << ": " << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("KTTOT.txt")) << lc.name;
  }
  {
    workdir w("kintree_lines");
    std::string text;
    for (int l = 0; l < 12001; ++l) text += "2003 7 26 9 0 0.0 38.4 141.2 10.0 4.0 0\n";
    w.write("INDEX_ID_FATHER.txt", text);
    w.write("input_KT.txt", "1\n");
    EXPECT_EQ(w.run_program("kintree"), 2);
    EXPECT_NE(w.read("stderr.txt").find("line 12001: more than 12000 lines"), std::string::npos)
        << w.read("stderr.txt");
  }
  {
    workdir w("kintree_nofile");
    w.write("input_KT.txt", "1\n");
    EXPECT_EQ(w.run_program("kintree"), 2);
    EXPECT_NE(w.read("stderr.txt").find("INDEX_ID_FATHER.txt' (status old): No such file"),
              std::string::npos)
        << w.read("stderr.txt");
  }
}

}  // namespace
