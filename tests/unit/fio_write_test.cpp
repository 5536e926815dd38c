// Record rendering against gfortran 12: every expected string below was
// produced by gfortran (write(*,*) for free format, write(*,'(fmt)') for
// edit descriptors) from the same values and copied here verbatim.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fio.h"
#include "test_files.h"

using namespace std::literals;

namespace {

// The suffix f or d names the type, and the type selects the field: an infinite float is expected
// right-aligned in 17 characters in free format, an infinite double in 26.
const float inff = std::numeric_limits<float>::infinity();
const float nanf = std::numeric_limits<float>::quiet_NaN();
// The smallest positive float, so the tables reach the lowest exponent a float can have: free
// format gives 1.40129846E-45, while e15.5 puts the point before the first digit and gives
// 0.14013E-44.
const float denormf = std::numeric_limits<float>::denorm_min();
const double infd = std::numeric_limits<double>::infinity();
const double nand = std::numeric_limits<double>::quiet_NaN();

// One row of the single-item free-format table. Rows are aggregates, so the order of the members
// is the order of the values in each row.
struct free_case {
  // The type of the literal in a row picks the alternative held here, and with it the field: 0 is
  // an integer in 12 characters, 0.0f a float in 17 and 0.0 a double in 26. Changing a suffix
  // therefore changes what the row tests.
  fitem item;
  // Trailing blanks are part of the expected text. A real written without an exponent keeps blanks
  // in the exponent's place, four for a float and five for a double.
  const char* expected;  // without the line end
};

// One row of the single-item table for explicit formats. The same rows serve two tests: one
// compares the rendering, the other derives from the expected text whether the item counts as
// unwritable.
struct fmt_case {
  const char* format;
  fitem item;
  // The width includes trailing blanks: 0.5f under g15.4 is five blanks, 0.5000 and four blanks
  // where an exponent would stand, 15 characters before the line end.
  const char* expected;  // with the line end
};

// Renders an item for failure messages without using the code under test, so a wrong record can
// still be set beside the value that produced it.
std::string show(const fitem& item) {
  // The generic lambda is instantiated for each alternative of the item, and each instance returns
  // a std::string, as std::visit needs a single result type.
  return std::visit(
      [](auto v) {
        std::ostringstream s;
        // Seventeen significant digits tell any two different doubles apart. They also show what a
        // float really holds: 0.1f prints as 0.10000000149011612. Integers and strings are not
        // affected.
        s.precision(17);
        s << v;
        return s.str();
      },
      item);
}

// Free format, one item: expected records as gfortran writes them.
const free_case free_cases[] = {
    {0, "           0"},
    {5, "           5"},
    {-5, "          -5"},
    {2147483647, "  2147483647"},
    {INT_MIN, " -2147483648"},
    {0.0f, "   0.00000000    "},
    {-0.0f, "  -0.00000000    "},
    {1.0f, "   1.00000000    "},
    {-0.5f, " -0.500000000    "},
    {0.1f, "  0.100000001    "},
    {-0.1f, " -0.100000001    "},
    {0.0999999f, "   9.99998972E-02"},
    {1e-5f, "   9.99999975E-06"},
    {123456.7f, "   123456.703    "},
    {1e8f, "   100000000.    "},
    {-1e8f, "  -100000000.    "},
    {999999999.f, "   1.00000000E+09"},
    {1e9f, "   1.00000000E+09"},
    {3.4028235e38f, "   3.40282347E+38"},
    {denormf, "   1.40129846E-45"},
    {1e-38f, "   9.99999935E-39"},
    {12345678.f, "   12345678.0    "},
    {99999.99f, "   99999.9922    "},
    {1e30f, "   1.00000002E+30"},
    {inff, "         Infinity"},
    {-inff, "        -Infinity"},
    {nanf, "              NaN"},
    {0.0, "   0.0000000000000000     "},
    {-0.0, "  -0.0000000000000000     "},
    {1.0, "   1.0000000000000000     "},
    {0.33333333333333331, "  0.33333333333333331     "},
    {0.1, "  0.10000000000000001     "},
    {0.09999999999999999, "   9.9999999999999992E-002"},
    {1e15, "   1000000000000000.0     "},
    {1e16, "   10000000000000000.     "},
    {1e17, "   1.0000000000000000E+017"},
    {99999999999999990., "   99999999999999984.     "},
    {-2.5, "  -2.5000000000000000     "},
    {9.999e-2, "   9.9989999999999996E-002"},
    {1e-300, "   1.0000000000000000E-300"},
    {1e300, "   1.0000000000000001E+300"},
    {infd, "                  Infinity"},
    {nand, "                       NaN"},
};

// Records of several items: the separators gfortran puts between them.
struct free_record_case {
  // The list may be empty, which differs from one empty string: no items give a bare line end,
  // while a single empty string still gives the blank that begins a record.
  std::vector<fitem> items;
  const char* expected;  // with the line end
};
// The rows pin down these rules: the first item is preceded by a blank, and so is a string after a
// number, but a string directly after a string is not. Thus "abc", "def" gives " abcdef", and 5,
// "abc" keeps a blank between them. The last row holds eight floats of 17 characters each, 136 in
// all, and must stay on one line.
const free_record_case free_record_cases[] = {
    {{fitem("abc"sv), fitem(5)}, " abc           5\n"},
    {{fitem(5), fitem("abc"sv)}, "           5 abc\n"},
    {{fitem(1.5f), fitem("abc"sv)}, "   1.50000000     abc\n"},
    {{fitem("abc"sv), fitem(1.5f)}, " abc   1.50000000    \n"},
    {{fitem(1.5f), fitem(-2.5f)}, "   1.50000000      -2.50000000    \n"},
    {{fitem(5), fitem(-7)}, "           5          -7\n"},
    {{fitem("abc"sv), fitem("def"sv)}, " abcdef\n"},
    {{fitem(""sv)}, " \n"},
    {{}, "\n"},
    {{fitem(" ntot LEARNING"sv), fitem(123)}, "  ntot LEARNING         123\n"},
    {{fitem("a"sv), fitem("b"sv), fitem(5), fitem("c"sv), fitem("d"sv), fitem(1.5f), fitem("e"sv)},
     " ab           5 cd   1.50000000     e\n"},
    {{fitem(1.5), fitem("x"sv), fitem(2.5), fitem(3)},
     "   1.5000000000000000      x   2.5000000000000000                3\n"},
    {{fitem(2000), fitem(1), fitem(0), fitem(12), fitem(30), fitem(15.5f)},
     "        2000           1           0          12          30   15.5000000    \n"},
    {{fitem("mag0 "sv), fitem("  "sv)}, " mag0   \n"},
    {{fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f),
      fitem(1.0f)},
     "   1.00000000       1.00000000       1.00000000       1.00000000       1.00000000       "
     "1.00000000       1.00000000       1.00000000    \n"},
};

