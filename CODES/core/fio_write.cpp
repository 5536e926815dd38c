// Record writing: free format (list-directed, as gfortran writes it) and
// formatted output from Fortran format strings.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "fio.h"
#include "fio_detail.h"

namespace {

// ------------------------------------------------------------ helpers

// A real item (single or double) that is not a finite number.
bool non_finite_real(const fitem& item) {
  const float* f = std::get_if<float>(&item);
  const double* d = std::get_if<double>(&item);
  return (f && !std::isfinite(*f)) || (d && !std::isfinite(*d));
}

void pad_left(std::string& out, std::string_view s, std::size_t width) {
  if (s.size() < width) out.append(width - s.size(), ' ');
  out += s;
}

// Decimal digits and exponent of |v| rounded to n significant digits
// (correctly rounded, exact ties to even): |v| = 0.d1d2...dn * 10^exp.
// For v == 0 the digits are zeros and exp is 0.
constexpr int max_decimals = 50;  // the widest d that formats accept

struct sig_digits {
  char digits[max_decimals + 8];
  int exp;
};

sig_digits significant(double v, int n) {
  sig_digits r{};
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*e", n - 1, std::fabs(v));
  // buf is "d.ddd...e+XX" (or "de+XX" when n == 1).
  int k = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') r.digits[k++] = *p;
  r.digits[k] = '\0';
  r.exp = (v == 0) ? 0 : std::atoi(p + 1) + 1;
  return r;
}

// ------------------------------------------------------- free format

// A number field of list-directed output: fixed point for 0.1 <= |x| <
// 10^digits (after rounding to `digits` significant digits), right-aligned
// in fixed_w columns followed by `trail` blanks; otherwise d.ddd...E+xx in
// fixed_w + trail columns with exp_digits exponent digits.
void free_real(std::string& out, double v, int digits, std::size_t fixed_w, std::size_t trail,
               int exp_digits) {
  const std::size_t field = fixed_w + trail;
  if (std::isnan(v)) {
    pad_left(out, "NaN", field);
    return;
  }
  if (std::isinf(v)) {
    pad_left(out, v < 0 ? "-Infinity" : "Infinity", field);
    return;
  }
  const sig_digits s = significant(v, digits);
  const int e = s.exp;  // value = 0.ddd * 10^e
  std::string t;
  if (std::signbit(v)) t += '-';
  if (v == 0 || (e >= 0 && e <= digits)) {
    if (v == 0 || e == 0) {
      // 0.ddd... with all digits after the point (zero: one digit fewer).
      t += "0.";
      t.append(s.digits + (v == 0 ? 1 : 0));
    } else {
      t.append(s.digits, static_cast<std::size_t>(e));
      t += '.';
      t.append(s.digits + e);
    }
    pad_left(out, t, fixed_w);
    out.append(trail, ' ');
  } else {
    const int x = e - 1;  // exponent of d.ddd form
    t += s.digits[0];
    t += '.';
    t.append(s.digits + 1);
    t += 'E';
    t += x < 0 ? '-' : '+';
    char eb[16];
    std::snprintf(eb, sizeof eb, "%0*d", exp_digits, std::abs(x));
    t += eb;
    pad_left(out, t, field);
  }
}

void free_item(std::string& out, const fitem& item) {
  if (const int* i = std::get_if<int>(&item)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%11d", *i);
    out += buf;
  } else if (const float* f = std::get_if<float>(&item)) {
    free_real(out, static_cast<double>(*f), 9, 12, 4, 2);
  } else if (const double* d = std::get_if<double>(&item)) {
    free_real(out, *d, 17, 20, 5, 3);
  } else {
    out += std::get<std::string_view>(item);
  }
}

// ------------------------------------------------------ edit descriptors

// Text of the value under Fw.d, or empty when it does not fit.
std::string edit_f(double v, int w, int d) {
  std::string t;
  const bool neg = std::signbit(v);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(v));
  std::string_view s(buf);
  if (neg) t += '-';
  if (d == 0) {
    t += s;
    t += '.';
  } else {
    t += s;
  }
  if (static_cast<int>(t.size()) <= w) return t;
  // The leading zero of a number below one is the first thing to go.
  const std::size_t z = neg ? 1 : 0;
  if (d > 0 && t[z] == '0' && static_cast<int>(t.size()) - 1 <= w) return t.erase(z, 1);
  return {};
}

