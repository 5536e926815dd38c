#include "quakefit_body.h"

#include <cmath>
#include <string>
#include <vector>

#include "etas.h"
#include "fio.h"
#include "frame.h"
#include "geometry.h"
#include "grid.h"
#include "simann.h"
#include "worktables.h"

namespace {

// Result tables of the search, nrunmax rows.
float xopt[npar_space * nrunmax + 1];
float flik[nrunmax + 1];
float nexp[nrunmax + 1];
float tcur[nrunmax + 1];
float mu_xyoptv[static_cast<long>(ncellmax) * nrunmax + 1];

struct quakefit_answers {
  int Nrun = 0;
  window_answers w;
  // Space-time model: the cell-centre or grid file, and where np was
  // answered (its check waits for the event count).
  std::string gridfile;
  std::string np_answer;
  // The search controls.
  float TMP = 0, tol = 0;
  int nm = 0;
};

// The lower and upper bound of parameter i, into `bounds`; those of q
// (i = 7) raised to the range the model allows before their echo.  The
// bounds hold the search: checked after their echo (check_param_bounds).
void answer_bounds(int i, const char* label, const char* name) {
  read_free(answers_unit, std::string("the bounds of ") + name, bounds.parmin[i], bounds.parmax[i]);
  if (i == 7) fix_q_bounds(bounds.parmin[i], bounds.parmax[i]);
  wfmt(ilog, "(a12 g15.4 g15.4)", label, bounds.parmin[i], bounds.parmax[i]);
  check_param_bounds(answers_unit, name, bounds.parmin[i], bounds.parmax[i]);
}

// Answers 1 to 22: the runs, the model switch, the window, the bounds of
// the parameters and, in the space-time model, the cell side, np, the
// background switch and the grid file.
quakefit_answers read_model_answers(bool multi) {
  quakefit_answers a;
  a.Nrun = ask_int("Nrun", "Nrun");
  if (a.Nrun < 1 || a.Nrun > nrunmax)
    answer_fault(answers_unit, "Nrun is " + std::to_string(a.Nrun) + "; it must be 1 to " +
                                   std::to_string(nrunmax));
  window_answers& w = a.w;
  logic.ispacetime = w.ispacetime = answer_spacetime();
  w.itimeunit = answer_timeunit();
  wfree(ilog, " ENTER CATALOG FILE NAME");
  w.catfile = read_text(answers_unit, 200, 200, "catfile");
  wfmt(ilog, "(a200)", w.catfile);
  w.mag0 = answer_real("(a12 f10.1)", "mag0 ", "mag0");
  answer_real("(a12 f10.1)", "magmax ", "magmax");  // echoed only: the fit does not use it
  w.depthmax = answer_real("(a12 f10.1)", "depthmax ", "depthmax");
  answer_window_dates(w,
                      {"enter the starting time of learning period",
                       "enter the starting time for parameters estimation",
                       "enter the ending time for parameters estimation"},
                      true);

  answer_bounds(1, "mu ", "mu");
  answer_bounds(2, "k ", "k");
  answer_bounds(3, "p ", "p");
  answer_bounds(4, "c ", "c");
  answer_bounds(5, "alpha ", "alpha");
  if (!w.spacetime()) return a;
  answer_bounds(6, "d ", "d");
  answer_bounds(7, "q ", "q");
  answer_bounds(8, "xgamma ", "gamma");
  bounds.step = answer_real("(a12 f10.2)", "STEP ", "step");
  check_cell_side(answers_unit, bounds.step);
  bandwidth.np = answer_int("np", "np");
  a.np_answer = where_read(answers_unit);
  if (bandwidth.np < 1)
    answer_fault(answers_unit,
                 "np is " + std::to_string(bandwidth.np) +
                     "; a bandwidth is the distance to the np-th nearest event, so np "
                     "must be 1 or more");
  logic.iback = ask_int("background estimation? (yes=1,no=0)", "iback");
  a.gridfile = answer_text("BACKGROUND GRID FILE ", 200, "gridfile");
  // Estimating the background, the run writes its shares to u_xy.txt
  // (u_xy<n>.txt in a multi-process run) once the search is over: a grid of
  // that name would be replaced then.
  if (logic.iback == 1 &&
      names_working_file(trim_name(a.gridfile), multi ? "u_xy#.txt" : "u_xy.txt"))
    answer_fault(answers_unit, "the grid file '" + trim_name(a.gridfile) +
                                   "' bears the name of the background shares this run writes "
                                   "when the search is over; give it another name");
  return a;
}

// The cells: a grid file with its values for a fixed background
// (iback = 0), otherwise a file of cell centres whose values the search
// estimates.  Returns the cell count.
int read_cells(const std::string& gridfile, bool rank0) {
  if (rank0) wfree(screen, "read background grid");
  return logic.iback == 0 ? read_grid(gridfile, bounds.step) : read_grid2(gridfile, bounds.step);
}

// Answers 23 to 26: the search controls; npar must be the model's number
// of parameters.  Closes the answers file.
void read_search_answers(quakefit_answers& a) {
  a.TMP = answer_real_free("TMP", "TMP");
  // The annealing steps scale with the temperature and its inverse.
  if (!(a.TMP > 0.0f))
    answer_fault(answers_unit, "TMP is " + num(a.TMP) +
                                   "; the starting temperature must be above 0, for example 1");
  const int npar = answer_int("npar", "npar");
  const int nmodel = a.w.spacetime() ? npar_space : npar_time;
  if (npar != nmodel)
    answer_fault(answers_unit, "npar is " + std::to_string(npar) + "; the " +
                                   (a.w.spacetime() ? "space-time" : "time-only") + " model has " +
                                   std::to_string(nmodel) + " parameters");
  a.tol = answer_real_free("tol", "tol");
  // A run converges when its log-likelihoods differ by less than tol, a
  // strict test: with tol at 0 or below no run could converge, and each
  // would go on to the last of its temperature steps.
  if (!(a.tol > 0.0f))
    answer_fault(answers_unit, "tol is " + num(a.tol) +
                                   "; the convergence tolerance must be above 0, for example 0.1");
  a.nm = answer_int("nm", "nm");
  if (a.nm < 1)
    answer_fault(answers_unit,
                 "nm is " + std::to_string(a.nm) + "; each temperature step needs 1 sweep or more");
  close_unit(answers_unit);
}

// What the event count decides before any table is built: the cell-event
// distances must fit their table and every bandwidth needs np other events.
void check_against_events(const quakefit_answers& a, int ncells, int ntot) {
  if (!a.w.spacetime()) return;
  if (static_cast<long>(ncells) * ntot > npairmax)
    stop_job("the cell-event distance table holds " + std::to_string(npairmax) + " elements; " +
             std::to_string(ncells) + " cells times " + std::to_string(ntot) +
             " events do not fit: use fewer cells or fewer events");
  if (bandwidth.np > ntot - 1)
    fatal(a.np_answer + ": np is " + std::to_string(bandwidth.np) + " but only " +
          std::to_string(ntot - 1) +
          " other events exist: a bandwidth holding np neighbours cannot be found");
}

// dcell: the distance of every event from every cell centre, cell by cell.
void cell_event_distances(int ncells, int ntot) {
  reserve_cell_distances();
  std::vector<dist_point> ev(ntot + 1);
  for (int i = 1; i <= ntot; ++i) ev[i] = dist_prepare(cat.ylat[i], cat.xlon[i]);
  for (long c = 1; c <= ncells; ++c) {
    const dist_point cell = dist_prepare(grid.ycell[c], grid.xcell[c]);
    float* row = dcell + (c - 1) * ntot;
    for (int i = 1; i <= ntot; ++i) row[i] = dist_pre(cell, ev[i]);
  }
}

// The cell of every event into igr; the number of target events inside
// the grid on the log (and the screen).
void cells_of_events(int ncells, int nlearn, int ntarget, bool rank0) {
  const int ntot = nlearn + ntarget;
  identify_cell(1, ntot, ncells, cat.xlon, cat.ylat, igr);
  int outside = 0;
  for (int i = nlearn + 1; i <= ntot; ++i)
    if (igr[i] == 0) ++outside;
  const int nin_grid = ntarget - outside;
  wfree(ilog, "observed number of events inside the grid", nin_grid);
  if (rank0) wfree(screen, "observed number of events inside the grid", nin_grid);
  check_events_in_grid(nlearn, ntot, nin_grid);
}

// The annealing search, one parameter record per run in "PAR_ETAS.txt"
// (one file per process in a multi-process run).
void run_search(const quakefit_answers& a, bool multi, int nlearn, int ntarget, int ncells) {
  open_unknown(par_etas_unit,
               multi ? numbered_name("PAR_ETAS", iproc + 1) : std::string("PAR_ETAS.txt"));
  const float tlength = a.w.tlength();
  const vfsa_controls ctl{.Nrun = a.Nrun, .TMP = a.TMP, .tol = a.tol, .nm = a.nm};
  const vfsa_results out{
      .xopt = xopt, .flik = flik, .nexp = nexp, .tcur = tcur, .mu_xyoptv = mu_xyoptv};
  if (a.w.spacetime())
    vfsa_tms(ctl, nlearn, ntarget, ncells, tlength, out);
  else
    vfsa_tm(ctl, nlearn, ntarget, tlength, out);
  close_unit(par_etas_unit);
}

// "u_xy.txt": the background share of every cell in every run, the run's
// map divided by its best mu.
void write_background_shares(int Nrun, int ncells, bool multi) {
  const std::string name = multi ? numbered_name("u_xy", iproc + 1) : std::string("u_xy.txt");
  std::vector<float> v(static_cast<size_t>(ncellmax) * Nrun + 1);
  for (int r = 1; r <= Nrun; ++r) {
    const float mu_best = xopt[r];
    for (long c = 1; c <= ncells; ++c)
      v[(r - 1) * static_cast<size_t>(ncellmax) + c] = mu_xyoptv[(c - 1) * nrunmax + r] / mu_best;
  }
  // A target event of no intensity at all (outside every cell, nothing
  // earlier to trigger it) leaves the triggering probabilities, and so the
  // background estimate, undefined (0/0), as sums beyond single precision
  // do.
  for (int r = 1; r <= Nrun; ++r)
    for (long c = 1; c <= ncells; ++c) {
      const float x = v[(r - 1) * static_cast<size_t>(ncellmax) + c];
      if (std::isfinite(x)) continue;
      const fitem share[] = {x};
      const std::string what =
          "background share of cell " + std::to_string(c) + " in run " + std::to_string(r);
      const std::string_view names[] = {what};
      check_result(name, "", share, names,
                   "the background estimate is undefined when a target event has no intensity "
                   "at all (outside every cell, with no earlier event to trigger it) or when the "
                   "parameters carry the model beyond single precision: let the grid cover the "
                   "events, or narrow the parameter bounds");
    }
  write_grid(name, grid.ycell, grid.xcell, v.data(), ncells, Nrun);
}

}  // namespace

