// Free-format (list-directed) and "(aW)" text reading.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fio.h"
#include "fio_detail.h"

namespace {

using fio_detail::line_view;

inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the value that starts at p: the next blank or comma.
const char* value_end(const char* p, const char* end) {
  while (p < end && !is_blank(*p) && *p != ',') ++p;
  return p;
}

const char* kind_name(const rtarget& t) {
  if (std::holds_alternative<int*>(t)) return "an integer";
  return "a real number";
}

// Optional sign and digits only; false on anything else or on overflow.
bool parse_int(std::string_view s, int& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (neg) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  out = static_cast<int>(v);
  return true;
}

// Checks the Fortran real forms (sign, digits with an optional point, an
// optional exponent: letter and/or sign, then digits) and writes
// the C form, NUL-terminated, into buf.  False when the token is no real.
bool normalise_real(std::string_view s, char* buf, std::size_t cap) {
  if (s.size() + 1 > cap) return false;
  std::size_t i = 0, o = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf[o++] = s[i++];
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) buf[o++] = s[i++], ++digits;
  if (i < s.size() && s[i] == '.') {
    buf[o++] = s[i++];
    while (i < s.size() && is_digit(s[i])) buf[o++] = s[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size()) {
    // The exponent letter may be e, d or q in either case, or left out
    // before a signed exponent ("1.0+5").
    const char c = s[i];
    const bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
    if (!letter && c != '+' && c != '-') return false;
    buf[o++] = 'e';
    if (letter) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf[o++] = s[i++];
    std::size_t edigits = 0;
    while (i < s.size() && is_digit(s[i])) buf[o++] = s[i++], ++edigits;
    if (edigits == 0 || i != s.size()) return false;
  }
  buf[o] = '\0';
  return true;
}

bool store(const rtarget& t, std::string_view token) {
  if (int* const* pi = std::get_if<int*>(&t)) return parse_int(token, **pi);
  char small[128];
  std::string big;
  char* buf = small;
  std::size_t cap = sizeof small;
  if (token.size() + 1 > cap) {
    big.resize(token.size() + 1);
    buf = big.data();
    cap = big.size();
  }
  if (!normalise_real(token, buf, cap)) return false;
  // Overflow gives +-HUGE_VAL (infinity), as the run time reads it; the
  // conversion rounds correctly either way.
  if (float* const* pf = std::get_if<float*>(&t))
    **pf = std::strtof(buf, nullptr);
  else
    *std::get<double*>(t) = std::strtod(buf, nullptr);
  return true;
}

}  // namespace

