// Triggering probabilities, father probabilities and random parent draws
// of the target events.  Arrays are 1-based; probft is a packed pair table
// of the pair capacity.
//
// The probability routines read cat (times, magnitudes), tpair and, in
// space-time, r2pair (their rows through pair_rows.h) and backev; the
// draws read the generator's state and advance it.  None writes a shared
// record: results go to the caller's arrays (trig_prob, probft, father).
#pragma once

#include "shared.h"

// Each routine takes the parameter set e (the time-only ones read mu, k, p,
// c and alpha) and the magnitude threshold mag0.  In the space-time father
// probabilities the background enters through backrate (e.mu enters only
// their rho).
void prob_etas_tms(int nlearn, int ntarget, const etas_params& e, float mag0, float* trig_prob);
void prob_etas_tm(int nlearn, int ntarget, const etas_params& e, float mag0, float* trig_prob);
void comp_prob_father_etas_tm(int nlearn, int ntarget, const etas_params& e, float mag0,
                              float* probft);
void comp_prob_father_etas_tms(int nlearn, int ntarget, const etas_params& e, float mag0,
                               const float* backrate, const int* igr_rows, float* probft);
// The father probabilities and the triggering probabilities rho of the
// target rows in one pass (each pair's term serves both); rho is cleared
// first, as by prob_etas_tm/_tms.  The space-time rho is formed with
// e.mu * backev as the background, as by prob_etas_tms.
void father_probs_etas_tm(int nlearn, int ntarget, const etas_params& e, float mag0, float* probft,
                          float* trig_prob);
void father_probs_etas_tms(int nlearn, int ntarget, const etas_params& e, float mag0,
                           const float* backrate, const int* igr_rows, float* probft,
                           float* trig_prob);
// One random draw of the fathers from probft and rho: father is cleared,
// then set for every target row whose draw picks an earlier row.
void draw_parents(int nlearn, int ntarget, const float* probft, const float* trig_prob,
                  int* father);
void parentdraw_tm(int nlearn, int ntarget, const etas_params& e, float mag0, const float* probft,
                   int* father, float* trig_prob);
void parentdraw_tms(int nlearn, int ntarget, const etas_params& e, float mag0, const float* probft,
                    int* father, float* trig_prob);
