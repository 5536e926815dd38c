/*
 * Chooses the space-time or time-only model; the result stays in the shared rho.
 */
#include "decl_steps.h"

#include "prob.h"
#include "shared.h"

void triggering_probabilities(bool spacetime, const etas_params& e, float mag0, int nlearn,
                              int ntarget) {
  // Both callers run step_g2 beforehand only for the space-time branch.
  if (spacetime)
    prob_etas_tms(nlearn, ntarget, e, mag0, rho);
  else
    prob_etas_tm(nlearn, ntarget, e, mag0, rho);
}
