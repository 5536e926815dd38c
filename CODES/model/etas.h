// ETAS model library: conditional intensities, expected number of events,
// log-likelihoods (one parameter vector and batches), kernel-smoothed
// background and adaptive bandwidths.
//
// Single precision throughout, with the single-precision exponential, power
// and logarithm; every sum is a running single-precision sum in the order
// the model's definition gives.  Arrays are 1-based.  A routine for one
// parameter set takes it as an etas_params record (e), of which the
// time-only routines read mu, k, p, c and alpha; the batched ones take a
// 1-based array of records, or the xpar table of the search.  The routines
// that read tpair and r2pair take their rows through pair_rows.h: the
// filled tables, or the same values computed from cat row by row.
#pragma once

#include "shared.h"

// -------------------------------------------- one parameter vector
// Triggered intensity of the time-only model at time tt: all nevmax slots
// of t are scanned, slots with 0 < t(i) < tt count.  Reads no shared
// record (t and xmag are the caller's); writes none.
float intensity_trigg_etas_t(const float* t, float tt, const etas_params& e, const float* xmag,
                             float mag0);
// The same sum over the rows 1..nrow of t only, with the magnitude factor
// esp(i) = exp((xmag(i) - mag0) * alpha) of each row given.  Reads and
// writes no shared record.
float trigg_t_rows(const float* t, int nrow, float tt, const etas_params& e, const float* esp);
float intensity_etas_t(const float* t, float tt, const etas_params& e, const float* xmag,
                       float mag0);
// Normalisation of the power-law spatial kernel: cdq(i) = D2^(q-1)*((q-1)/pi),
// D2 = esp2(i)*d*d, for i = 1..n.  Reads and writes no shared record.
void calc_cdq(int n, float q, float d, const float* esp2, float* cdq);
// Per-event factors of the space-time trigger for rows 1..n of cat:
// esp = exp((xmag - mag0) alpha), esp2 = exp((xmag - mag0) 2 gamma), cdq.
// Reads cat (magnitudes); writes none.
void trigg_ts_factors(int n, const etas_params& e, float mag0, float* esp, float* esp2, float* cdq);
// Triggered space-time intensity at row j from those factors; terms, when
// not null, receives the term of pair (j, j - m) at terms[m], m = 1..j-1.
// Reads tpair and r2pair; writes none.
float trigg_ts_row(int j, const etas_params& e, const float* esp, const float* esp2,
                   const float* cdq, float* terms);
// The same for the rows j + r, r = 0 .. row_sums::rows_at_once - 1 (rows
// side by side, each sum with the bits of trigg_ts_row): sums[r], and the
// terms into terms[r][m] when terms is not null.
void trigg_ts_rows(int j, const etas_params& e, const float* esp, const float* esp2,
                   const float* cdq, float* sums, float* const* terms);
// Triggered and total space-time intensity at row j of the working catalogue.
// Read cat (magnitudes), tpair and r2pair; write none.
float intensity_trigg_etas_ts(int j, const etas_params& e, float mag0);
float intensity_etas_ts(int j, const etas_params& e, float mag0, const float* backrate);
// The Omori sums of the time-only trigger at rows j1..j2 for njobs sets of
// (c, mp, esp): sums[j] is the sum over m = 1 .. j-1, in that order, of
// (tpair(j, j-m) + c)^mp times esp(j - m).  The pairs are read once for all
// the jobs.  Reads tpair; writes none (the sums go to each job's array).
struct omori_sum_job {
  float c, mp;
  const float* esp;
  float* sums;
};
void omori_sums_t(int j1, int j2, const omori_sum_job* jobs, int njobs);
// Expected number of events in the target period (mu, k, p, c, alpha of e
// enter); esp is a work array of nevmax + 1.  Reads dmag, dtstart and dtend;
// writes none.
float compute_expectedn(int nlearn, int ntarget, const etas_params& e, float tlength, float* esp);