TEST(FreeFormat, ItemCombinationsAndSeparators) {
  // A row has no single item to show, so the expected record itself labels a failure. EXPECT lets
  // the loop go on, and one run reports all the rows that differ.
  for (const free_record_case& c : free_record_cases)
    EXPECT_EQ(free_record(c.items), c.expected) << c.expected;
}

// Formatted, one item: expected fields as gfortran writes them.
const fmt_case fmt_cases[] = {
    {"(f10.1)", 0.0f, "       0.0\n"},
    {"(f10.1)", -0.0f, "      -0.0\n"},
    {"(f10.1)", 0.25f, "       0.2\n"},
    {"(f10.1)", 0.75f, "       0.8\n"},
    {"(f10.1)", -0.04f, "      -0.0\n"},
    {"(f10.1)", 2.5f, "       2.5\n"},
    {"(f10.1)", -2.5f, "      -2.5\n"},
    {"(f10.1)", 1e9f, "**********\n"},
    {"(f10.1)", 12345678.f, "12345678.0\n"},
    {"(f10.1)", 123456789.f, "**********\n"},
    {"(f10.1)", inff, "  Infinity\n"},
    {"(f10.1)", -inff, " -Infinity\n"},
    {"(f10.1)", nanf, "       NaN\n"},
    {"(f8.2)", 1.005f, "    1.00\n"},
    {"(f8.2)", -1.005f, "   -1.00\n"},
    {"(f8.2)", 99999.99f, "99999.99\n"},
    {"(f8.2)", 100000.f, "********\n"},
    {"(f10.2)", 0.125, "      0.12\n"},
    {"(f10.2)", 0.375, "      0.38\n"},
    {"(f10.2)", -0.001, "     -0.00\n"},
    {"(f10.2)", 1.005, "      1.00\n"},
    {"(f4.1)", 0.5f, " 0.5\n"},
    {"(f4.1)", -0.5f, "-0.5\n"},
    {"(f4.1)", 0.05f, " 0.1\n"},
    {"(f4.1)", 9.96f, "10.0\n"},
    {"(f4.1)", 99.96f, "****\n"},
    {"(f3.1)", 0.5f, "0.5\n"},
    {"(f3.1)", -0.5f, "-.5\n"},
    {"(f3.1)", 9.9f, "9.9\n"},
    {"(f2.1)", 0.5f, ".5\n"},
    {"(f2.1)", -0.5f, "**\n"},
    {"(f2.1)", 0.04f, ".0\n"},
    {"(f5.0)", 3.0f, "   3.\n"},
    {"(f5.0)", 2.5f, "   2.\n"},
    {"(f5.0)", -0.4f, "  -0.\n"},
    {"(f5.0)", 0.0f, "   0.\n"},
    {"(f2.0)", 0.4f, "0.\n"},
    {"(f2.0)", -0.4f, "**\n"},
    {"(f2.0)", 9.0f, "9.\n"},
    {"(f2.0)", 10.0f, "**\n"},
    {"(f1.0)", 0.0f, "*\n"},
    {"(f1.0)", 0.4f, "*\n"},
    {"(e15.5)", 0.0f, "    0.00000E+00\n"},
    {"(e15.5)", -0.0f, "   -0.00000E+00\n"},
    {"(e15.5)", 1.0f, "    0.10000E+01\n"},
    {"(e15.5)", -1.0f, "   -0.10000E+01\n"},
    {"(e15.5)", 0.1f, "    0.10000E+00\n"},
    {"(e15.5)", 1e-30f, "    0.10000E-29\n"},
    {"(e15.5)", 3.4028235e38f, "    0.34028E+39\n"},
    {"(e15.5)", denormf, "    0.14013E-44\n"},
    {"(e15.5)", 123456.7f, "    0.12346E+06\n"},
    {"(e15.5)", 0.999999f, "    0.10000E+01\n"},
    {"(e15.5)", inff, "       Infinity\n"},
    {"(e15.5)", nanf, "            NaN\n"},
    {"(e15.5)", 1e-300, "    0.10000-299\n"},
    {"(e15.5)", 1e300, "    0.10000+301\n"},
    {"(e15.5)", -1e100, "   -0.10000+101\n"},
    {"(e15.5)", 1e99, "    0.10000+100\n"},
    {"(e20.8)", 1.0f, "      0.10000000E+01\n"},
    {"(e20.8)", -3.14159265f, "     -0.31415927E+01\n"},
    {"(e20.8)", 1e-10f, "      0.10000000E-09\n"},
    {"(e10.3)", -1.23f, "-0.123E+01\n"},
    {"(e10.3)", 1.23f, " 0.123E+01\n"},
    {"(e9.3)", -1.23f, "-.123E+01\n"},
    {"(e9.3)", 1.23f, "0.123E+01\n"},
    {"(e8.3)", -1.23f, "********\n"},
    {"(e8.3)", 1.23f, ".123E+01\n"},
    {"(e12.4e3)", 1.0f, " 0.1000E+001\n"},
    {"(e12.4e3)", -1e-30f, "-0.1000E-029\n"},
    {"(g15.4)", 0.0f, "      0.000    \n"},
    {"(g15.4)", -0.0f, "     -0.000    \n"},
    {"(g15.4)", 100.0f, "      100.0    \n"},
    {"(g15.4)", -1.0f, "     -1.000    \n"},
    {"(g15.4)", 9999.0f, "      9999.    \n"},
    {"(g15.4)", 9999.4f, "      9999.    \n"},
    {"(g15.4)", 9999.5f, "     0.1000E+05\n"},
    {"(g15.4)", 9999.6f, "     0.1000E+05\n"},
    {"(g15.4)", 10000.0f, "     0.1000E+05\n"},
    {"(g15.4)", 0.1f, "     0.1000    \n"},
    {"(g15.4)", -0.1f, "    -0.1000    \n"},
    {"(g15.4)", 0.09995f, "     0.9995E-01\n"},
    {"(g15.4)", 0.099999f, "     0.1000    \n"},
    {"(g15.4)", 0.0999f, "     0.9990E-01\n"},
    {"(g15.4)", 0.09999f, "     0.9999E-01\n"},
    {"(g15.4)", 0.99995f, "      1.000    \n"},
    {"(g15.4)", 123.456f, "      123.5    \n"},
    {"(g15.4)", -123.456f, "     -123.5    \n"},
    {"(g15.4)", 1e10f, "     0.1000E+11\n"},
    {"(g15.4)", -1e-10f, "    -0.1000E-09\n"},
    {"(g15.4)", 1e-30f, "     0.1000E-29\n"},
    {"(g15.4)", 3.4028235e38f, "     0.3403E+39\n"},
    {"(g15.4)", 2.5f, "      2.500    \n"},
    {"(g15.4)", 0.5f, "     0.5000    \n"},
    {"(g15.4)", inff, "       Infinity\n"},
    {"(g15.4)", -inff, "      -Infinity\n"},
    {"(g15.4)", nanf, "            NaN\n"},
    {"(g15.4)", 0.1, "     0.1000    \n"},
    {"(g15.4)", 1e-300, "     0.1000-299\n"},
    {"(g15.4)", 9999.5, "     0.1000E+05\n"},
    {"(g15.4)", 0.09995, "     0.9995E-01\n"},
    {"(g15.5)", 99999.5f, "    0.10000E+06\n"},
    {"(g15.5)", 0.1f, "    0.10000    \n"},
    {"(g15.5)", 12345.67f, "     12346.    \n"},
    {"(g9.4)", 100.0f, "100.0    \n"},
    {"(g9.4)", -100.0f, "*********\n"},
    {"(g9.4)", 0.001f, ".1000E-02\n"},
    {"(g9.4)", -0.001f, "*********\n"},
    {"(g8.4)", 100.0f, "********\n"},
    {"(g8.4)", -100.0f, "********\n"},
    {"(g8.4)", 0.001f, "********\n"},
    {"(g8.4)", -1.0f, "********\n"},
    {"(g10.3)", 0.0f, "  0.00    \n"},
    {"(g10.3)", 999.5f, " 0.100E+04\n"},
    {"(g10.3)", 0.0995f, " 0.995E-01\n"},
    {"(i5)", 0, "    0\n"},
    {"(i5)", 5, "    5\n"},
    {"(i5)", -5, "   -5\n"},
    {"(i5)", 12345, "12345\n"},
    {"(i5)", 123456, "*****\n"},
    {"(i5)", -1234, "-1234\n"},
    {"(i5)", -12345, "*****\n"},
    {"(i3)", 999, "999\n"},
    {"(i3)", -99, "-99\n"},
    {"(i3)", -100, "***\n"},
    {"(i3)", 1000, "***\n"},
    {"(i1)", 0, "0\n"},
    {"(i1)", 9, "9\n"},
    {"(i1)", -1, "*\n"},
    {"(i5.3)", 5, "  005\n"},
    {"(i5.3)", -5, " -005\n"},
    {"(i5.3)", 1234, " 1234\n"},
    {"(i4.0)", 0, "    \n"},
    {"(i4.0)", 3, "   3\n"},
    {"(i0)", 0, "0\n"},
    {"(i0)", -17, "-17\n"},
    {"(i0)", 2147483647, "2147483647\n"},
    {"(a)", ""sv, "\n"},
    {"(a)", "xyz"sv, "xyz\n"},
    {"(a)", " lead  "sv, " lead  \n"},
    {"(a5)", "abcdefgh"sv, "abcde\n"},
    {"(a5)", "ab"sv, "   ab\n"},
    {"(a5)", ""sv, "     \n"},
    {"(a5)", "abcde"sv, "abcde\n"},
    {"(a12)", "mag0 "sv, "       mag0 \n"},
    {"(a12)", "minimum magnitude"sv, "minimum magn\n"},
    {"(a12)", "maximum  magnitude"sv, "maximum  mag\n"},
};