void quakefit_run(bool multi) {
  const bool rank0 = iproc == 0;
  // Every process reads the same answers and would write the same log
  // lines; rank 0 alone writes "logE.txt" so that the processes do not
  // overwrite one another's lines.
  open_log(rank0 ? "logE.txt" : "/dev/null");
  open_answers("input_QF.txt");

  quakefit_answers a = read_model_answers(multi);
  const bool spacetime = a.w.spacetime();
  const int ncells = spacetime ? read_cells(a.gridfile, rank0) : 0;
  read_search_answers(a);

  int nlearn = 0, ntarget = 0, ntot = 0;
  step_w_variant wv;
  wv.screen = rank0;
  step_w(a.w, wv, nlearn, ntarget, ntot);
  check_against_events(a, ncells, ntot);

  if (rank0) wfree(screen, "compute time and space distances");
  step_t_variant tv;
  tv.keep_rpair = true;
  step_t(nlearn, ntot, a.w.tstart, a.w.tend, a.w.mag0, a.w.ispacetime, tv);
  if (spacetime) {
    if (rank0) wfree(screen, "compute grid/events distances");
    cell_event_distances(ncells, ntot);
    cells_of_events(ncells, nlearn, ntarget, rank0);
    compute_dp(bandwidth.np, nlearn, ntarget, 1.0f, bandwidth.dp);
  }
  close_unit(ilog);

  run_search(a, multi, nlearn, ntarget, ncells);
  if (spacetime && logic.iback == 1) write_background_shares(a.Nrun, ncells, multi);
  stop_run();
}