std::string nonfinite(double v, int w) {
  if (std::isnan(v)) return w >= 3 ? std::string("NaN") : std::string();
  const bool neg = v < 0;
  if (w >= (neg ? 9 : 8)) return neg ? "-Infinity" : "Infinity";
  if (w >= (neg ? 4 : 3)) return neg ? "-Inf" : "Inf";
  return {};
}

// Text of the value under Ew.d (exponent digits ed, 0 for the default), or
// empty when it does not fit.
std::string edit_e(double v, int w, int d, int ed) {
  const sig_digits s = significant(v, d);
  const int x = s.exp;
  std::string t;
  if (std::signbit(v)) t += '-';
  t += "0.";
  t += s.digits;
  const int ax = std::abs(x);
  char eb[32];
  if (ed > 0) {
    if (ed > 9 || ax >= static_cast<int>(std::pow(10, ed))) return {};
    std::snprintf(eb, sizeof eb, "E%c%0*d", x < 0 ? '-' : '+', ed, ax);
  } else if (ax <= 99) {
    std::snprintf(eb, sizeof eb, "E%c%02d", x < 0 ? '-' : '+', ax);
  } else {
    std::snprintf(eb, sizeof eb, "%c%03d", x < 0 ? '-' : '+', ax);
  }
  t += eb;
  if (static_cast<int>(t.size()) <= w) return t;
  const std::size_t z = std::signbit(v) ? 1 : 0;
  if (static_cast<int>(t.size()) - 1 <= w) return t.erase(z, 1);
  return {};
}

// 10^k in the precision T, by repeated multiplication (k < 0: 1/10^-k).
template <class T>
T power_of_ten(int k) {
  T r = 1;
  for (int i = 0; i < (k >= 0 ? k : -k); ++i) r *= 10;
  return k >= 0 ? r : 1 / r;
}

// ------------------------------------------------------ format programs

struct node {
  char kind;  // I F E G A X ' (literal) / ( (group)
  int repeat = 1;
  int w = -1;  // -1: absent
  int d = -1;
  int e = 0;         // exponent digits (0: default)
  int m = -1;        // Iw.m minimum digits
  std::string text;  // literal
  std::vector<node> kids;
};

struct format_prog {
  std::vector<node> top;
  std::size_t revert = 0;  // index of the last top-level group
};

class format_parser {
 public:
  explicit format_parser(std::string_view f) : f_(f) {}

  format_prog parse() {
    format_prog prog;
    skip();
    if (i_ >= f_.size() || f_[i_] != '(') fail("a format must start with '('");
    ++i_;
    prog.top = list();
    skip();
    if (i_ != f_.size()) fail("text after the closing ')'");
    for (std::size_t k = 0; k < prog.top.size(); ++k)
      if (prog.top[k].kind == '(') prog.revert = k;
    return prog;
  }

 private:
  std::string_view f_;
  std::size_t i_ = 0;

  [[noreturn]] void fail(const std::string& why) {
    fatal("bad format '" + std::string(f_) + "': " + why);
  }
  void skip() {
    while (i_ < f_.size() && (f_[i_] == ' ' || f_[i_] == '\t')) ++i_;
  }
  bool digit() { return i_ < f_.size() && f_[i_] >= '0' && f_[i_] <= '9'; }
  int number() {
    int n = 0;
    while (digit()) n = n * 10 + (f_[i_++] - '0');
    return n;
  }

  // Items up to and including the closing ')'.
  std::vector<node> list() {
    std::vector<node> items;
    for (;;) {
      skip();
      if (i_ >= f_.size()) fail("missing ')'");
      const char c = f_[i_];
      if (c == ')') {
        ++i_;
        return items;
      }
      if (c == ',') {
        ++i_;
        continue;
      }
      items.push_back(item());
    }
  }