// Records of several items under one format: reversion, groups, literals,
// slashes and the items left over when the format ends.
struct fmt_record_case {
  const char* format;
  // May hold fewer items than the format has descriptors, or more. Too few end the record early,
  // and too many send control back into the format on a new record.
  std::vector<fitem> items;
  // Holds one line end per record, so a row also checks where the records break: five items under
  // (2f15.5) make three lines of two, two and one values.
  const char* expected;  // with the line ends
};
// Reversion restarts at the last group with its repeat count, not at the start of the format. With
// (i3,2(i3,f5.1)) and nine items, the first record takes five, and the second takes the other four
// through 2(i3,f5.1), skipping the leading i3. When the items run out, literals are still written
// up to the next data descriptor: (i3," abc",i3,"z") with one item gives "  5 abc". Trailing x
// positions leave no blanks unless something follows, even an empty string.
const fmt_record_case fmt_record_cases[] = {
    {"(a12 f10.1)", {fitem("mag0 "sv), fitem(2.5f)}, "       mag0        2.5\n"},
    {"(a12 g15.4)",
     {fitem("k"sv), fitem(0.5f), fitem("c"sv), fitem(0.01f)},
     "           k     0.5000    \n           c     0.1000E-01\n"},
    {"(a30 a5)",
     {fitem("catalog file"sv), fitem("abcdefg"sv)},
     "                  catalog fileabcde\n"},
    {"(i3,1x)", {fitem(5)}, "  5\n"},
    {"(i3,5x)", {fitem(5)}, "  5\n"},
    {"(i3,1x,i3)", {fitem(5)}, "  5\n"},
    {"(i3,\" abc\")", {fitem(5)}, "  5 abc\n"},
    {"(i3,\" abc\",i3,\"z\")", {fitem(5)}, "  5 abc\n"},
    {"('hello')", {}, "hello\n"},
    {"(a)", {}, "\n"},
    {"(1x,i3)", {}, "\n"},
    {"('x',i3,'y')", {}, "x\n"},
    {"(1x,a)", {fitem(""sv)}, " \n"},
    {"(i3,1x,a)", {fitem(3), fitem(""sv)}, "  3 \n"},
    {"(5e15.5,1x,1e20.8,1e15.5,i10,1e15.5)",
     {fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f),
      fitem(3)},
     "    0.10000E+01    0.10000E+01    0.10000E+01    0.10000E+01    0.10000E+01       "
     "0.10000000E+01    0.10000E+01         3\n"},
    {"(5e15.5,1x,1e20.8,1e15.5,i10,1e15.5)",
     {fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f),
      fitem(3), fitem(2.0f)},
     "    0.10000E+01    0.10000E+01    0.10000E+01    0.10000E+01    0.10000E+01       "
     "0.10000000E+01    0.10000E+01         3    0.20000E+01\n"},
    {"(5e15.5,1x,1e20.8,1e15.5,i10,1e15.5)",
     {fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f)},
     "    0.10000E+01    0.10000E+01    0.10000E+01    0.10000E+01    0.10000E+01\n"},
    {"(2f15.5)",
     {fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f)},
     "        1.00000        1.00000\n        1.00000        1.00000\n        1.00000\n"},
    {"(10i6)",
     {fitem(0),  fitem(1),  fitem(2),  fitem(3),  fitem(4),  fitem(5),  fitem(6),  fitem(7),
      fitem(8),  fitem(9),  fitem(10), fitem(11), fitem(12), fitem(13), fitem(14), fitem(15),
      fitem(16), fitem(17), fitem(18), fitem(19), fitem(20), fitem(21), fitem(22)},
     "     0     1     2     3     4     5     6     7     8     9\n    10    11    12    13    14 "
     "   15    16    17    18    19\n    20    21    22\n"},
    {"(i3,2(i3,f5.1))",
     {fitem(1), fitem(2), fitem(2.5f), fitem(3), fitem(3.5f), fitem(4), fitem(4.5f), fitem(5),
      fitem(5.5f)},
     "  1  2  2.5  3  3.5\n  4  4.5  5  5.5\n"},
    {"(i3,2(i3,f5.1),\"!\")",
     {fitem(1), fitem(2), fitem(2.5f), fitem(3), fitem(3.5f), fitem(4), fitem(4.5f)},
     "  1  2  2.5  3  3.5!\n  4  4.5\n"},
    {"(i3,2(i3,f5.1),\"!\")",
     {fitem(1), fitem(2), fitem(2.5f), fitem(3), fitem(3.5f), fitem(4)},
     "  1  2  2.5  3  3.5!\n  4\n"},
    {"(3(1x,f6.2))",
     {fitem(1.0f), fitem(1.0f), fitem(1.0f), fitem(1.0f)},
     "   1.00   1.00   1.00\n   1.00\n"},
    {"(i3/i3)", {fitem(1), fitem(2)}, "  1\n  2\n"},
    {"(i3/)", {fitem(1)}, "  1\n\n"},
    {"('a''b',i2)", {fitem(1)}, "a'b 1\n"},
    {"(\"a\"\"b\",i2)", {fitem(1)}, "a\"b 1\n"},
    {"(i5,f10.2,e12.4,a4)",
     {fitem(1), fitem(2.0f), fitem(3.0), fitem("abc"sv)},
     "    1      2.00  0.3000E+01 abc\n"},
    {"(i10 f10.1 f10.1)", {fitem(1), fitem(2.0f), fitem(3.0f)}, "         1       2.0       3.0\n"},
    {"(a, i4)", {fitem("n="sv), fitem(4)}, "n=   4\n"},
    {"(A12,G15.4)", {fitem("x"sv), fitem(7.0f)}, "           x      7.000    \n"},
};

