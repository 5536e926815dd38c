#include "parentdraw_body.h"

#include <string>
#include <vector>

#include "fio.h"
#include "frame.h"
#include "grid.h"
#include "prob.h"
#include "worktables.h"

namespace {
constexpr int index_unit = 9;  // INDEX_ID_FATHER records, beside PROB_ID_FATHER on event_unit

// Father probabilities of every pair, filled once (npairmax + 1 elements,
// reserved when the window is known).
float* probft = nullptr;
float backrate[nevmax + 1];
int index_run[nevmax + 1];  // fathers drawn in the current run
// Triggering probabilities of the runs; they become the written rho once a
// run has been drawn (with no run the written rho stays 0).
float rho_runs[nevmax + 1];
// probf(i, r) and indx(i, r) at [r][i]: per run, the probability of the
// link drawn and the father drawn for row i.
float probf[nrundrawmax + 1][nevmax + 1];
int indx[nrundrawmax + 1][nevmax + 1];

// The answers of one job.
struct draw_job {
  window_answers w;
  etas_params e;
  std::string gridfile;
  float step = 0;
  int Nrun = 0;
};

// Process id, log and answers: rank 0 alone writes "logI.txt" so that the
// processes do not overwrite one another's lines.
void open_files(bool multi, bool rank0) {
  ilog = log_unit;
  open_unknown(ilog, rank0 ? "logI.txt" : "/dev/null");
  open_answers("input_I.txt");
  if (multi && iproc + 1 > numbered_max)
    fatal("rank " + std::to_string(iproc) + ": the result files of a process are numbered up to " +
          std::to_string(numbered_max));
}

draw_job read_answers() {
  draw_job a;
  window_answers& w = a.w;
  w.catfile = answer_catalogue("input catalog file name");
  w.ispacetime = answer_spacetime();
  if (w.ispacetime != 0 && w.ispacetime != 1)
    answer_fault(answers_unit, "ispacetime is " + std::to_string(w.ispacetime) +
                                   "; it must be 1 (space-time model) or 0 (time-only model)");
  w.itimeunit = answer_timeunit();
  answer_mag0_depthmax(w);
  answer_window_dates(w,
                      {"enter the starting time learning", "enter the starting  time computation",
                       "enter the ending time computation"},
                      true);
  answer_params(a.e, w.spacetime());
  if (w.spacetime()) {
    a.gridfile = answer_text("BACKGROUND INPUT SPATIAL GRID FILE", 200, "gridfile");
    a.step = answer_cell_side();
  }
  a.Nrun = answer_int("Nrun", "Nrun");
  check_count(answers_unit, a.Nrun, "Nrun");
  if (a.Nrun > nrundrawmax)
    answer_fault(answers_unit, "Nrun is " + std::to_string(a.Nrun) +
                                   "; the runs are held for at most " +
                                   std::to_string(nrundrawmax) + " runs");
  close_unit(answers_unit);
  return a;
}

// Grid, working catalogue and, in space-time, the background rate at every
// event.  The father probabilities read each row of pairs once, so the rows
// are computed as they are read (pair_rows.h) and no pair table is filled.
void build_window(const draw_job& a, bool rank0, int& nlearn, int& ntarget, int& ntot) {
  const int ncells = a.w.spacetime() ? read_grid(a.gridfile, a.step) : 0;
  step_w(a.w, step_w_variant{.screen = rank0, .learn_limit = true}, nlearn, ntarget, ntot);
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, a.w.ispacetime,
         step_t_variant{.helpers = false, .tables = false});
  if (a.w.spacetime()) {
    step_g2(1, nlearn, ntot, ncells, backev_formula::A, 0.0f);
    for (int n = 1; n <= nevmax; ++n) backrate[n] = a.e.mu * backev[n];
  }
}

// The father probabilities of every pair and the triggering probability
// rho of every target event: the same in every run, so computed once.
void father_probabilities(const draw_job& a, int nlearn, int ntarget) {
  probft = reserve_floats(static_cast<std::size_t>(npairmax) + 1, "father probabilities");
  if (a.w.spacetime())
    father_probs_etas_tms(nlearn, ntarget, a.e, a.w.mag0, backrate, igr, probft, rho_runs);
  else
    father_probs_etas_tm(nlearn, ntarget, a.e, a.w.mag0, probft, rho_runs);
}

// Nrun random draws of the fathers, each kept with the probability of the
// link drawn.
void draw_runs(const draw_job& a, bool multi, int nlearn, int ntot) {
  if (a.Nrun >= 1)
    for (int i = 1; i <= nevmax; ++i) rho[i] = rho_runs[i];
  for (int r = 1; r <= a.Nrun; ++r) {
    if (multi)
      wfree(screen, "process ", iproc, " run ", r, " of ", a.Nrun);
    else
      wfree(screen, "run ", r, " of ", a.Nrun);
    draw_parents(nlearn, ntot - nlearn, probft, rho_runs, index_run);
    // A row without a defined rho (zero total intensity) is written as NaN.
    for (int i = nlearn + 1; i <= ntot; ++i) {
      const int f = index_run[i];
      probf[r][i] = f > 0 ? probft[pair_index(i, f)] : 0.0f;
      indx[r][i] = f;
    }
  }
}

// "PROB_ID_FATHER" and "INDEX_ID_FATHER": one record per event, the event
// then rho and the probabilities, or the fathers, of every run.
void write_records(const draw_job& a, bool multi, int ntot) {
  const std::string pname =
      multi ? numbered_name("PROB_ID_FATHER", iproc + 1) : "PROB_ID_FATHER.txt";
  const std::string iname =
      multi ? numbered_name("INDEX_ID_FATHER", iproc + 1) : "INDEX_ID_FATHER.txt";
  open_unknown(event_unit, pname);
  open_unknown(index_unit, iname);
  std::vector<fitem> prec, irec;
  for (int i = 1; i <= ntot; ++i) {
    prec = {wdates.year1[i], wdates.month1[i], wdates.day1[i], wdates.hour1[i], wdates.min1[i],
            wdates.sec1[i],  cat.ylat[i],      cat.xlon[i],    wdates.dep[i],   cat.xmag[i]};
    irec = prec;
    prec.push_back(rho[i]);
    for (int r = 1; r <= a.Nrun; ++r) {
      prec.push_back(probf[r][i]);
      irec.push_back(indx[r][i]);
    }
    write_items_fmt(event_unit, "(i5,4i4,f7.2,2f13.3,2f10.1,10000f15.3)", prec);
    write_items_fmt(index_unit, "(i5,4i4,f7.2,2f13.3,2f10.1,10000i6)", irec);
  }
}
}  // namespace

void parentdraw_run(bool multi) {
  const bool rank0 = !multi || iproc == 0;
  open_files(multi, rank0);
  const draw_job a = read_answers();
  int nlearn = 0, ntarget = 0, ntot = 0;
  build_window(a, rank0, nlearn, ntarget, ntot);
  father_probabilities(a, nlearn, ntarget);
  check_triggering_probabilities(nlearn, ntot, a.e.mu, a.w.spacetime(), rho_runs);
  draw_runs(a, multi, nlearn, ntot);
  write_records(a, multi, ntot);
  stop_run();
}
