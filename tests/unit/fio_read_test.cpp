// Free-format answer reading and fixed-width text reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "fio.h"
#include "test_files.h"

namespace {

// The members initialise in the order declared: path_ needs dir_, which needs scratch_. TearDown
// runs before they are destroyed, so the units are closed before the directory is removed.
class ReadFile : public testing::Test {
 protected:
  testfiles::scratch scratch_{"fio_read"};  // removed with the fixture
  std::string dir_ = scratch_.path().string();
  std::string path_ = dir_ + "/input_QF.txt";
  void TearDown() override { close_all_units(); }
  // Writes the answers file and opens it on unit 4.
  void answers(const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // open_old reads it. Binary mode keeps the \r\n of some cases as written.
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
  // Halfway between 1 and the next float is 1 + 2^-24, about 1.0000000596. The text lies just
  // above that and so rounds up, to about 1.00000012.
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
      // Lines ended by a carriage return alone: the file is one line.
      {"1\r2\r3\r", true, "input_QF.txt, line 1: a carriage return inside the line"},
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

// The second record has two of three values. read_free would stop the run there; read_free_eof
// returns false, as it does at a clean end of file.
TEST_F(ReadFile, EndOfFileDropsTheIncompleteRecordWhenAllowed) {
  answers("1 2 3\n4 5\n");
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(read_free_eof(4, "record", a, b, c));
  EXPECT_EQ(c, 3);
  EXPECT_FALSE(read_free_eof(4, "record", a, b, c));
}

// The first number is how many characters of the line are taken, the second the length of the
// result, padded with blanks. From 120 letters, 100 are kept and 100 blanks follow. trim_name
// removes trailing blanks only.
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
  // A blank line is an answer of its own for read_text, whereas read_free passes over it.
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

// The answers file takes only finite reals; a value beyond the
// single-precision range stops at its line.
TEST_F(ReadFile, AnswersTakeOnlyFiniteReals) {
  std::ofstream(path_, std::ios::binary) << "1e38\n1e-50\n\n-3.5e38 2\n";
  open_answers_file(4, path_, false);
  float a = 0, b = 0;
  read_free(4, "mu", a);
  EXPECT_EQ(a, 1e38f);
  read_free(4, "c", a);
  EXPECT_EQ(a, 0.0f);  // an underflow reads as 0, which is finite
  EXPECT_EXIT(read_free(4, "the bounds of k", a, b), testing::ExitedWithCode(2),
              "input_QF.txt, line 4: expected a finite real number for the bounds of k, found "
              "'-3.5e38'");
}

// A comma between digits with no blank beside it is a separator; where the
// other values are separated by blanks, or the read wants one value, it is
// a decimal comma, and the read stops.
TEST_F(ReadFile, DecimalCommaStopsWhereBlanksSeparateTheValues) {
  struct comma_case {
    const char* text;
    int values;           // read as this many reals
    const char* message;  // null: read without a fault
  } cases[] = {
      {"2,7\n", 1,
       "line 1: '2,7' for x: a comma separates values here, so '2,7' is the two "
       "values 2 and 7; write a decimal point in a number, as 2.7"},
      {"2,7   mag0, say\n", 1, "'2,7' for x"},
      {"1 2 3,5\n", 3, "'3,5' for x"},
      {"0,1 0,5\n", 2, "'0,1' for x"},  // the value after the read counts
      {"1,2,3\n", 3, nullptr},          // commas alone
      {"1, 2, 3\n", 3, nullptr},        // commas with blanks
      {"1,2 words, 3,4\n", 2, nullptr},
      {"2.5   cell side, degrees\n", 1, nullptr},
      {"2., 7\n", 1, nullptr},
      {"1,2,3 4\n", 3, "'1,2' for x"},
  };
  for (const comma_case& c : cases) {
    answers(c.text);
    float v[3] = {};
    const rtarget items[3] = {&v[0], &v[1], &v[2]};
    const auto read = [&] {
      read_items(4, "x", std::span<const rtarget>(items, static_cast<std::size_t>(c.values)));
    };
    if (c.message)
      EXPECT_EXIT(read(), testing::ExitedWithCode(2), c.message) << c.text;
    else
      read();
    close_unit(4);
  }
  // A record of a line: the same rule over the values it reads.
  float f[10];
  rtarget rec[10];
  for (int i = 0; i < 10; ++i) rec[i] = &f[i];
  const std::string_view names[10] = {"year",   "month",    "day",       "hour",  "minute",
                                      "second", "latitude", "longitude", "depth", "magnitude"};
  answers("2003 7 26 0 13 5.2 38.4 141.1 10 3,3\n");
  EXPECT_EXIT(read_record(4, "catalogue record", rec, names), testing::ExitedWithCode(2),
              "line 1: '3,3' for magnitude in the catalogue record: a comma separates values");
  close_unit(4);
  answers("2003,7,26,0,13,5.2,38.4,141.1,10,3.3\n");
  ASSERT_TRUE(read_record(4, "catalogue record", rec, names));
  EXPECT_EQ(f[9], 3.3f);
}

// A byte-order mark opens the first line only.
TEST_F(ReadFile, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
  answers(
      "\xEF\xBB\xBF"
      "catalog.txt\n\xEF\xBB\xBF"
      "2\n");
  EXPECT_EQ(trim_name(read_text(4, 100, 200, "catfile")), "catalog.txt");
  int n = 0;
  EXPECT_EXIT(read_free(4, "n", n), testing::ExitedWithCode(2),
              "line 2: expected an integer for n, found '\\\\xef\\\\xbb\\\\xbf2'");
}

// Bytes of a binary file reach a message escaped, and a long token cut.
TEST(Shown, ControlAndStrayBytesEscapedUtf8KeptLongTextCut) {
  EXPECT_EQ(shown("plain text"), "plain text");
  EXPECT_EQ(shown(std::string("a\0b\x01\x7f\t", 6)), "a\\x00b\\x01\\x7f\\x09");
  EXPECT_EQ(shown("caf\xC3\xA9 \xE2\x80\x93"), "caf\xC3\xA9 \xE2\x80\x93");  // UTF-8 stays
  EXPECT_EQ(shown("\xff\xfe\xC3(\xED\xA0\x80"), "\\xff\\xfe\\xc3(\\xed\\xa0\\x80");
  EXPECT_EQ(shown(std::string(50, 'x'), 40), std::string(40, 'x') + "...");
  EXPECT_EQ(shown(std::string(40, 'x'), 40), std::string(40, 'x'));
}

TEST_F(ReadFile, BinaryTokenIsShownEscapedAndCut) {
  answers(std::string("\x01\x02") + std::string(100, '\xff') + "\n");
  float v = 0;
  EXPECT_EXIT(read_free(4, "mag0", v), testing::ExitedWithCode(2),
              "found '\\\\x01\\\\x02(\\\\xff){38}\\.\\.\\.'");
}

// A file name cut at the width of its answer says so when it cannot be
// opened.
TEST_F(ReadFile, CutNameSaysItWasCutWhenItCannotBeOpened) {
  const std::string long_name = dir_ + "/" + std::string(120, 'n');
  answers(long_name + "\n" + dir_ + "/missing.txt\n");
  const std::string cut = trim_name(read_text(4, 100, 200, "catfile"));
  const std::string whole = trim_name(read_text(4, 100, 200, "gridfile"));
  EXPECT_EXIT(open_old(21, cut), testing::ExitedWithCode(2),
              "No such file or directory; the name was cut to its first 100 characters, the "
              "width of its answer");
  EXPECT_EQ(name_cut_note(whole), "");
  EXPECT_NE(name_cut_note(cut), "");
}

// A file without line ends (binary, /dev/zero) stops at the first megabyte
// instead of filling the memory; a long line of text below it reads.
TEST_F(ReadFile, LineWithoutAnEndStopsAtTheFirstMegabyte) {
  answers(std::string(1 << 19, ' ') + "7\n" + std::string(1 << 20, ' ') + "8\n");
  int n = 0;
  read_free(4, "n", n);
  EXPECT_EQ(n, 7);
  EXPECT_EXIT(read_free(4, "n", n), testing::ExitedWithCode(2),
              "input_QF.txt, line 2: no line end within its first 1048576 bytes");
}

// The lines after the last one read that hold anything are named in one
// warning when the answers file is closed; the blank ones and the rest of
// a line read are not.
TEST_F(ReadFile, UnreadAnswerLinesAreNamedOnceAtTheClose) {
  struct unread_case {
    std::string text;
    const char* after_path;  // the warning on standard error after "warning: " + path; null: none
  } cases[] = {
      {"1 words\n\n   \n", nullptr},
      {"1\n2\n", ", line 2 holds a value that was not read: this run's answers end at line 1"},
      {"1\n\n2\n3\n\n4\n5\nx\n", ", lines 3, 4, 6 to 8 hold values that were not read"},
      // Bytes without a line end: one more line, and the rest is not read.
      {"1\n\n2\n" + std::string(3 << 20, '\0') + "\n3\n",
       ", lines 3, 4 hold values that were not read"},
  };
  for (const unread_case& c : cases) {
    std::ofstream(path_, std::ios::binary) << c.text;
    open_answers_file(4, path_, true);
    int n = 0;
    read_free(4, "n", n);
    testing::internal::CaptureStderr();
    close_unit(4);
    close_unit(4);  // a second close has nothing to name
    const std::string err = testing::internal::GetCapturedStderr();
    if (!c.after_path) {
      EXPECT_EQ(err, "") << c.text;
      continue;
    }
    EXPECT_TRUE(err.starts_with("warning: " + path_ + c.after_path)) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // Without the report, or for another file, nothing is said.
  std::ofstream(path_, std::ios::binary) << "1\n2\n";
  open_answers_file(4, path_, false);
  testing::internal::CaptureStderr();
  close_unit(4);
  open_old(4, path_);
  close_unit(4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ReadUnits, UnitNotOpenForReading) {
  int i = 0;
  EXPECT_EXIT(read_free(9, "x", i), testing::ExitedWithCode(2), "unit 9 is not open for reading");
  EXPECT_EXIT(read_text(6, 10, 10, "x"), testing::ExitedWithCode(2),
              "unit 6 is not open for reading");
}

}  // namespace