TEST(Formatted, RecordsAndFormatControl) {
  for (const fmt_record_case& c : fmt_record_cases)
    EXPECT_EQ(fmt_record(c.format, c.items), c.expected) << c.format;
}

TEST(FreeFormat, SingleItems) {
  // The table leaves the line end out, so it is added here. The braces build a list of one item,
  // the same call that the multi-item test makes with longer lists.
  for (const free_case& c : free_cases)
    EXPECT_EQ(free_record({c.item}), std::string(c.expected) + "\n") << "item " << show(c.item);
}

TEST(Formatted, SingleItems) {
  // Here the expected text already ends in its line end. The message gives the format as well as
  // the value, since many rows share one value and differ only in the descriptor.
  for (const fmt_case& c : fmt_cases)
    EXPECT_EQ(fmt_record(c.format, {c.item}), c.expected) << c.format << " item " << show(c.item);
}

// An item is unwritable exactly when its field holds no number: asterisks,
// NaN or Infinity, over every rendering of the table; the first such item
// of a record is named with its descriptor, through format reversion too.
TEST(Formatted, UnwritableItemsAreThoseNotWrittenAsNumbers) {
  for (const fmt_case& c : fmt_cases) {
    // Strings are skipped because a text is never unwritable: one that is too long is cut to its
    // width, and asterisks or NaN inside a text would say nothing about a number.
    if (std::holds_alternative<std::string_view>(c.item)) continue;
    const std::string text = c.expected;
    // Searching for "Inf" finds Infinity with either sign. Asterisks mark a number too wide for
    // its field, so -0.5f under f2.1, written as **, counts as bad, while under f3.1 it is written
    // as -.5 and does not.
    const bool bad = text.find('*') != std::string::npos || text.find("NaN") != std::string::npos ||
                     text.find("Inf") != std::string::npos;
    // The item index counts from 0, and -1 means that everything could be written. The message
    // texts checked further down count from 1 instead.
    EXPECT_EQ(first_unwritable(c.format, {c.item}).item, bad ? 0 : -1)
        << c.format << " item " << show(c.item) << " written " << text;
  }
  // The first two items fit. 1e9f needs the 12 characters of 1000000000.0 in a field of 10, so
  // index 2 is reported.
  const unwritable_item wide = first_unwritable("(f10.1,i3,f10.1)", {1.0f, 5, 1e9f});
  EXPECT_EQ(wide.item, 2);
  // The descriptor comes without the parentheses of the format. It matches the first descriptor
  // too, so only the index tells which item failed.
  EXPECT_EQ(wide.descriptor, "f10.1");
  EXPECT_EQ(first_unwritable("(f10.1,i3)", {1.0f, 1000}).descriptor, "i3");
  // The format takes two items per record, so the NaN is the second item of the second record.
  // Index 3 shows that counting runs on across records, and the repeat count is used up before
  // reversion.
  EXPECT_EQ(first_unwritable("(2f6.1)", {1.0f, 2.0f, 3.0f, nanf}).item, 3);
  // Free format has no widths to overflow, so only values that are not finite can fail. The next
  // check confirms it with 1e38f and a text, neither of which is reported.
  EXPECT_EQ(first_unwritable_free({1, 2.0f, 3.0, inff}).item, 3);
  EXPECT_EQ(first_unwritable_free({1, 2.0f, 1e38f, "text"}).item, -1);
  const fitem items[] = {1.0f, nand};
  const std::string_view names[] = {"first", "second"};
  // The name is looked up by the item's index. The report for a value that is not finite leaves
  // out the descriptor, as no width would help.
  EXPECT_EQ(unwritable_text(items, names, first_unwritable("(2f6.1)", items)),
            "second is nan, not a finite number");
  const fitem big[] = {12345.0f};
  // With no names the text falls back to the position counted from 1. 12345.0 takes seven
  // characters and the field has six, so this report names the descriptor.
  EXPECT_EQ(unwritable_text(big, {}, first_unwritable("(f6.1)", big)),
            "value 1 is 12345, too wide for its field (f6.1)");
}