// Poisson window on the number of target events, for the log-likelihoods
// below: with iflag = 1 the observed number ntarget must lie strictly within
// width * sqrt(expn) of expn; with iflag = 0 the bounds are ntarget -+ 1 and
// only a non-finite or negative expn fails (its bounds are not numbers).
bool in_window(int iflag, int ntarget, float expn, float width);

// Every parameter of the set a finite number.  The log-likelihoods below
// score no other set: one that is not (a proposal of the search carried
// beyond single precision by bounds near its limits) would otherwise lose
// its intensities, which the space-time sum passes over like those of an
// event outside the grid, and keep a finite score.
bool params_finite(const etas_params& e);

// Log-likelihood and expected number for one parameter set (the time-only
// model reads mu to alpha of e).  iflag = 1 applies the Poisson window
// test; a set that is not params_finite gets the rejection value.  Read
// dmag, dtstart, dtend and tpair, in space-time also r2pair and backev;
// write none.
void fitscore_tm(int iflag, int nlearn, int ntarget, const etas_params& e, float tlength,
                 float& expn, float& loglik);
void fitscore_tms(int iflag, int nlearn, int ntarget, const etas_params& e, float tlength,
                  float& expn, float& loglik);

// ------------------------------------------------------------ batches
// A batch is the 1-based array sets(1..nset) of parameter sets; column s of
// xlam belongs to sets(s): xlam(j, s) is xlam[(s-1)*nevmax + j], rows
// j1..j2 written.  Read dmag, tpair and, in space-time, r2pair (the
// background density at the events is the caller's backev_rows); write none.
void intensity_etas_ts_matrix(const etas_params* sets, int j1, int j2, int nset,
                              const float* backev_rows, float* xlam);
void intensity_etas_t_matrix(const etas_params* sets, int j1, int j2, int nset, float* xlam);
// The routines of the annealing search built on the batched intensities:
// the suffix _mpi names this family (the search of every process of a
// multi-process run calls them on its own vectors; they make no call
// between processes themselves).  The batched log-likelihoods take the
// search's table of vectors: xpar(i, s) is xpar[(s-1)*8 + i] (space-time)
// or xpar[(s-1)*5 + i] (time-only), each column read through
// params_from_xpar; expn(1..nset), loglik(1..nset).  Read dmag, dtstart,
// dtend, tpair and, in space-time, r2pair and backev; write none.
void fitscore_tms_mpi(int iflag, int nlearn, int ntarget, const float* xpar, float tlength,
                      int nset, float* expn, float* loglik);
void fitscore_tm_mpi(int iflag, int nlearn, int ntarget, const float* xpar, float tlength, int nset,
                     float* expn, float* loglik);
// Triggering probability of the target events at one parameter set,
// through the batched space-time intensity; only the target rows of
// trig_prob are written.  Reads dmag, tpair, r2pair and backev; writes none.
void prob_etas_tms_mpi(int nlearn, int ntarget, const etas_params& e, float* trig_prob);

// ---------------------------------------------------------- background
// Adaptive bandwidths of the target rows: the smallest repeated sum of dpmin
// whose closed disc holds at least np other events.  Reads rpair; writes
// none.
void compute_dp(int np, int nlearn, int ntarget, float dpmin, float* dp);
// Kernel-smoothed background rate of every cell into valcell(1..ncells),
// from the background probabilities 1 - rho of the target events.  Reads
// dcell and grid (cell areas); writes grid (valcell).
void compute_grid_background(const float* trig_prob, const float* dp, int nlearn, int ntarget,
                             int ncells, float tlength);

// ------------------------------------------------- forecast windows
// Expected number of direct offspring that rows first..last of cat place
// in the window up to tend: offspring(i) = k*exp(alpha*(xmag(i) - mag0))
// * [(t0 - t(i) + c)^(1-p) - (tend - t(i) + c)^(1-p)]/(p - 1), with
// t0 = tstart for an event before the window (a learning event) and
// t0 = t(i), its own time, for an event inside it (from_own_time).
// Reads cat (t, xmag) and par (k, p, c, alpha, mag0); writes offspring.
void omori_window_offspring(int first, int last, float tstart, float tend, bool from_own_time,
                            float* offspring);
