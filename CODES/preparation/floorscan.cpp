// floorscan: magnitude of completeness of a catalogue by maximum curvature,
// by b-value stability (MBS) and by goodness of fit (GFT, 90 % and 95 %),
// with the maximum-likelihood b-value and its Shi-Bolt error above each
// cut-off and the frequency-magnitude table.  Times are decimal years.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fio.h"
#include "frame.h"
#include "library.h"

void mle_bvalue(int n, const float* mag, float xmc, float dm, float& b, float& sig1, float& sig2);

namespace {

constexpr int nmagmax = 1000000;  // selected events
constexpr int nbinmax = 100;      // magnitude bins of 0.1 above mag0
// The MBS window reads six bins from k on, past the last bin in use.
constexpr int nwindow = 6;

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

bool can_open(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) return false;
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Cut-off magnitude of bin k in double precision; NaN when no bin qualified.
double bin_magnitude(int k, int nbin, float mag0) {
  if (k > nbin) return std::numeric_limits<double>::quiet_NaN();
  return (k - 1) * 0.1 + static_cast<double>(mag0);
}

void write_estimate(const char* label, int k, int nbin, float mag0) {
  const double mc = bin_magnitude(k, nbin, mag0);
  const float b = k <= nbin ? bval[k] : std::numeric_limits<float>::quiet_NaN();
  const float s = k <= nbin ? sigb[k] : std::numeric_limits<float>::quiet_NaN();
  wfmt(16, std::string("('") + label + "',f10.4)", mc);
  wfmt(16, "('b-value estimator:',f10.4)", b);
  wfmt(16, "('standard error b-value:',e10.3)", s);
  write_items_free(16, std::initializer_list<fitem>{});
  wfree(18, mc);
  wfree(18, b);
  wfree(18, s);
}

}  // namespace