// EXPECT_EXIT runs its statement in a child process, because these errors end the program with
// status 2. The last argument is a pattern searched for in what the child wrote to stderr.
TEST(Formatted, ItemOfTheWrongKindIsAnError) {
  // Integers and reals are not converted into each other: 5 under f10.1 is an error even though it
  // could be written as 5.0.
  EXPECT_EXIT(fmt_record("(f10.1)", {5}), testing::ExitedWithCode(2), "item 1 is an integer");
  EXPECT_EXIT(fmt_record("(i5)", {5.0f}), testing::ExitedWithCode(2), "item 1 is a real");
  EXPECT_EXIT(fmt_record("(i5,a)", {5, 1.0}), testing::ExitedWithCode(2), "item 2 is a number");
  // The item suits i5, so the failure can only come from q3, which is not a known descriptor.
  EXPECT_EXIT(fmt_record("(i5 q3)", {5}), testing::ExitedWithCode(2), "bad format");
  // A format made only of literals could revert for ever without using up the item. The same kind
  // of format is accepted when there are no items, as the ('hello') row shows.
  EXPECT_EXIT(fmt_record("('abc')", {5}), testing::ExitedWithCode(2), "no data edit descriptor");
}

// Gives each test its own scratch directory and closes whatever units the test leaves open, since
// units are shared by the whole program and would otherwise carry over into the next test.
class UnitFiles : public testing::Test {
 protected:
  testfiles::scratch scratch_{"fio_write"};  // removed with the fixture
  // Initialised from scratch_, so it must stay declared after it: members are constructed in
  // declaration order.
  std::string dir_ = scratch_.path().string();
  // Runs before the members are destroyed, so the files are closed by the time the scratch
  // directory is removed.
  void TearDown() override { close_all_units(); }
};

