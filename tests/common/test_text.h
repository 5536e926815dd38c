// Text and numbers of the tests: result files split into lines or rows of
// numbers, answers files with one line changed, the bit pattern of a float
// and back.
#pragma once

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace testtext {

// The lines of a text without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Every line read as whitespace-separated numbers, one row per line.
inline std::vector<std::vector<double>> rows_of(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& l : lines_of(text)) {
    std::istringstream in(l);
    std::vector<double> row;
    for (double v; in >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// The text with its line n (1-based) replaced by `line`; every line ends
// with a line end.
inline std::string with_line(const std::string& text, int n, const std::string& line) {
  std::string out;
  int i = 0;
  for (const std::string& l : lines_of(text)) out += (++i == n ? line : l) + "\n";
  return out;
}

// The bits of a float, to compare results exactly (a NaN equals itself and
// -0 differs from +0).
inline uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }
// The float of a bit pattern.
inline float from_bits(uint32_t b) { return std::bit_cast<float>(b); }

}  // namespace testtext
