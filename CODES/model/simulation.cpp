// Stochastic simulation of the ETAS model by thinning of the time-only
// conditional intensity: every accepted event gets a father (the background
// or an earlier row), in the space-time model a position, and a magnitude
// from the truncated Gutenberg-Richter law on the 0.1 grid.
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "alias.h"
#include "etas.h"
#include "fio.h"
#include "geometry.h"
#include "powf_many.h"
#include "rnd.h"

namespace {

constexpr float rmax = 1000.0f;  // largest offspring distance, km
// Repetitions of one position draw after which the draw is given up.  An
// offspring that cannot land near the region at all is caught before the
// first draw (offspring_can_land); this bound only ends a draw whose success
// is possible but so rare that the run would not finish (one try costs
// about 0.1 microsecond, so the bound is about a minute and a half).
constexpr long maxtries = 1000000000;
// A table built by alias never yields cell 0, so a background draw is never
// repeated; a table that does is broken, and a million draws show it.
constexpr long maxcelltries = 1000000;

// Rows 1..nrow of the catalogue being simulated.  A row's magnitude factor
// exp(alpha (xmag - mag0)) is kept from the moment the row is filled; the
// Omori factors k / (tt - t + c)^p of the rows that count at the latest
// intensity time are kept for the father walk at the same time.
float esp_row[nevmax + 1];
float omori_row[nevmax + 1];
long counted_at[nevmax + 1];  // intensity call at which omori_row was set
long ncall = 0;
int slot_w[nevmax];
float base_w[nevmax];
float pow_w[nevmax];

// Total time-only intensity at tt from the filled rows 1..nrow: the slots
// above nrow are empty (time 0) and never count.
float lambda_rows(int nrow, float tt) {
  ++ncall;
  int n = 0;
  for (int r = 1; r <= nrow; ++r)
    if (tt > cat.t[r] && cat.t[r] > 0.0f) {
      slot_w[n] = r;
      base_w[n++] = tt - cat.t[r] + par.c;
    }
  powf_many(base_w, par.p, pow_w, n);
  quotients(par.k, pow_w, pow_w, n);
  float sum = 0.0f;
  for (int l = 0; l < n; ++l) {
    const int r = slot_w[l];
    omori_row[r] = pow_w[l];
    counted_at[r] = ncall;
    sum += omori_row[r] * esp_row[r];
  }
  return par.mu + sum;
}

// The father walk's term of row n for the event at row i, taken from the
// intensity at the same time where that row counted there.
float walk_term(int i, int n) {
  if (counted_at[n] == ncall) return esp_row[n] * omori_row[n];
  return expf(par.alpha * (cat.xmag[n] - par.mag0)) *
         (par.k / powf(cat.t[i] - cat.t[n] + par.c, par.p));
}

void set_magnitude_factor(int n) { esp_row[n] = expf((cat.xmag[n] - par.mag0) * par.alpha); }

// Background event: a cell from the alias table, then a uniform point in
// its box.
void place_background(int i, int ncells, const float* ralias, const int* a, const float* pr) {
  if (ncells < 1) fatal("simulation: no grid cell to place a background event in");
  int cell = 0;
  long tries = 0;
  do {
    if (++tries > maxcelltries) fatal("simulation: the alias table of the cells yields no cell");
    const float u4 = ranf();
    const float x = static_cast<float>(ncells) * u4;
    int kk = static_cast<int>(x) + 1;
    // x can round up to ncells itself; such a draw has no entry and is
    // drawn again, as a draw of no cell is.
    if (kk > ncells) continue;
    if (ralias[kk] < static_cast<float>(kk) - x) kk = a[kk];
    cell = (kk >= 1 && kk <= ncells) ? kk : 0;
  } while (cell == 0);
  if (pr[cell] == 0.0f) {
    wfree(ilog, "null probability", cell);
    stop_job("simulation: a background event was drawn in cell " + std::to_string(cell) +
             ", whose share of the background is 0; give every cell of the grid a positive "
             "background value");
  }
  const float u5 = ranf();
  cat.xlon[i] = std::fabs(grid2.xcmax[cell] - grid2.xcmin[cell]) * u5 + grid2.xcmin[cell];
  const float u6 = ranf();
  cat.ylat[i] = std::fabs(grid2.ycmax[cell] - grid2.ycmin[cell]) * u6 + grid2.ycmin[cell];
}

// Whether an offspring placed by trainv from (lon0, lat0) at a distance of
// at most rmax can land inside the accepted box (one degree around the
// region).  The box of all the points trainv can reach is bounded from its
// formulas with |dx|, |dy| <= rmax, plus a margin for rounding; a father
// near a pole, where the east displacement has no bound, is always taken to
// be able to.
bool offspring_can_land(float lon0, float lat0) {
  // Earth radius (km), degrees per radian, margin of rounding (degrees).
  const double r = 6367.0, deg = 57.29578, slack = 0.1;
  const double dlat = rmax * deg / r;
  const double lat1lo = lat0 - dlat, lat1hi = lat0 + dlat;
  const double bend = std::tan(lat0 / deg) * (double(rmax) * rmax * deg) / (2.0 * r * r);
  const double latlo = lat1lo - std::max(0.0, bend) - slack;
  const double lathi = lat1hi - std::min(0.0, bend) + slack;
  if (lathi < region.xlatmin - 1.0 || latlo > region.xlatmax + 1.0) return false;
  const double pmax = std::max(std::fabs(lat1lo), std::fabs(lat1hi)) / deg;
  if (!(pmax < 89.0 / deg)) return true;
  const double cp = std::cos(pmax), tp = std::tan(pmax);
  const double dlon = rmax * deg / (cp * r) +
                      (double(rmax) * rmax * rmax * deg) / (3.0 * r * r * r) * (tp * tp) / cp +
                      slack;
  const double lo = lon0 - dlon, hi = lon0 + dlon;
  const double boxlo = region.xlonmin - 1.0, boxhi = region.xlonmax + 1.0;
  // Longitudes below 0 are raised by 360.
  if (hi >= boxlo && lo <= boxhi) return true;
  return lo < 0.0 && std::min(hi, 0.0) + 360.0 >= boxlo && lo + 360.0 <= boxhi;
}

// Offspring of row n: a power-law distance truncated at rmax and a uniform
// angle from the father, drawn again until the point lies within one degree
// of the region.
void place_offspring(int i, int n) {
  const float dd = par.d * expf(par.gamma * (cat.xmag[n] - par.mag0));
  const float f = 1.0f - powf(dd * dd / (rmax * rmax + dd * dd), par.q - 1.0f);
  // A father out of reach of the grid is the data's fault (a catalogue of
  // a wider region than the grid, a grid of another region), not the
  // answers': the job stops.
  static constexpr char far_advice[] =
      "; the grid must cover the region of the events, or the catalogue be cut to the grid's "
      "region (check the latitude-longitude order of the grid)";
  if (!offspring_can_land(cat.xlon[n], cat.ylat[n]))
    stop_job("simulation: no offspring of row " + std::to_string(n) + " (longitude " +
             num(cat.xlon[n]) + ", latitude " + num(cat.ylat[n]) + ") can land within " +
             num(rmax) + " km and one degree of the grid region" + far_advice);
  for (long tries = 1;; ++tries) {
    if (tries > maxtries)
      stop_job("simulation: no offspring of row " + std::to_string(n) + " (longitude " +
               num(cat.xlon[n]) + ", latitude " + num(cat.ylat[n]) + ") lands within " + num(rmax) +
               " km and one degree of the grid region after " + std::to_string(maxtries) +
               " draws" + far_advice);
    const float u7 = ranf();
    const float r = dd * sqrtf(powf(1.0f - u7 * f, 1.0f / (1.0f - par.q)) - 1.0f);
    if (r > rmax) {
      wfree(screen, r);
      stop_job("simulation: an offspring of row " + std::to_string(n) + " was drawn at " + num(r) +
               " km, beyond the largest offspring distance of " + num(rmax) + " km (d " +
               num(par.d) + ", q " + num(par.q) + ", gamma " + num(par.gamma) +
               "); a smaller d or gamma or a larger q keeps offspring nearer their parents");
    }
    // d exp(gamma (m - mag0)) beyond single precision: a father's magnitude
    // far above mag0, or d or gamma far from a catalogue's.
    if (std::isnan(r))
      stop_job("simulation: the offspring distance of row " + std::to_string(n) + " (magnitude " +
               num(cat.xmag[n]) + ") is not a number (d " + num(par.d) + ", q " + num(par.q) +
               ", gamma " + num(par.gamma) + ", mag0 " + num(par.mag0) +
               "): these values carry the distance law beyond single precision; check d, gamma "
               "and mag0 against the catalogue");
    const float u8 = ranf();
    const float theta = 2.0f * (par.pi * u8);
    const float dx = r * cosf(theta);
    const float dy = r * sinf(theta);
    trainv(cat.xlon[n], cat.ylat[n], cat.xlon[i], cat.ylat[i], dx, dy);
    if (cat.xlon[i] < 0.0f) cat.xlon[i] = cat.xlon[i] + 360.0f;
    if (region.xlonmin - 1.0f <= cat.xlon[i] && cat.xlon[i] <= region.xlonmax + 1.0f &&
        region.xlatmin - 1.0f <= cat.ylat[i] && cat.ylat[i] <= region.xlatmax + 1.0f)
      return;
  }
}

}  // namespace