TEST_F(UnitFiles, WritersAppendRecordsAndReopeningReplacesTheFile) {
  const std::string path = dir_ + "/out.txt";
  open_unknown(27, path);
  wfree(27, "Nrun");
  wfree(27, 3);
  wfmt(27, "(a12 g15.4)", "mu", 0.5f);
  // Writes the characters as they are, with no leading blank and no line end, which is why the
  // expected file stops right after "raw".
  write_raw(27, "raw");
  // The file is read back only after the close, so the comparison does not depend on when written
  // records reach the disk.
  close_unit(27);
  EXPECT_FALSE(unit_is_open(27));
  EXPECT_EQ(testfiles::slurp(path), " Nrun\n           3\n          mu     0.5000    \nraw");

  open_unknown(27, path);
  // With no items this writes an empty record. It must be gone at the end, as the second open
  // below starts the file afresh.
  wfree(27);
  open_unknown(27, path);  // opening an open unit closes it first
  wfree(27, 1.0);
  close_all_units();
  EXPECT_EQ(testfiles::slurp(path), "   1.0000000000000000     \n");
  // The screen unit stays open when all units are closed, so later messages can still be written
  // to it.
  EXPECT_TRUE(unit_is_open(screen));
}

TEST_F(UnitFiles, LargeFileIsWrittenWhole) {
  const std::string path = dir_ + "/out.txt";
  open_unknown(15, path);
  // Multiples of 0.5 up to 50000 are exact in a float, so no rounding enters the expected text.
  for (int i = 1; i <= 100000; ++i) wfmt(15, "(i8,f10.3)", i, static_cast<float>(i) * 0.5f);
  close_unit(15);
  const std::string text = testfiles::slurp(path);
  // Each record is 8 + 10 characters and a line end, 19 bytes, and 100000 of them make 1900000. A
  // lost or repeated piece of output would change the size.
  EXPECT_EQ(text.size(), 100000u * 19u);
  EXPECT_EQ(text.substr(text.size() - 19), "  100000 50000.000\n");
}

