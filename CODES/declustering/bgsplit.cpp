// bgsplit: background probability of every target event under given ETAS
// parameters, and declustered catalogues: one deterministic catalogue of
// the events whose background probability reaches a threshold, or Nrun
// random thinnings in which every event survives with its background
// probability.
#include <string>

#include "dates.h"
#include "decl_steps.h"
#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "rnd.h"
#include "worktables.h"

namespace {
constexpr int decl_unit = 7;  // the declustered catalogue being written

// Output date of every target row, recomputed from its time.
int yr[nevmax + 1], mo[nevmax + 1], dy[nevmax + 1], hr[nevmax + 1], mi[nevmax + 1];
float se[nevmax + 1];

struct decl_answers {
  window_answers w;
  etas_params e;
  std::string gridfile;  // space-time model: the background grid of cell side step
  float step = 0;
  int decl_method = 0;  // 0 deterministic, any other value random
  float decl_threshold = 0;
  int Nrun = 0;
};

// Answers 1 to 20 of "input_DECL.txt".
decl_answers read_answers() {
  decl_answers a;
  window_answers& w = a.w;
  w.catfile = answer_catalogue("input catalog file name");
  w.ispacetime = answer_spacetime();
  w.itimeunit = answer_timeunit();
  answer_mag0_depthmax(w);
  answer_window_dates(w,
                      {"enter the starting time learning", "enter the starting  time declustering",
                       "enter the ending time declustering"},
                      false);
  wfree(ilog, "PARAMETERS");
  answer_params(a.e, w.spacetime());
  if (w.spacetime()) {
    a.gridfile = answer_text("BACKGROUND GRID FILE:      ", 200, "gridfile");
    a.step = answer_cell_side();
  }
  a.decl_method = ask_int("Declustering Method (0=DET,1=RND)", "decl_method");
  if (a.decl_method == 0) {
    a.decl_threshold = answer_real_free("deterministic declustering", "decl_threshold");
  } else {
    a.Nrun = answer_int("random declustering", "Nrun");
    check_count(answers_unit, a.Nrun, "Nrun");
    if (a.Nrun > numbered_max)
      answer_fault(answers_unit,
                   "Nrun is " + std::to_string(a.Nrun) +
                       "; the declustered catalogues decl1.txt.. are numbered up to " +
                       std::to_string(numbered_max));
  }
  return a;
}

// Space-time: the background grid; returns the number of cells.
int read_background(const decl_answers& a) {
  if (!a.w.spacetime()) return 0;
  const int ncells = read_grid(a.gridfile, a.step);
  wfree(ilog, "ncells", ncells);
  return ncells;
}

// "PROB.txt": the background probability 1 - rho of every target row, with
// its output date recomputed from its time (kept for the catalogues).
void write_probabilities(const window_answers& w, int nlearn, int ntot) {
  open_unknown(event_unit, "PROB.txt");
  for (int i = nlearn + 1; i <= ntot; ++i) {
    convers_time_date(w.itimeunit, w.year0, cat.t[i], yr[i], mo[i], dy[i], hr[i], mi[i], se[i]);
    wfmt(event_unit, "(i10,i5,4i4,f7.2,2f12.3,f10.1,f6.1,f8.2)", i, yr[i], mo[i], dy[i], hr[i],
         mi[i], se[i], cat.ylat[i], cat.xlon[i], wdates.dep[i], cat.xmag[i],
         1.0 - static_cast<double>(rho[i]));
  }
  close_unit(event_unit);
}

void write_event(int i) {
  wfmt(decl_unit, "(i5,4i4,f7.2,2f12.3,f7.2,f6.1)", yr[i], mo[i], dy[i], hr[i], mi[i], se[i],
       cat.ylat[i], cat.xlon[i], wdates.dep[i], cat.xmag[i]);
}

// "decl.txt": the target events whose background probability reaches the
// threshold; or "decl" + r + ".txt" for r = 1..Nrun: each target event
// kept by its own uniform draw with its background probability.
void write_declustered(const decl_answers& a, int nlearn, int ntot) {
  wfree(screen, "declustering");
  if (a.decl_method == 0) {
    open_unknown(decl_unit, "decl.txt");
    for (int i = nlearn + 1; i <= ntot; ++i)
      if (1.0f - rho[i] >= a.decl_threshold) write_event(i);
    close_unit(decl_unit);
    return;
  }
  for (int r = 1; r <= a.Nrun; ++r) {
    open_unknown(decl_unit, numbered_name("decl", r));
    for (int i = nlearn + 1; i <= ntot; ++i) {
      const float u = ranf();
      if (u >= rho[i]) write_event(i);
    }
    close_unit(decl_unit);
  }
}
}  // namespace

int main() {
  start_run("bgsplit");
  open_log("logD.txt");
  open_answers("input_DECL.txt");
  const decl_answers a = read_answers();
  close_unit(answers_unit);
  const int ncells = read_background(a);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w(a.w, step_w_variant{}, nlearn, ntarget, ntot);
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, a.w.ispacetime,
         step_t_variant{.helpers = false, .tables = false});
  wfree(screen, "identification cells");
  if (a.w.spacetime()) step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);

  wfree(screen, "probabilities computation");
  triggering_probabilities(a.w.spacetime(), a.e, a.w.mag0, nlearn, ntarget);
  check_triggering_probabilities(nlearn, ntot, a.e.mu, a.w.spacetime(), rho);
  write_probabilities(a.w, nlearn, ntot);
  write_declustered(a, nlearn, ntot);
  stop_run();
}
