// floorscan: magnitude of completeness of a catalogue by maximum curvature,
// by b-value stability (MBS) and by goodness of fit (GFT, 90 % and 95 %),
// with the maximum-likelihood b-value and its Shi-Bolt error above each
// cut-off and the frequency-magnitude table.  Times are decimal years.
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "catalog.h"
#include "dates.h"
#include "fio.h"
#include "frame.h"

void mle_bvalue(int n, const float* mag, float xmc, float dm, float& b, float& sig1, float& sig2);

namespace {

constexpr int nmagmax = 1000000;  // selected events
constexpr int nbinmax = 100;      // magnitude bins of 0.1 above mag0
// The MBS window reads six bins from k on, past the last bin in use.
constexpr int nwindow = 6;
constexpr float dm = 0.1f;  // bin width

// Units of the files of this program (answers and log: units.h).
constexpr int catalogue = 15;
constexpr int report = 16;
constexpr int gr_law = 17;
constexpr int out_tmp = 18;

float mag[nmagmax + 1];
int hist[nbinmax + 1];
int cum[nbinmax + 1];
float xmk[nbinmax + 1];
float aval[nbinmax + 1];
float fit[nbinmax + 1];
// Bins beyond the last one in use hold no estimate (NaN), so a window or
// a search that reaches them never qualifies.
float bval[nbinmax + nwindow + 2];
float sigb[nbinmax + nwindow + 2];

struct scan_answers {
  std::string catfile, outfile;  // 50 characters each, as read
  float mag0 = 0, depthmax = 0;
  float tstart = 0, tend = 0;  // decimal years
};

// The selected events: n magnitudes in mag[1..n], counted per bin in hist.
struct selection {
  int n = 0;
  float magmax = 0;
  int nbin = 0;  // bins in use, at least 1
};

// Answers, with the catalogue opened as soon as it is named.  A catalogue
// that cannot be opened leaves its line in the log and stops at once.
scan_answers read_answers() {
  scan_answers a;
  open_answers("inputb.txt");
  a.catfile = read_text(answers_unit, 50, 50, "catfile");
  const std::string reason = try_open_old(catalogue, trim_name(a.catfile));
  if (!reason.empty()) {
    wfree(ilog, "not able to open the catalog file");
    close_unit(ilog);
    answer_fault(answers_unit, "not able to open the catalog file '" + trim_name(a.catfile) +
                                   "': " + reason + name_cut_note(trim_name(a.catfile)));
  }
  wfree(ilog, "catalog file ", a.catfile);
  a.outfile = read_text(answers_unit, 50, 50, "outfile");
  wfree(ilog, "output file ", a.outfile);
  // The report replaces what it is named: never a file of the suite, which
  // a run of another program may be writing or about to read.
  if (const std::string owner = suite_file_owner(trim_name(a.outfile)); !owner.empty())
    answer_fault(answers_unit, "the report's name '" + trim_name(a.outfile) + "' is the name of " +
                                   owner + " in this folder; give the report another name");
  // The report under the first 50 characters of a longer name would be
  // looked for in vain under the name given.
  if (const std::string cut = name_cut_note(trim_name(a.outfile)); !cut.empty())
    answer_fault(answers_unit, "the report file '" + trim_name(a.outfile) + "'" + cut +
                                   "; give a name of at most 50 characters");
  wfree(ilog, "Enter the minimum magnitude");
  read_free(answers_unit, "mag0", a.mag0);
  wfree(ilog, a.mag0);
  wfree(ilog, "Enter the maximum depth");
  read_free(answers_unit, "depthmax", a.depthmax);
  wfree(ilog, a.depthmax);
  int year0 = 0;  // no part in the conversion to decimal years
  a.tstart = ask_date(answers_unit, "Enter tstart", "tstart", 1, year0, false, false);
  a.tend = ask_date(answers_unit, "Enter tend", "tend", 1, year0, false, false);
  close_unit(answers_unit);
  return a;
}

// One catalogue record (one line, its date checked); false at the end of
// the file.
struct catalogue_event {
  int iy, imo, id, ih, imi;
  float sec, lat, lon, dep, xm;
};
bool read_event(catalogue_event& r) {
  return read_cat_record(catalogue, r.iy, r.imo, r.id, r.ih, r.imi, r.sec, r.lat, r.lon, r.dep,
                         r.xm);
}

// Catalogue: events from tstart on, up to the first one after tend.
selection select_magnitudes(const scan_answers& a) {
  selection s;
  s.magmax = a.mag0;
  const double magmin = static_cast<double>(a.mag0) - static_cast<double>(0.05f);
  const std::string name = trim_name(a.catfile);
  catalogue_event r{};
  int line = 0;
  while (read_event(r)) {
    ++line;
    float t = 0;
    convers_date_time_year(0, r.iy, r.imo, r.id, r.ih, r.imi, r.sec, t);
    if (t > a.tend) {
      // The first event after the window ends the selection; no later
      // event the selection would take may come back to the window.
      const selection_rule rule{.itimeunit = 1,
                                .year0 = INT_MIN,
                                .magmin = magmin,
                                .depthmax = a.depthmax,
                                .tmax = a.tend};
      check_rest_in_order(catalogue, rule, r.iy, r.imo, r.id, r.ih, r.imi, r.sec, t);
      break;
    }
    if (static_cast<double>(r.xm) < magmin) continue;
    if (t < a.tstart) continue;
    if (r.dep > a.depthmax) continue;
    check_selected_record(catalogue, r.ih, r.imi, r.sec, r.lat, r.lon, r.dep, r.xm);
    if (s.n == nmagmax)
      stop_job(name + ": more than " + std::to_string(nmagmax) + " events selected (record " +
               std::to_string(line) + "); raise the minimum magnitude or shorten the window");
    // A magnitude within rounding of the lower edge of bin 1 goes to bin 1.
    int k = static_cast<int>(roundf((r.xm - a.mag0) * 10.0f)) + 1;
    if (k < 1) k = 1;
    if (k > nbinmax) {
      char m[32];
      std::snprintf(m, sizeof m, "%.2f", static_cast<double>(r.xm));
      fatal(where_read(catalogue) + ": the magnitude " + m + " lies beyond the " +
            std::to_string(nbinmax) + " bins of 0.1 above the smallest magnitude read, " +
            num(a.mag0) + " (below " + num(a.mag0) +
            " + 9.95); raise the smallest magnitude read (inputb.txt, line 3) to within 9.95 of "
            "the largest magnitude");
    }
    mag[++s.n] = r.xm;
    if (r.xm > s.magmax) s.magmax = r.xm;
    ++hist[k];
  }
  close_unit(catalogue);
  if (s.n == 0)
    stop_job(name +
             ": no event passes the selection (magnitude, time window, depth);"
             " no completeness magnitude or b-value can be estimated: widen the window"
             " or lower the minimum magnitude");
  s.nbin = static_cast<int>(roundf((s.magmax - a.mag0) * 10.0f)) + 1;
  if (s.nbin < 1) s.nbin = 1;
  return s;
}

// Cumulative counts, b-values, their errors and a-values of every bin in
// use; bins beyond it hold NaN.
void fill_bin_table(const selection& s, float mag0) {
  for (int k = s.nbin; k >= 1; --k) cum[k] = hist[k] + (k < s.nbin ? cum[k + 1] : 0);
  float sig1 = 0;
  for (int k = 1; k <= s.nbin; ++k) {
    xmk[k] = static_cast<float>((k - 1) * 0.1 + static_cast<double>(mag0));
    mle_bvalue(s.n, mag, xmk[k], dm, bval[k], sig1, sigb[k]);
    aval[k] = static_cast<float>(std::log10(static_cast<double>(cum[k])) +
                                 (static_cast<double>(xmk[k]) - 0.05) * bval[k]);
  }
  for (int k = s.nbin + 1; k <= nbinmax + nwindow + 1; ++k)
    bval[k] = sigb[k] = std::numeric_limits<float>::quiet_NaN();
}

// MBS: the first bin whose error covers the distance of its b-value from
// the mean b-value of the six bins from it on.
int mbs_bin(int nbin) {
  int k = 1;
  for (; k <= nbin; ++k) {
    float s = 0.0f;
    for (int j = k; j < k + nwindow; ++j) s += bval[j];
    const float mean = static_cast<float>(static_cast<double>(s) * (1.0 / 6.0));
    if (sigb[k] >= fabsf(mean - bval[k])) break;
  }
  return k;
}

// GFT: percentage of the cumulative counts from bin k on that the
// Gutenberg-Richter line of bin k explains.
void fill_goodness_of_fit(int nbin) {
  for (int k = 1; k <= nbin; ++k) {
    double tot = 0;
    for (int j = k; j <= nbin; ++j) tot += cum[j];
    const float total = static_cast<float>(tot);
    float sumdiff = 0.0f;
    for (int j = k; j <= nbin; ++j) {
      const float syn = static_cast<float>(
          std::pow(10.0, static_cast<double>(aval[k]) -
                             (static_cast<double>(xmk[j]) - 0.05) * static_cast<double>(bval[k])));
      const float diff = static_cast<float>(cum[j]) - syn;
      sumdiff += fabsf(diff);
    }
    fit[k] = static_cast<float>(100.0 - 100.0 * static_cast<double>(sumdiff / total));
  }
}

// The first bin from `from` on whose fit reaches `percent`.
int gft_bin(int from, int nbin, float percent) {
  int k = from;
  while (k <= nbin && !(fit[k] >= percent)) ++k;
  return k;
}

// Cut-off magnitude of bin k in double precision; NaN when no bin qualified.
double bin_magnitude(int k, int nbin, float mag0) {
  if (k > nbin) return std::numeric_limits<double>::quiet_NaN();
  return (k - 1) * 0.1 + static_cast<double>(mag0);
}

// A b-value the report (f10.4) or "out.tmp" (free format) can hold: NaN
// stands for no estimate, but magnitudes that hardly rise above the
// cut-off's lower edge (all of one value, say) give a b-value beyond the
// report's field, or infinity.
void check_bvalue(const char* label, float b, bool in_report) {
  if (std::isnan(b)) return;
  const fitem v[] = {b};
  const std::string name = std::string("b-value of the ") + label;
  const std::string_view names[] = {name};
  check_result(in_report ? "the completeness report" : "out.tmp", in_report ? "(f10.4)" : "", v,
               names,
               "the magnitudes above the cut-off hardly spread above its lower edge; a catalogue "
               "of more varied magnitudes, or a lower minimum magnitude, gives a b-value");
}

// One estimate: four report records and three "out.tmp" records.
void write_estimate(const char* label, int k, int nbin, float mag0) {
  const double mc = bin_magnitude(k, nbin, mag0);
  const float b = k <= nbin ? bval[k] : std::numeric_limits<float>::quiet_NaN();
  const float s = k <= nbin ? sigb[k] : std::numeric_limits<float>::quiet_NaN();
  check_bvalue(label, b, true);
  wfmt(report, std::string("('") + label + "',f10.4)", mc);
  wfmt(report, "('b-value estimator:',f10.4)", b);
  wfmt(report, "('standard error b-value:',e10.3)", s);
  write_items_free(report, std::initializer_list<fitem>{});
  wfree(out_tmp, mc);
  wfree(out_tmp, b);
  wfree(out_tmp, s);
}

// Maximum curvature, the fullest bin (the lower one on equal counts), goes
// to "out.tmp" alone.
void write_max_curvature(const selection& s, float mag0) {
  int kmax = 1;
  for (int k = 2; k <= nbinmax; ++k)
    if (hist[k] > hist[kmax]) kmax = k;
  const float mc = static_cast<float>((kmax - 1) * 0.1 + static_cast<double>(mag0));
  float b = 0, sig1 = 0, sig2 = 0;
  mle_bvalue(s.n, mag, mc, dm, b, sig1, sig2);
  check_bvalue("maximum curvature estimate", b, false);
  wfree(out_tmp, mc);
  wfree(out_tmp, b);
  wfree(out_tmp, sig2);
}

// The report and "out.tmp", opened only once every estimate can be made.
void write_estimates(const scan_answers& a, const selection& s) {
  open_unknown(report, trim_name(a.outfile));
  open_unknown(out_tmp, "out.tmp");
  wfree(report, a.catfile);
  wfmt(report, "('number of events: ',i10)", s.n);
  wfmt(report, "('minimum magnitude:',f6.1)", a.mag0);
  wfmt(report, "('maximum magnitude:',f6.1)", s.magmax);
  wfree(report, "");
  write_max_curvature(s, a.mag0);
  fill_bin_table(s, a.mag0);
  write_estimate("MBS completeness magnitude:", mbs_bin(s.nbin), s.nbin, a.mag0);
  fill_goodness_of_fit(s.nbin);
  const int k90 = gft_bin(1, s.nbin, 90.0f);
  write_estimate("GFT completeness magnitude (90%):", k90, s.nbin, a.mag0);
  // The 95 % search goes on from the 90 % bin itself.
  write_estimate("GFT completeness magnitude (95%):", gft_bin(k90, s.nbin, 95.0f), s.nbin, a.mag0);
}

// "GR_LAW.txt": the frequency-magnitude table.
void write_gr_law(const selection& s, float mag0) {
  open_unknown(gr_law, "GR_LAW.txt");
  for (int k = 1; k <= s.nbin; ++k)
    wfmt(gr_law, "(f10.1,2i10,2x,e10.3)", static_cast<float>(k - 1) * 0.1f + mag0, cum[k], hist[k],
         bval[k]);
}

}  // namespace

int main() {
  start_run("floorscan");
  open_log("logB.txt");
  const scan_answers a = read_answers();
  const selection s = select_magnitudes(a);
  write_estimates(a, s);
  write_gr_law(s, a.mag0);
  stop_run();
}