TEST_F(UnitFiles, OpenFailuresAndMisuseAreErrors) {
  // Status old needs an existing file. The parentheses are escaped because the message is matched
  // as a regular expression.
  EXPECT_EXIT(open_old(4, dir_ + "/input_QF.txt"), testing::ExitedWithCode(2),
              "cannot open file '.*input_QF.txt' \\(status old\\): No such file or directory");
  // Status unknown creates a missing file but not the directories above it.
  EXPECT_EXIT(open_unknown(4, dir_ + "/missing/dir/x.txt"), testing::ExitedWithCode(2),
              "cannot open file .* \\(status unknown\\)");
  EXPECT_EXIT(wfree(21, 1), testing::ExitedWithCode(2), "unit 21 is not open for writing");
  // A NUL byte read into a name would have the system open the name's first
  // part, an existing file here.
  const std::string nul_name = dir_ + "/cat" + std::string(1, '\0') + "a.txt";
  // The temporary stream is destroyed at the end of this statement, which closes the file, so
  // "cat" exists before the opens below.
  std::ofstream(dir_ + "/cat") << "1\n";
  // The message shows the NUL byte as the four characters \x00. The backslash is doubled once for
  // the pattern and once more for the C++ literal.
  EXPECT_EXIT(open_old(4, nul_name), testing::ExitedWithCode(2),
              "cannot open file '.*cat\\\\x00a.txt': the name holds a NUL byte");
  EXPECT_EXIT(open_unknown(4, nul_name), testing::ExitedWithCode(2), "holds a NUL byte");
  // This variant returns the reason as text instead of ending the program, so it can be called
  // directly, without a child process.
  EXPECT_EQ(try_open_old(4, nul_name), "the name holds a NUL byte, which no file name can hold");
}

