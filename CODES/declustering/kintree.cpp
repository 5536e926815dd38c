// kintree: family trees of every run of a random parent identification.
// From the father indices of "INDEX_ID_FATHER.txt" it derives, per run, the
// generation of every event (1 for a background event, one more than its
// father's otherwise) and its family (the background event at the root of
// its chain of fathers, numbered in order of appearance).
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "fio.h"
#include "frame.h"
#include "shared.h"

namespace {
// The father-index file of the parent draw: one line per row of its
// working catalogue, one column per run.
constexpr int nlinemax = nevmax;
constexpr int nrunmax_kt = nrundrawmax;
constexpr int nfields = 10;  // catalogue fields ahead of the run columns
constexpr int index_unit = 11;
constexpr int result_unit = 7;
constexpr char index_file[] = "INDEX_ID_FATHER.txt";

// The ten catalogue fields of every line as read.
struct line_fields {
  float v[nfields];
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

// The number of run columns to use: at least one (a run of no column has
// no tree to build) and at most the runs the tables hold.
int answer_nrun() {
  open_answers("input_KT.txt");
  int Nrun = 0;
  read_free(answers_unit, "Nrun", Nrun);
  if (Nrun < 1)
    answer_fault(answers_unit, "Nrun is " + std::to_string(Nrun) +
                                   "; give the number of run columns of " + index_file +
                                   " to build the families of (at least 1)");
  if (Nrun > nrunmax_kt)
    answer_fault(answers_unit, "Nrun is " + std::to_string(Nrun) + "; at most " +
                                   std::to_string(nrunmax_kt) + " runs are held");
  close_unit(answers_unit);
  return Nrun;
}

// Generation and family of line l in run r from its father f, whose line
// was read before (a father at this line or later, never written by the
// parent draw, still has zero entries here).
void link_to_father(int r, int l, int f) {
  indx[r][l] = f;
  if (f == 0) {
    gen[r][l] = 1;
    fam[r][l] = ++nfam[r];
  } else {
    gen[r][l] = gen[r][f] + 1;
    fam[r][l] = fam[r][f];
  }
}

// The ten catalogue fields of a line must come out as numbers in the
// family files: the date parts as integers of 5 and 4 columns, the rest in
// their fields (f7.2, 2f13.3, 2f10.1).
void check_fields(const std::string& here, const float* v,
                  std::span<const std::string_view> names) {
  for (int n = 0; n < 5; ++n) {
    const float lo = n == 0 ? -9999.5f : -999.5f, hi = n == 0 ? 99999.5f : 9999.5f;
    if (!(v[n] > lo && v[n] < hi))
      fatal(here + ": the " + std::string(names[static_cast<std::size_t>(n)]) + " is " + num(v[n]) +
            ", too wide for its field (i" + (n == 0 ? "5" : "4") +
            "); the family files cannot hold it");
  }
  const fitem reals[] = {v[5], v[6], v[7], v[8], v[9]};
  const unwritable_item u = first_unwritable("(f7.2,2f13.3,2f10.1)", reals);
  if (u.item >= 0)
    fatal(here + ": the " + unwritable_text(reals, names.subspan(5), u) +
          "; the family files cannot hold it");
}

// Reads the father-index file and builds the trees line by line; returns
// the number of lines.  Every line is one record: the ten catalogue fields
// and the first Nrun run columns (later columns are ignored); blank lines
// are passed over.
int read_trees(int nrun) {
  open_old(index_unit, index_file);
  const int need = nfields + nrun;
  std::vector<float> values(static_cast<std::size_t>(need));
  std::vector<rtarget> items;
  for (float& v : values) items.emplace_back(&v);
  std::vector<std::string> labels = {"year",   "month",    "day",       "hour",  "minute",
                                     "second", "latitude", "longitude", "depth", "magnitude"};
  for (int r = 1; r <= nrun; ++r)
    labels.push_back("father index of run " + std::to_string(r) +
                     " (the file may hold fewer run columns than Nrun)");
  const std::vector<std::string_view> names(labels.begin(), labels.end());
  int nlines = 0;
  while (read_record(index_unit, "father-index record", items, names)) {
    const std::string here = where_read(index_unit);
    if (nlines == nlinemax)
      fatal(here + ": more than " + std::to_string(nlinemax) + " lines; at most " +
            std::to_string(nlinemax) + " events are held");
    const int l = ++nlines;
    for (int n = 0; n < nfields; ++n) field[l].v[n] = values[static_cast<std::size_t>(n)];
    check_fields(here, field[l].v, names);
    for (int r = 1; r <= nrun; ++r) {
      const float x = values[static_cast<std::size_t>(nfields - 1 + r)];
      if (!(x > -0.5f && x < nlinemax + 0.5f))
        fatal(here + ": father index " + num(x) + " of run " + std::to_string(r) +
              " is outside 0.." + std::to_string(nlinemax));
      link_to_father(r, l, nint(x));
    }
  }
  close_unit(index_unit);
  return nlines;
}

// A father index names a line of the same file: one beyond its last line
// names no event.
void check_fathers_in_file(int nrun, int nlines) {
  for (int l = 1; l <= nlines; ++l)
    for (int r = 1; r <= nrun; ++r)
      if (indx[r][l] > nlines)
        fatal(where(l) + ": father index " + std::to_string(indx[r][l]) + " of run " +
              std::to_string(r) + " names a line beyond the " + std::to_string(nlines) +
              " lines of the file");
}

// Fields 1 to 11 of both result records: the line number and the
// catalogue fields (date parts rounded to integers).
std::vector<fitem> head_of(int l) {
  const float* v = field[l].v;
  return {l,    nint(v[0]), nint(v[1]), nint(v[2]), nint(v[3]), nint(v[4]),
          v[5], v[6],       v[7],       v[8],       v[9]};
}

// "KT_" + r + ".txt": the father, generation and family of every line.
void write_family_files(int nrun, int nlines) {
  for (int r = 1; r <= nrun; ++r) {
    wfree(screen, "run ", r, " of ", nrun);
    open_unknown(result_unit, numbered_name("KT_", r));
    for (int l = 1; l <= nlines; ++l) {
      std::vector<fitem> rec = head_of(l);
      rec.insert(rec.end(), {indx[r][l], gen[r][l], fam[r][l]});
      write_items_fmt(result_unit, "(i6,i5,4i4,f7.2,2f13.3,2f10.1,3i10)", rec);
    }
    close_unit(result_unit);
  }
}

// "KTTOT.txt": the family of every line in every run.
void write_family_totals(int nrun, int nlines) {
  open_unknown(result_unit, "KTTOT.txt");
  for (int l = 1; l <= nlines; ++l) {
    std::vector<fitem> rec = head_of(l);
    for (int r = 1; r <= nrun; ++r) rec.push_back(fam[r][l]);
    write_items_fmt(result_unit, "(i6,i5,4i4,f7.2,2f13.3,2f10.1,10000i10)", rec);
  }
  close_unit(result_unit);
}
}  // namespace

int main() {
  start_run("kintree");
  const int nrun = answer_nrun();
  const int nlines = read_trees(nrun);
  check_fathers_in_file(nrun, nlines);
  write_family_files(nrun, nlines);
  write_family_totals(nrun, nlines);
  stop_run();
}