void simulation(int nlearn, int ncells, float tstart, float tend, int& nev, const float* ralias,
                const int* a, const float* pr, int* father) {
  if (nlearn < 0 || nlearn > nevmax)
    fatal("simulation: " + std::to_string(nlearn) + " history rows, outside 0.." +
          std::to_string(nevmax));
  for (int i = nlearn + 1; i <= nevmax; ++i) {
    cat.t[i] = 0.0f;
    cat.xlon[i] = 0.0f;
    cat.ylat[i] = 0.0f;
    cat.xmag[i] = 0.0f;
    father[i] = 0;
  }

  for (int n = 1; n <= nlearn; ++n) set_magnitude_factor(n);
  int i = nlearn + 1;
  float tau = tstart;
  float bound = lambda_rows(i - 1, tstart);
  const float omori_c = powf(par.c, -par.p) * par.k;
  const float beta = 2.3025851f * par.bvalue;
  const float emax = expf(-((par.magmax - par.mag0) + 0.05f) * beta);

  for (;;) {
    // A bound of 0 (no background, no earlier event) gives an infinite
    // waiting time and ends the window; a negative one would step back in
    // time for ever.
    if (!(bound >= 0.0f))
      fatal("simulation: intensity bound " + num(bound) + " at time " + num(tau) +
            " is negative or not a number (mu " + num(par.mu) + ", k " + num(par.k) + ", p " +
            num(par.p) + ", c " + num(par.c) + ", alpha " + num(par.alpha) + ")");
    const float u1 = ranf();
    tau = tau + (-(logf(u1) / bound));
    if (tau > tend) {
      nev = i - 1;
      return;
    }
    if (i > nevmax)
      stop_job("simulation: the catalogue reached its capacity of " + std::to_string(nevmax) +
               " rows (" + std::to_string(nlearn) + " of them history) at time " + num(tau) +
               ", before the end of the simulated period at " + num(tend) +
               "; shorten the period, raise the magnitude threshold or lower the productivity");
    const float lam = lambda_rows(i - 1, tau);
    const float u2 = ranf();
    if (u2 > lam / bound) {
      bound = lam;
      continue;
    }
    cat.t[i] = tau;

    // Father walk over the earlier rows, oldest first.  The running sum
    // equals the intensity only up to rounding; the walk stops at row i - 1.
    const float u3 = ranf();
    float s = par.mu;
    int n = 0;
    while (u3 * lam >= s && n < i - 1) {
      n = n + 1;
      s = s + walk_term(i, n);
    }
    father[i] = n;

    if (logic.ispacetime == 1) {
      if (n == 0)
        place_background(i, ncells, ralias, a, pr);
      else
        place_offspring(i, n);
    }

    const float u9 = ranf();
    const float m = par.mag0 - logf(1.0f - u9 * (1.0f - emax)) / beta - 0.05f;
    if (!std::isfinite(m))
      fatal("simulation: magnitude not a number (bvalue " + num(par.bvalue) + ", mag0 " +
            num(par.mag0) + ", magmax " + num(par.magmax) + ")");
    cat.xmag[i] = static_cast<float>(std::lround(10.0f * m)) * 0.1f;

    set_magnitude_factor(i);
    bound = lam + omori_c * esp_row[i];
    i = i + 1;
  }
}