TEST_F(UnitFiles, StopKeepsWhatWasWrittenAndCallsTheHook) {
  const std::string path = dir_ + "/out.txt";
  // The hook and the open unit exist only in the child process. What it wrote outlives it on disk,
  // where the parent can check it.
  EXPECT_EXIT(
      {
        stop_hook = [](int status) { std::fprintf(stderr, "hook %d\n", status); };
        open_unknown(27, path);
        wfree(27, "kept");
        stop_run();
      },
      testing::ExitedWithCode(0), "hook 0");
  // The child never closed unit 27 itself, so finding the record here shows that stopping the run
  // keeps pending output.
  EXPECT_EQ(testfiles::slurp(path), " kept\n");
  // Same path again, so this run replaces the first file. The pattern is anchored at both ends:
  // stderr must hold the message, then the hook's line with status 2, and nothing else.
  EXPECT_EXIT(
      {
        stop_hook = [](int status) { std::fprintf(stderr, "hook %d\n", status); };
        open_unknown(27, path);
        wfree(27, "also kept");
        fatal("bad thing");
      },
      // A failed stop leaves the MPI world too, after its message, and
      // tells the hook the status it ends with.
      testing::ExitedWithCode(2), "^error: bad thing\nhook 2\n$");
  EXPECT_EQ(testfiles::slurp(path), " also kept\n");
}

}  // namespace