namespace {

// What a message calls item k of a read: its own name when the read names
// its items, else the name of the whole read.
std::string item_name(std::string_view what, std::span<const std::string_view> names,
                      std::size_t k) {
  if (k < names.size()) return std::string(names[k]) + " in the " + std::string(what);
  return std::string(what);
}

[[noreturn]] void at_line(const line_view& line, const std::string& msg) {
  fatal(*line.file + ", line " + std::to_string(line.number) + ": " + msg);
}

// The longest part of a token a message shows.
constexpr std::size_t token_shown = 40;

std::string quoted(std::string_view token) { return "'" + shown(token, token_shown) + "'"; }

// A value that starts as a number does: a digit, or a sign or point before one.
bool starts_number(const char* p, const char* end) {
  if (p < end && (*p == '+' || *p == '-')) ++p;
  if (p < end && *p == '.') ++p;
  return p < end && is_digit(*p);
}

// Whether the value stored into t is finite (an integer always is).
bool stored_finite(const rtarget& t) {
  if (const float* const* pf = std::get_if<float*>(&t)) return std::isfinite(**pf);
  if (double* const* pd = std::get_if<double*>(&t)) return std::isfinite(**pd);
  return true;
}

// The stop at a decimal comma: "digits,digits" starting at pair, read as
// two values for `item` (an integer when whole).
[[noreturn]] void decimal_comma(const line_view& line, const char* pair, const std::string& item,
                                bool whole) {
  const char* const end = line.data + line.size;
  const char* a = value_end(pair, end);
  const char* b = value_end(a + 1, end);
  const std::string_view first(pair, static_cast<std::size_t>(a - pair));
  const std::string_view second(a + 1, static_cast<std::size_t>(b - a - 1));
  const std::string_view both(pair, static_cast<std::size_t>(b - pair));
  at_line(line, quoted(both) + " for " + item + ": a comma separates values here, so " +
                    quoted(both) + " is the two values " + shown(first, token_shown) + " and " +
                    shown(second, token_shown) +
                    (whole ? std::string("; write a whole number without a comma")
                           : "; write a decimal point in a number, as " +
                                 shown(first, token_shown) + "." + shown(second, token_shown)));
}

// Values of one line into items[k..]; returns the index after the last
// item filled, k itself when the line holds no value (the caller tells
// from that whether the line gave one).  `single`: the read wants one
// value.  On an answers line, a real must be finite.
//
// A comma between two digits with no blank beside it ("2,7") separates two
// values; on a line whose values are otherwise separated by blanks, or read
// for one value, it is a decimal comma that would be read as two numbers
// (or as one, the rest of the line passed over): that stops at the line.
std::size_t take_line(const line_view& line, std::string_view what, std::span<const rtarget> items,
                      std::span<const std::string_view> names, std::size_t k, bool single) {
  const char* p = line.data;
  const char* const end = p + line.size;
  bool comma_pending = true;  // a comma now would give an empty value
  bool taken = false;         // a value of this read was found on this line
  bool blank_separated = false;
  const char* pair = nullptr;  // the first "digits,digits" after a value of this line
  std::size_t pair_item = 0;
  while (k < items.size()) {
    while (p < end && is_blank(*p)) ++p;
    if (p == end) break;
    if (*p == ',') {
      if (comma_pending) at_line(line, "empty value while reading " + item_name(what, names, k));
      comma_pending = true;
      ++p;
      continue;
    }
    if (taken && !comma_pending) blank_separated = true;
    const char* q = value_end(p, end);
    const std::string_view token(p, static_cast<std::size_t>(q - p));
    if (!store(items[k], token))
      at_line(line, std::string("expected ") + kind_name(items[k]) + " for " +
                        item_name(what, names, k) + ", found " + quoted(token));
    if (line.answers && !stored_finite(items[k]))
      at_line(line, "expected a finite real number for " + item_name(what, names, k) + ", found " +
                        quoted(token) +
                        ", beyond the largest single-precision number (about 3.4e38)");
    if (!pair && is_digit(q[-1]) && q + 1 < end && *q == ',' && is_digit(q[1])) {
      pair = p;
      pair_item = k;
    }
    taken = true;
    ++k;
    p = q;
    // A comma right after the value is its separator; a second one would
    // give an empty value.
    while (p < end && is_blank(*p)) ++p;
    comma_pending = p < end && *p == ',';
    if (comma_pending) ++p;
  }
  // The value after the last one read counts for the separators when it
  // is a number.
  if (k == items.size() && taken && !comma_pending && starts_number(p, end)) blank_separated = true;
  if (pair && (single || blank_separated))
    decimal_comma(line, pair, item_name(what, names, pair_item),
                  std::holds_alternative<int*>(items[pair_item]));
  return k;
}

bool line_is_blank(const line_view& line) { return fio_detail::blank_text({line.data, line.size}); }

// The file names read_text cut at their width, with that width.
std::vector<std::pair<std::string, std::size_t>>& cut_names() {
  static std::vector<std::pair<std::string, std::size_t>> names;
  return names;
}

}  // namespace

bool fio_detail::blank_text(std::string_view s) {
  for (char c : s)
    if (!is_blank(c)) return false;
  return true;
}

bool read_items(int unit, std::string_view what, std::initializer_list<rtarget> items,
                bool eof_ok) {
  return read_items(unit, what, std::span<const rtarget>(items.begin(), items.size()), eof_ok);
}

bool read_items(int unit, std::string_view what, std::span<const rtarget> items, bool eof_ok) {
  line_view line{};
  if (items.empty()) {
    // A read with no item still passes over one record.
    if (!fio_detail::next_line(unit, line) && !eof_ok)
      at_line(line, "end of file while reading " + std::string(what));
    return line.data != nullptr;
  }
  std::size_t k = 0;
  long last_value_line = 0;  // the line that gave the latest value
  while (k < items.size()) {
    if (!fio_detail::next_line(unit, line)) {
      if (eof_ok) return false;
      if (k == 0) at_line(line, "end of file while reading " + std::string(what));
      // The record began and the file ended inside it: the fault is on the
      // line that holds its last value.
      line.number = last_value_line;
      at_line(line, "end of file while reading " + std::string(what) + ": the record ends after " +
                        std::to_string(k) + " of its " + std::to_string(items.size()) + " values");
    }
    const std::size_t before = k;
    k = take_line(line, what, items, {}, k, items.size() == 1);
    if (k > before) last_value_line = line.number;
  }
  return true;
}