  node item() {
    node n{};
    bool has_repeat = false;
    if (digit()) {
      n.repeat = number();
      has_repeat = true;
      skip();
    }
    if (i_ >= f_.size()) fail("format ends inside an item");
    const char c = f_[i_];
    if (c == '(') {
      ++i_;
      n.kind = '(';
      n.kids = list();
      return n;
    }
    if (c == '\'' || c == '"') {
      if (has_repeat) fail("repeat count before a literal");
      ++i_;
      n.kind = '\'';
      for (;;) {
        if (i_ >= f_.size()) fail("unterminated literal");
        if (f_[i_] == c) {
          if (i_ + 1 < f_.size() && f_[i_ + 1] == c) {
            n.text += c;
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        n.text += f_[i_++];
      }
      return n;
    }
    if (c == '/') {
      ++i_;
      n.kind = '/';
      return n;
    }
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ++i_;
    switch (k) {
      case 'X':
        n.kind = 'X';
        return n;
      case 'A':
        n.kind = 'A';
        skip();
        if (digit()) n.w = number();
        return n;
      case 'I':
        n.kind = 'I';
        skip();
        if (!digit()) fail("i needs a width");
        n.w = number();
        if (i_ < f_.size() && f_[i_] == '.') {
          ++i_;
          n.m = number();
        }
        return n;
      case 'F':
      case 'E':
      case 'G': {
        n.kind = k;
        skip();
        if (!digit()) fail(std::string(1, c) + " needs a width");
        n.w = number();
        if (i_ >= f_.size() || f_[i_] != '.') fail(std::string(1, c) + " needs .d");
        ++i_;
        if (!digit()) fail(std::string(1, c) + " needs .d");
        n.d = number();
        if (k != 'F' && i_ < f_.size() && (f_[i_] == 'e' || f_[i_] == 'E')) {
          ++i_;
          n.e = number();
        }
        if (k != 'F' && n.d == 0) fail(std::string(1, c) + " needs at least one digit");
        if (n.d > max_decimals) fail("more than " + std::to_string(max_decimals) + " decimals");
        if (n.e > 9) fail("more than 9 exponent digits");
        return n;
      }
      default:
        fail(std::string("unsupported edit descriptor '") + c + "'");
    }
  }
};

// Parsed formats, looked up by the address of the format text (most are
// literals, written many times); the text itself is compared so that a
// reused address with new contents is parsed again.
const format_prog& compiled(std::string_view format) {
  struct entry {
    std::string text;
    format_prog prog;
  };
  static std::unordered_map<const char*, entry> cache;
  entry& e = cache[format.data()];
  if (e.text != format || e.prog.top.empty()) {
    e.prog = format_parser(format).parse();
    e.text = std::string(format);
  }
  return e.prog;
}

std::string descriptor_name(const node& n) {
  std::string s(1, static_cast<char>(std::tolower(n.kind)));
  if (n.w >= 0) s += std::to_string(n.w);
  if (n.d >= 0) s += "." + std::to_string(n.d);
  return s;
}

class fmt_writer {
 public:
  fmt_writer(std::string_view format, std::span<const fitem> items)
      : format_(format),
        it_(items.data()),
        end_(items.data() + items.size()),
        first_(items.data()) {}

  // The first item that does not come out as a number: a real that is not
  // finite, or a number too wide for its field; -1 when there is none.
  long unwritable() const { return unwritable_; }
  const std::string& unwritable_descriptor() const { return unwritable_descriptor_; }

  std::string run() {
    const format_prog& prog = compiled(format_);
    if (!exec(prog.top, 0)) return finish();
    while (it_ != end_) {
      // Format reversion: a new record, from the last top-level group on.
      end_record();
      const auto before = it_;
      if (!exec(prog.top, prog.revert)) return finish();
      if (it_ == before)
        fatal("format '" + std::string(format_) + "' has no data edit descriptor for the items");
    }
    return finish();
  }

 private:
  std::string_view format_;
  const fitem* it_;
  const fitem* end_;
  const fitem* first_;
  std::string out_;
  std::size_t pending_ = 0;        // blanks from X not yet written
  const node* current_ = nullptr;  // the data descriptor at work
  long unwritable_ = -1;
  std::string unwritable_descriptor_;

  void mark_unwritable() {
    if (unwritable_ >= 0 || !current_) return;
    unwritable_ = it_ - first_;
    unwritable_descriptor_ = descriptor_name(*current_);
  }

  void put(std::string_view s) {
    out_.append(pending_, ' ');
    pending_ = 0;
    out_ += s;
  }
  void put_field(std::string_view s, int w) {
    out_.append(pending_, ' ');
    pending_ = 0;
    pad_left(out_, s, static_cast<std::size_t>(w));
  }
  // A number's text right-aligned in w columns; an empty text (the number
  // does not fit) fills the field with asterisks.
  void put_number(std::string_view s, int w) {
    if (s.empty()) {
      mark_unwritable();
      put_field(std::string(static_cast<std::size_t>(w), '*'), w);
    } else {
      put_field(s, w);
    }
  }
  void end_record() {
    pending_ = 0;
    out_ += '\n';
  }
  std::string finish() {
    end_record();
    return std::move(out_);
  }

  [[noreturn]] void mismatch(const node& n, const char* have) {
    fatal("format '" + std::string(format_) + "': item " + std::to_string(it_ - first_ + 1) +
          " is " + have + ", edit descriptor " + descriptor_name(n) + " cannot write it");
  }

  double real_item(const node& n) {
    if (const float* f = std::get_if<float>(it_)) return static_cast<double>(*f);
    if (const double* d = std::get_if<double>(it_)) return *d;
    mismatch(n, std::holds_alternative<int>(*it_) ? "an integer" : "a text");
  }

  // Gw.d as the gfortran run time does it: the choice between fixed and
  // exponent form, and the number of decimals, come from comparisons with
  // the rounding limits 10^k (1 - 0.5/10^d) computed in the item's own
  // precision, so an item just below a limit can still take the fixed form
  // of the rounded-up value (0.99995f in g15.4 gives "1.000").
  template <class T>
  void edit_g(T v, const node& n) {
    const double dv = static_cast<double>(v);
    if (!std::isfinite(v)) {
      put_number(nonfinite(dv, n.w), n.w);
      return;
    }
    const int d = n.d;
    const T m = std::fabs(v);
    const T r = 0.5;
    const T exp_d = power_of_ten<T>(d);
    const T r_sc = 1 - r / exp_d;
    volatile T temp = static_cast<T>(0.1 * r_sc);
    if ((m > 0 && (m < temp || r >= exp_d - m)) || d == 0) {
      put_number(edit_e(dv, n.w, d, n.e), n.w);
      return;
    }
    int mid = 0, low = 0, high = d + 1, lbound = 0, ubound = d + 1;
    while (low <= high) {
      mid = (low + high) / 2;
      temp = power_of_ten<T>(mid - 1) * (1 - r / exp_d);
      if (m < temp) {
        ubound = mid;
        if (ubound == lbound + 1) break;
        high = mid - 1;
      } else if (m > temp) {
        lbound = mid;
        if (ubound == lbound + 1) {
          ++mid;
          break;
        }
        low = mid + 1;
      } else {
        ++mid;
        break;
      }
    }
    int blanks = n.e > 0 ? n.e + 2 : 4;
    if (blanks >= n.w) blanks = n.w - 1;
    const int fw = n.w - blanks;
    const int fd = m == 0 ? d - 1 : d + 1 - mid;
    const std::string t = fw > 0 ? edit_f(dv, fw, fd) : std::string();
    if (t.empty()) {
      put_number({}, n.w);
      return;
    }
    put_field(t, fw);
    out_.append(static_cast<std::size_t>(blanks), ' ');
  }

  void data(const node& n) {
    current_ = &n;
    if ((n.kind == 'F' || n.kind == 'E' || n.kind == 'G') && non_finite_real(*it_))
      mark_unwritable();
    switch (n.kind) {
      case 'I': {
        const int* v = std::get_if<int>(it_);
        if (!v) mismatch(n, std::holds_alternative<std::string_view>(*it_) ? "a text" : "a real");
        std::string t = std::to_string(std::abs(static_cast<long long>(*v)));
        if (n.m >= 0) {
          if (static_cast<int>(t.size()) < n.m)
            t.insert(0, static_cast<std::size_t>(n.m) - t.size(), '0');
          if (n.m == 0 && *v == 0) t.clear();
        }
        if (*v < 0) t.insert(0, 1, '-');
        if (n.w == 0)
          put(t);
        else if (static_cast<int>(t.size()) > n.w)
          put_number({}, n.w);
        else
          put_field(t, n.w);
        break;
      }
      case 'F': {
        const double v = real_item(n);
        put_number(std::isfinite(v) ? edit_f(v, n.w, n.d) : nonfinite(v, n.w), n.w);
        break;
      }
      case 'E': {
        const double v = real_item(n);
        put_number(std::isfinite(v) ? edit_e(v, n.w, n.d, n.e) : nonfinite(v, n.w), n.w);
        break;
      }
      case 'G': {
        if (const float* f = std::get_if<float>(it_))
          edit_g(*f, n);
        else
          edit_g(real_item(n), n);
        break;
      }
      case 'A': {
        const std::string_view* s = std::get_if<std::string_view>(it_);
        if (!s) mismatch(n, "a number");
        if (n.w < 0)
          put(*s);
        else if (static_cast<int>(s->size()) >= n.w)
          put(s->substr(0, static_cast<std::size_t>(n.w)));
        else
          put_field(*s, n.w);
        break;
      }
    }
  }

  // Runs the items of a list from index `from`; false when output stops at
  // a data descriptor with no item left.
  bool exec(const std::vector<node>& list, std::size_t from) {
    for (std::size_t k = from; k < list.size(); ++k) {
      const node& n = list[k];
      for (int r = 0; r < n.repeat; ++r) {
        switch (n.kind) {
          case '(':
            if (!exec(n.kids, 0)) return false;
            break;
          case '\'':
            put(n.text);
            break;
          case 'X':
            pending_ += static_cast<std::size_t>(n.repeat);
            r = n.repeat;
            break;
          case '/':
            end_record();
            break;
          default:
            if (it_ == end_) return false;
            data(n);
            ++it_;
        }
      }
    }
    return true;
  }
};

}  // namespace

std::string free_record(std::initializer_list<fitem> items) {
  return free_record(std::span<const fitem>(items.begin(), items.size()));
}

std::string free_record(std::span<const fitem> items) {
  std::string out;
  bool first = true;
  bool prev_text = false;
  for (const fitem& item : items) {
    const bool text = std::holds_alternative<std::string_view>(item);
    // One blank opens the record; between two items a blank separator,
    // except between two texts.
    if (first || !(text && prev_text)) out += ' ';
    free_item(out, item);
    first = false;
    prev_text = text;
  }
  out += '\n';
  return out;
}

std::string fmt_record(std::string_view format, std::initializer_list<fitem> items) {
  return fmt_record(format, std::span<const fitem>(items.begin(), items.size()));
}

std::string fmt_record(std::string_view format, std::span<const fitem> items) {
  return fmt_writer(format, items).run();
}

unwritable_item first_unwritable(std::string_view format, std::initializer_list<fitem> items) {
  return first_unwritable(format, std::span<const fitem>(items.begin(), items.size()));
}

unwritable_item first_unwritable_free(std::initializer_list<fitem> items) {
  return first_unwritable_free(std::span<const fitem>(items.begin(), items.size()));
}

unwritable_item first_unwritable(std::string_view format, std::span<const fitem> items) {
  fmt_writer w(format, items);
  w.run();
  return {w.unwritable(), w.unwritable_descriptor()};
}

std::string unwritable_text(std::span<const fitem> items, std::span<const std::string_view> names,
                            const unwritable_item& u) {
  const std::size_t k = static_cast<std::size_t>(u.item);
  const fitem& it = items[k];
  std::string value;
  bool finite = true;
  if (const float* f = std::get_if<float>(&it)) {
    value = std::isnan(*f) ? "nan" : num(*f);
    finite = std::isfinite(*f);
  } else if (const double* d = std::get_if<double>(&it)) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, *d);
    value = std::isnan(*d) ? "nan" : std::string(text, r.ptr);
    finite = std::isfinite(*d);
  } else if (const int* i = std::get_if<int>(&it)) {
    value = std::to_string(*i);
  }
  const std::string name =
      k < names.size() ? std::string(names[k]) : "value " + std::to_string(k + 1);
  return name + " is " + value +
         (finite ? ", too wide for its field (" + u.descriptor + ")" : ", not a finite number");
}

