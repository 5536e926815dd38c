// Machinery shared by the time-only and the space-time annealing searches:
// seeding, start points, sweeps, acceptance, convergence, restarts, cooling
// and the parameter records.  The two searches differ only in the number of
// parameters, the cooling constant, the likelihood they call and, for the
// space-time model, the background hooks.
#pragma once

#include <array>
#include <optional>
#include <random>

#include "shared.h"
#include "simann.h"

// Batched log-likelihood: xpar(i, s) is xpar[(s-1)*D + i]; expn(1..nset),
// loglik(1..nset).  fitscore_tm_mpi and fitscore_tms_mpi have this shape.
using vfsa_score_fn = void (*)(int iflag, int nlearn, int ntarget, const float* xpar, float tlength,
                               int nset, float* expn, float* loglik);

// Background hooks of the space-time search; any of them may be null.
// Points are 1-based arrays of D values.
struct vfsa_hooks {
  void (*run_start)(const float* x) = nullptr;              // start point drawn, walkers placed
  void (*step_start)(const float* xbest) = nullptr;         // before a temperature step
  void (*new_best)() = nullptr;                             // the run best has changed
  void (*run_end)(int irun, const float* xbest) = nullptr;  // before the record is written
};

struct vfsa_problem {
  int D = 5;          // number of parameters, 5 or 8
  float cool = 0.0f;  // cooling constant
  float expo = 0.0f;  // exponent of the step number in the cooling law
  vfsa_score_fn score = nullptr;
  vfsa_hooks hooks;
  int nlearn = 0;
  int ntarget = 0;
  float tlength = 0.0f;
};

constexpr int vfsa_nwalk = 10;         // walkers per run
constexpr int vfsa_maxsteps = 12000;   // temperature steps per run attempt
constexpr int vfsa_maxrestart = 1000;  // restarts per run
// Scores at or below this restart a run.
constexpr float vfsa_floor = -2147483648.0f;

// State of one run.  Points are 1-based: walker w's parameter i is
// x[(w-1)*D + i], the run best's is xbest[i].
struct vfsa_state {
  const vfsa_problem* pb = nullptr;
  std::mt19937 gen;
  float parmin[9] = {}, parmax[9] = {}, range[9] = {};
  int ifree[9] = {};  // the free parameters, ascending
  int nfree = 0;
  float x[vfsa_nwalk * 8 + 1] = {};   // walkers
  float ll[vfsa_nwalk + 1] = {};      // their log-likelihoods
  float xp[vfsa_nwalk * 8 + 1] = {};  // proposals of the current sweep
  float lnew[vfsa_nwalk + 1] = {};
  float enew[vfsa_nwalk + 1] = {};
  float u[vfsa_nwalk * 8 + 1] = {};  // uniforms of the current sweep
  float xbest[9] = {};
  float flik = 0.0f, nexp = 0.0f;
  float TMP = 0.0f, T = 0.0f;
  int irun = 0, it = 0;
  float hist[vfsa_maxsteps + 1] = {};  // largest walker log-likelihood of each step
};

// Uniform on [0, 1) from the top 24 bits of one draw.
inline float vfsa_uniform(std::mt19937& g) { return static_cast<float>(g() >> 8) * 0x1p-24f; }

// Seeds the generator from the local clock (hour, minute, second,
// millisecond, the rank folded into the millisecond), or from the forced
// seed when one is set.
void vfsa_seed(std::mt19937& g);
// Tests: force the seed of every following call (nullopt: the clock again).
void vfsa_set_seed_for_tests(std::optional<std::array<unsigned, 4>> seed);
// Tests: called after the proposals of every sweep are formed (null: none).
extern void (*vfsa_sweep_observer)(const vfsa_state& s);

// Bounds, ranges and free parameters from the shared record `bounds`.
void vfsa_set_bounds(vfsa_state& s);
// A new run attempt: draws the start point, places the walkers on it, makes
// it the run best, runs the run_start hook; temperature TMP, step 1.
void vfsa_start_attempt(vfsa_state& s);
// One temperature step up to its progress line: the step_start hook, the
// evaluation of the run best, nm sweeps, the progress line.
void vfsa_temperature_step(vfsa_state& s, int nm);
// The whole search: ctl.Nrun runs, one parameter record each on unit 21,
// into the result tables of out (simann.h; mu_xyoptv is the problem's).
void vfsa_search(const vfsa_problem& pb, const vfsa_controls& ctl, const vfsa_results& out);

// The space-time problem with its background hooks, bound to the given
// tables (for benches that drive single steps).
vfsa_problem vfsa_tms_problem(int nlearn, int ntarget, int ncells, float tlength, float* mu_xyoptv);
