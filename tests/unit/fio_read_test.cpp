// Free-format answer reading and fixed-width text reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "fio.h"
#include "test_files.h"

namespace {

class ReadFile : public testing::Test {
 protected:
  testfiles::scratch scratch_{"fio_read"};  // removed with the fixture
  std::string dir_ = scratch_.path().string();
  std::string path_ = dir_ + "/input_QF.txt";
  void TearDown() override { close_all_units(); }
  // Writes the answers file and opens it on unit 4.
  void answers(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    open_old(4, path_);
  }
};

TEST_F(ReadFile, ValuesAcrossLinesBlankLinesCommasAndExtraValues) {
  answers(
      "3\n"
      "\n"
      "   \t\n"
      "2000 1\n"
      "0,12 , 30\n"
      "15.5 extra values ignored\n"
      "1.5e-2  99\n"
      "-2.,.5\t1E3 1.0d0 -1D-3 +7\r\n"
      "12 0.1\n"
      "1.0+5 2.5-1 1e39 1e-50\n");
  int nrun = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0;
  float sec = 0, a = 0, b = 0, c = 0, e = 0, f = 0, g = 0;
  double x = 0, z = 0;
  read_free(4, "Nrun", nrun);
  read_free(4, "date", y, mo, d, h, mi, sec);  // spread over three lines
  read_free(4, "a", a);                        // the 99 is skipped
  read_free(4, "b", b, c, e, f, g, x);
  read_free(4, "z", nrun, z);
  EXPECT_EQ(nrun, 12);
  EXPECT_EQ(y, 2000);
  EXPECT_EQ(mo, 1);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(mi, 30);
  EXPECT_EQ(sec, 15.5f);
  EXPECT_EQ(a, 1.5e-2f);
  EXPECT_EQ(b, -2.0f);
  EXPECT_EQ(c, 0.5f);
  EXPECT_EQ(e, 1000.0f);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(g, -1e-3f);
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(z, 0.1);  // a double target keeps the double rounding
  // Exponent without its letter; overflow and underflow as the run time
  // reads them (infinity, zero).
  read_free(4, "limits", a, b, c, e);
  EXPECT_EQ(a, 1e5f);
  EXPECT_EQ(b, 0.25f);
  EXPECT_EQ(c, std::numeric_limits<float>::infinity());
  EXPECT_EQ(e, 0.0f);
  EXPECT_FALSE(read_free_eof(4, "more", nrun));
}

TEST_F(ReadFile, SingleValueIsCorrectlyRounded) {
  // 1.0000001 lies between two floats; it must not go through a double
  // that then rounds again.  0.9999999 likewise.
  answers("1.0000001\n0.9999999\n1.00000006\n");
  float p = 0;
  read_free(4, "p", p);
  EXPECT_EQ(p, 1.0000001f);
  EXPECT_NE(p, 1.0f);
  read_free(4, "p", p);
  EXPECT_EQ(p, 0.9999999f);
  read_free(4, "p", p);
  EXPECT_EQ(p, 1.00000006f);
}

TEST_F(ReadFile, UnreadableValuesNameFileLineAndAnswer) {
  struct bad {
    const char* text;
    bool integer;
    const char* message;
  } cases[] = {
      {"1\n2\n5.0\n", true, "input_QF.txt, line 3: expected an integer for Nrun, found '5.0'"},
      {"\n\nabc\n", false, "input_QF.txt, line 3: expected a real number for Nrun, found 'abc'"},
      {"1e\n", false, "line 1: expected a real number for Nrun, found '1e'"},
      {"1.5x\n", false, "found '1.5x'"},
      {"12345678901\n", true, "expected an integer for Nrun, found '12345678901'"},
      {"3*1\n", true, "found '3\\*1'"},
      {"1 ,, 2\n", false, "line 1: empty value while reading Nrun"},
      {",2\n", false, "line 1: empty value"},
      {"1\n", false,
       "input_QF.txt, line 1: end of file while reading Nrun: the record ends after 1 of its 2 "
       "values"},
      {"1\n\n2\n\n", true,
       "input_QF.txt, line 3: end of file while reading Nrun: the record ends after 2 of its 3"},
      {"", true, "line 1: end of file while reading Nrun"},
  };
  for (const bad& c : cases) {
    answers(c.text);
    int i = 0, j = 0, k = 0;
    float a = 0, b = 0;
    if (c.integer)
      EXPECT_EXIT(read_free(4, "Nrun", i, j, k), testing::ExitedWithCode(2), c.message) << c.text;
    else
      EXPECT_EXIT(read_free(4, "Nrun", a, b), testing::ExitedWithCode(2), c.message) << c.text;
    close_unit(4);
  }
}

TEST_F(ReadFile, EndOfFileDropsTheIncompleteRecordWhenAllowed) {
  answers("1 2 3\n4 5\n");
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(read_free_eof(4, "record", a, b, c));
  EXPECT_EQ(c, 3);
  EXPECT_FALSE(read_free_eof(4, "record", a, b, c));
}

TEST_F(ReadFile, TextFieldIsCutPaddedAndKeepsLeadingBlanks) {
  const std::string name120(120, 'n');
  answers(name120 + "\n  cat.txt   \nshort\r\n\n");
  const std::string cut = read_text(4, 100, 200, "catfile");
  ASSERT_EQ(cut.size(), 200u);
  EXPECT_EQ(cut, std::string(100, 'n') + std::string(100, ' '));
  EXPECT_EQ(trim_name(cut), std::string(100, 'n'));

  const std::string lead = read_text(4, 200, 200, "gridfile");
  EXPECT_EQ(lead.size(), 200u);
  EXPECT_EQ(trim_name(lead), "  cat.txt");

  EXPECT_EQ(read_text(4, 50, 50, "outfile"), "short" + std::string(45, ' '));
  EXPECT_EQ(read_text(4, 10, 10, "blank"), std::string(10, ' '));
  EXPECT_EXIT(read_text(4, 10, 10, "catfile"), testing::ExitedWithCode(2),
              "input_QF.txt, line 5: end of file while reading catfile");
}

TEST_F(ReadFile, TextAndValueReadsShareTheLineCount) {
  answers("2\nname.txt\n1 2\n\nx\n");
  int n = 0, a = 0, b = 0;
  read_free(4, "n", n);
  EXPECT_EQ(trim_name(read_text(4, 100, 200, "catfile")), "name.txt");
  read_free(4, "ab", a, b);
  EXPECT_EQ(a + b, 3);
  EXPECT_EXIT(read_free(4, "mag0", a), testing::ExitedWithCode(2),
              "line 5: expected an integer for mag0");
}

TEST_F(ReadFile, LargeCatalogueReadsFast) {
  {
    std::FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (int i = 1; i <= 100000; ++i)
      std::fprintf(f, "%f %f 2000 1 %d 12 30 %f %f %f\n", 10.0 + i * 1e-4, 40.5, i % 28 + 1, 15.5,
                   3.1, 10.0);
    std::fclose(f);
  }
  open_old(21, path_);
  float lon = 0, lat = 0, sec = 0, mag = 0, depth = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  long n = 0;
  double sum = 0;
  while (read_free_eof(21, "catalogue record", lon, lat, y, mo, d, h, mi, sec, mag, depth)) {
    ++n;
    sum += lon;
  }
  EXPECT_EQ(n, 100000);
  EXPECT_EQ(lon, 20.0f);
  EXPECT_NEAR(sum, 100000 * 10.0 + 1e-4 * 100000.0 * 100001.0 / 2, 1.0);
}

TEST(ReadUnits, UnitNotOpenForReading) {
  int i = 0;
  EXPECT_EXIT(read_free(9, "x", i), testing::ExitedWithCode(2), "unit 9 is not open for reading");
  EXPECT_EXIT(read_text(6, 10, 10, "x"), testing::ExitedWithCode(2),
              "unit 6 is not open for reading");
}

}  // namespace