void check_result(std::string_view file, std::string_view format, std::span<const fitem> items,
                  std::span<const std::string_view> names, std::string_view advice) {
  const unwritable_item u =
      format.empty() ? first_unwritable_free(items) : first_unwritable(format, items);
  if (u.item < 0) return;
  stop_job(std::string(file) + " cannot be written: the " + unwritable_text(items, names, u) +
           "; " + std::string(advice));
}

unwritable_item first_unwritable_free(std::span<const fitem> items) {
  for (std::size_t k = 0; k < items.size(); ++k)
    if (non_finite_real(items[k])) return {static_cast<long>(k), "free format"};
  return {};
}

void write_items_free(int unit, std::initializer_list<fitem> items) {
  write_items_free(unit, std::span<const fitem>(items.begin(), items.size()));
}

void write_items_free(int unit, std::span<const fitem> items) {
  fio_detail::write_bytes(unit, free_record(items));
}

void write_items_fmt(int unit, std::string_view format, std::initializer_list<fitem> items) {
  write_items_fmt(unit, format, std::span<const fitem>(items.begin(), items.size()));
}

void write_items_fmt(int unit, std::string_view format, std::span<const fitem> items) {
  fio_detail::write_bytes(unit, fmt_record(format, items));
}

void write_raw(int unit, std::string_view text) { fio_detail::write_bytes(unit, text); }

std::string num(float v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}