int main() {
  ilog = 27;
  open_unknown(ilog, "logB.txt");
  open_old(4, "inputb.txt");

  const std::string catfile = read_text(4, 50, 50, "catfile");
  if (!can_open(trim_name(catfile))) {
    wfree(ilog, "not able to open the catalog file");
    close_unit(ilog);
    stop_run();
  }
  open_old(15, trim_name(catfile));
  wfree(ilog, "catalog file ", catfile);
  const std::string outfile = read_text(4, 50, 50, "outfile");
  open_unknown(16, trim_name(outfile));
  wfree(ilog, "output file ", outfile);
  open_unknown(18, "out.tmp");

  float mag0 = 0, depthmax = 0;
  wfree(ilog, "Enter the minimum magnitude");
  read_free(4, "mag0", mag0);
  wfree(ilog, mag0);
  wfree(ilog, "Enter the maximum depth");
  read_free(4, "depthmax", depthmax);
  wfree(ilog, depthmax);
  int year0 = 0;  // no part in the conversion to decimal years
  const float tstart = ask_date(4, "Enter tstart", "tstart", 1, year0, false, false);
  const float tend = ask_date(4, "Enter tend", "tend", 1, year0, false, false);
  close_unit(4);

  // Catalogue: events from tstart on, up to the first one after tend.
  const double magmin = static_cast<double>(mag0) - static_cast<double>(0.05f);
  int n = 0, line = 0;
  float magmax = mag0;
  for (;;) {
    int iy, imo, id, ih, imi;
    float sec, lat, lon, dep, xm;
    if (!read_free_eof(15,
                       "catalogue record (year month day hour minute second latitude "
                       "longitude depth magnitude)",
                       iy, imo, id, ih, imi, sec, lat, lon, dep, xm))
      break;
    ++line;
    float t = 0;
    convers_date_time_year(0, iy, imo, id, ih, imi, sec, t);
    if (t > tend) break;
    if (static_cast<double>(xm) < magmin) continue;
    if (t < tstart) continue;
    if (dep > depthmax) continue;
    if (n == nmagmax)
      fatal(trim_name(catfile) + ": more than " + std::to_string(nmagmax) +
            " events selected (record " + std::to_string(line) + ")");
    // A magnitude within rounding of the lower edge of bin 1 goes to bin 1.
    int k = static_cast<int>(roundf((xm - mag0) * 10.0f)) + 1;
    if (k < 1) k = 1;
    if (k > nbinmax) {
      char m[32];
      std::snprintf(m, sizeof m, "%.2f", static_cast<double>(xm));
      fatal(trim_name(catfile) + ": record " + std::to_string(line) + " has magnitude " + m +
            ", beyond the " + std::to_string(nbinmax) +
            " bins of 0.1 above the minimum magnitude (below mag0 + 9.95)");
    }
    mag[++n] = xm;
    if (xm > magmax) magmax = xm;
    ++hist[k];
  }

  wfree(16, catfile);
  wfmt(16, "('number of events: ',i10)", n);
  wfmt(16, "('minimum magnitude:',f6.1)", mag0);
  wfmt(16, "('maximum magnitude:',f6.1)", magmax);
  wfree(16, "");
  if (n == 0)
    fatal(trim_name(catfile) +
          ": no event passes the selection (magnitude, time window, depth);"
          " no completeness magnitude or b-value can be estimated");

  // Maximum curvature: the fullest bin, the lower one on equal counts.
  int kmax = 1;
  for (int k = 2; k <= nbinmax; ++k)
    if (hist[k] > hist[kmax]) kmax = k;
  const float mc_maxc = static_cast<float>((kmax - 1) * 0.1 + static_cast<double>(mag0));
  float b = 0, sig1 = 0, sig2 = 0;
  mle_bvalue(n, mag, mc_maxc, 0.1f, b, sig1, sig2);
  wfree(18, mc_maxc);
  wfree(18, b);
  wfree(18, sig2);

  int nbin = static_cast<int>(roundf((magmax - mag0) * 10.0f)) + 1;
  if (nbin < 1) nbin = 1;
  for (int k = nbin; k >= 1; --k) cum[k] = hist[k] + (k < nbin ? cum[k + 1] : 0);
  for (int k = 1; k <= nbin; ++k) {
    xmk[k] = static_cast<float>((k - 1) * 0.1 + static_cast<double>(mag0));
    mle_bvalue(n, mag, xmk[k], 0.1f, bval[k], sig1, sigb[k]);
    aval[k] = static_cast<float>(std::log10(static_cast<double>(cum[k])) +
                                 (static_cast<double>(xmk[k]) - 0.05) * bval[k]);
  }
  for (int k = nbin + 1; k <= nbinmax + nwindow + 1; ++k)
    bval[k] = sigb[k] = std::numeric_limits<float>::quiet_NaN();

  // MBS: the first bin whose error covers the distance of its b-value from
  // the mean b-value of the six bins from it on.
  int kmbs = 1;
  for (; kmbs <= nbin; ++kmbs) {
    float s = 0.0f;
    for (int j = kmbs; j < kmbs + nwindow; ++j) s += bval[j];
    const float mean = static_cast<float>(static_cast<double>(s) * (1.0 / 6.0));
    if (sigb[kmbs] >= fabsf(mean - bval[kmbs])) break;
  }
  write_estimate("MBS completeness magnitude:", kmbs, nbin, mag0);

  // GFT: percentage of the cumulative counts from bin k on that the
  // Gutenberg-Richter line of bin k explains.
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
  int k90 = 1;
  while (k90 <= nbin && !(fit[k90] >= 90.0f)) ++k90;
  write_estimate("GFT completeness magnitude (90%):", k90, nbin, mag0);
  int k95 = k90;
  while (k95 <= nbin && !(fit[k95] >= 95.0f)) ++k95;
  write_estimate("GFT completeness magnitude (95%):", k95, nbin, mag0);

  open_unknown(17, "GR_LAW.txt");
  for (int k = 1; k <= nbin; ++k)
    wfmt(17, "(f10.1,2i10,2x,e10.3)", static_cast<float>(k - 1) * 0.1f + mag0, cum[k], hist[k],
         bval[k]);
  stop_run();
}