namespace {
// The values of a line one after another, for a quick look at its first
// ones.
struct lead_values {
  const char* p;
  const char* end;
  // Past the blanks and commas before the next value.
  void skip_separators() {
    while (p < end && (is_blank(*p) || *p == ',')) ++p;
  }
  // The next value as an integer; false when it is missing or no integer.
  bool next_int(int& v) {
    skip_separators();
    const char* q = value_end(p, end);
    const std::string_view token(p, static_cast<std::size_t>(q - p));
    p = q;
    return parse_int(token, v);
  }
  // Whether the next value is missing or does not begin with a minus sign.
  bool next_not_negative() {
    skip_separators();
    return p == end || *p != '-';
  }
};

bool passed_over(const lead_filter& f, const line_view& l) {
  lead_values r{l.data, l.data + l.size};
  int v[lead_filter::most] = {};
  if (!r.next_int(v[0])) return false;
  if (v[0] >= f.first_from) return true;
  const int n = f.count < lead_filter::most ? f.count : lead_filter::most;
  if (!f.pass_over) return false;
  for (int k = 1; k < n; ++k)
    if (!r.next_int(v[k])) return false;
  return f.pass_over(v, r.next_not_negative(), f.ctx);
}

// The next line that is not blank and not passed over by skip; false at
// the end of the file.
template <class Skip>
bool next_record_line(int unit, line_view& line, Skip skip) {
  do {
    if (!fio_detail::next_line(unit, line)) return false;
  } while (line_is_blank(line) || skip(line));
  return true;
}

void take_record(const line_view& line, std::string_view what, std::span<const rtarget> items,
                 std::span<const std::string_view> names) {
  const std::size_t k = take_line(line, what, items, names, 0, items.size() == 1);
  if (k < items.size())
    at_line(line, "the " + std::string(what) + " has " + std::to_string(k) + " of its " +
                      std::to_string(items.size()) + " values: " +
                      (k < names.size() ? "the " + std::string(names[k]) : std::string("a value")) +
                      " is missing (a record is one line)");
}
}  // namespace

bool read_record(int unit, std::string_view what, std::span<const rtarget> items,
                 std::span<const std::string_view> names) {
  line_view line{};
  if (!next_record_line(unit, line, [](const line_view&) { return false; })) return false;
  take_record(line, what, items, names);
  return true;
}

bool read_record_unless(int unit, const lead_filter& f, std::string_view what,
                        std::span<const rtarget> items, std::span<const std::string_view> names) {
  line_view line{};
  if (!next_record_line(unit, line, [&f](const line_view& l) { return passed_over(f, l); }))
    return false;
  take_record(line, what, items, names);
  return true;
}

std::string read_text(int unit, int width, int length, std::string_view what) {
  line_view line{};
  if (!fio_detail::next_line(unit, line))
    fatal(*line.file + ", line " + std::to_string(line.number) + ": end of file while reading " +
          std::string(what));
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  // The field is the first w characters of the line, blank-padded.  A
  // field wider than the variable leaves its rightmost characters there.
  std::string field(line.data, std::min(line.size, w));
  field.resize(w, ' ');
  if (line.size > w && !fio_detail::blank_text(std::string_view(line.data + w, line.size - w)))
    cut_names().emplace_back(trim_name(field), w);
  if (w > n) return field.substr(w - n);
  field.resize(n, ' ');
  return field;
}

std::string trim_name(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string name_cut_note(std::string_view name) {
  for (const auto& [cut, width] : cut_names())
    if (cut == name)
      return "; the name was cut to its first " + std::to_string(width) +
             " characters, the width of its answer (the line of the answers file is longer)";
  return {};
}

namespace {
// The length of the UTF-8 character at s[i], or 0 when none starts there.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t j) { return static_cast<unsigned char>(s[j]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else
    return 0;
  if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t j = 2; j < n; ++j)
    if (byte(i + j) < 0x80 || byte(i + j) > 0xBF) return 0;
  return n;
}
// The characters that print as nothing or move the text: the C1 controls,
// the zero-width characters and direction marks, the line and paragraph
// separators, the byte-order mark.  Their bytes are shown escaped.
bool invisible(std::string_view ch) {
  const auto b = [&](std::size_t j) { return static_cast<unsigned char>(ch[j]); };
  if (ch.size() == 2) return b(0) == 0xC2 && b(1) < 0xA0;
  if (ch.size() != 3) return false;
  if (b(0) == 0xEF) return b(1) == 0xBB && b(2) == 0xBF;
  if (b(0) != 0xE2) return false;
  if (b(1) == 0x80) return (b(2) >= 0x8B && b(2) <= 0x8F) || (b(2) >= 0xA8 && b(2) <= 0xAE);
  return b(1) == 0x81 && b(2) >= 0xA0 && b(2) <= 0xAF;
}
}  // namespace

std::string shown(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i >= limit) return out + "...";
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = c >= 0x80 ? utf8_length(text, i) : 0;
               n != 0 && !invisible(text.substr(i, n))) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    }
  }
  return out;
}
