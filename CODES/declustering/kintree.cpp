// kintree: family trees of every run of a random parent identification.
// From the father indices of "INDEX_ID_FATHER.txt" it derives, per run, the
// generation of every event (1 for a background event, one more than its
// father's otherwise) and its family (the background event at the root of
// its chain of fathers, numbered in order of appearance).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fio.h"
#include "frame.h"

namespace {
constexpr int nlinemax = 12000;  // lines of the father-index file
constexpr int nrunmax_kt = 1000;  // runs
constexpr char index_file[] = "INDEX_ID_FATHER.txt";

// The ten catalogue fields of every line as read.
struct line_fields {
  float v[10];
};
line_fields field[nlinemax + 1];
// Per run r and line l, at [r][l]: the father's line number, the
// generation and the family number.
int indx[nrunmax_kt + 1][nlinemax + 1];
int gen[nrunmax_kt + 1][nlinemax + 1];
int fam[nrunmax_kt + 1][nlinemax + 1];
int nfam[nrunmax_kt + 1];

// Nearest integer, halves away from zero.
int nint(float x) { return static_cast<int>(std::lroundf(x)); }

std::string where(long line) { return std::string(index_file) + ", line " + std::to_string(line); }

// The values of one line of the father-index file, separated by blanks or
// commas, each read as a real.
std::vector<float> values_of(const std::string& text, long line) {
  std::vector<float> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char ch = text[pos];
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == ',') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
           text[end] != ',')
      ++end;
    std::string token = text.substr(pos, end - pos);
    for (char& e : token)
      if (e == 'd' || e == 'D') e = 'e';
    char* stop = nullptr;
    errno = 0;
    const float v = std::strtof(token.c_str(), &stop);
    if (stop == token.c_str() || *stop != '\0' || token.find_first_of("xXpP") != std::string::npos)
      fatal(where(line) + ": expected a real number for value " + std::to_string(out.size() + 1) +
            ", found '" + text.substr(pos, end - pos) + "'");
    out.push_back(v);
    pos = end;
  }
  return out;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r,") == std::string::npos; }

// Fields 1 to 11 of both result records: the line number and the
// catalogue fields (date parts rounded to integers).
std::vector<fitem> head_of(int l) {
  const float* v = field[l].v;
  return {l, nint(v[0]), nint(v[1]), nint(v[2]), nint(v[3]), nint(v[4]), v[5], v[6], v[7], v[8],
          v[9]};
}
}  // namespace

int main() {
  open_old(4, "input_KT.txt");
  int Nrun = 0;
  read_free(4, "Nrun", Nrun);
  close_unit(4);
  if (Nrun > nrunmax_kt)
    fatal("input_KT.txt: Nrun is " + std::to_string(Nrun) + "; at most 1000 runs are held");
  const int nrun = Nrun > 0 ? Nrun : 0;
  const std::size_t need = 10 + static_cast<std::size_t>(nrun);

  std::ifstream in(index_file);
  if (!in) fatal(std::string("cannot open file '") + index_file + "' (status old)");

  // One record per line: ten catalogue fields and the first Nrun run
  // columns (later columns are ignored).  Blank lines are passed over; a
  // short last line is a record cut short by the end of the file and is
  // dropped, a short line inside the file means the file holds fewer run
  // columns than Nrun.
  int nlines = 0;
  long lineno = 0;
  std::string text;
  std::vector<float> pending;
  long pending_line = 0;
  while (std::getline(in, text)) {
    ++lineno;
    if (blank(text)) continue;
    if (!pending.empty())
      fatal(where(pending_line) + ": " + std::to_string(pending.size()) +
            " values, but a record needs 10 + Nrun = " + std::to_string(need) +
            " (the file holds fewer run columns than Nrun)");
    std::vector<float> v = values_of(text, lineno);
    if (v.size() < need) {
      pending = std::move(v);
      pending_line = lineno;
      continue;
    }
    if (nlines == nlinemax)
      fatal(where(lineno) + ": more than 12000 lines; at most 12000 events are held");
    const int l = ++nlines;
    for (int n = 0; n < 10; ++n) field[l].v[n] = v[static_cast<std::size_t>(n)];
    for (int r = 1; r <= nrun; ++r) {
      const float x = v[static_cast<std::size_t>(9 + r)];
      if (!(x > -0.5f && x < nlinemax + 0.5f))
        fatal(where(lineno) + ": father index " + std::to_string(x) +
              " of run " + std::to_string(r) + " is outside 0..12000");
      const int f = nint(x);
      indx[r][l] = f;
      if (f == 0) {
        gen[r][l] = 1;
        fam[r][l] = ++nfam[r];
      } else {
        // A father at this line or later (never written by the parent
        // draw) still has zero entries here.
        gen[r][l] = gen[r][f] + 1;
        fam[r][l] = fam[r][f];
      }
    }
  }

  for (int r = 1; r <= nrun; ++r) {
    wfree(screen, "run ", r, " of ", Nrun);
    open_unknown(7, numbered_name("KT_", r));
    for (int l = 1; l <= nlines; ++l) {
      std::vector<fitem> rec = head_of(l);
      rec.insert(rec.end(), {indx[r][l], gen[r][l], fam[r][l]});
      write_items_fmt(7, "(i6,i5,4i4,f7.2,2f13.3,2f10.1,3i10)", rec);
    }
    close_unit(7);
  }

  open_unknown(7, "KTTOT.txt");
  for (int l = 1; l <= nlines; ++l) {
    std::vector<fitem> rec = head_of(l);
    for (int r = 1; r <= nrun; ++r) rec.push_back(fam[r][l]);
    write_items_fmt(7, "(i6,i5,4i4,f7.2,2f13.3,2f10.1,10000i10)", rec);
  }
  close_unit(7);
  stop_run();
}
