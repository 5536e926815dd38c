#include "decl_steps.h"

#include "frame.h"
#include "grid.h"
#include "prob.h"
#include "shared.h"

etas_answers answer_etas_params(bool spacetime) {
  etas_answers e;
  answer_time_params(e.mu, e.k, e.p, e.c, e.alpha);
  if (spacetime) answer_space_params(e.d, e.q, e.gamma);
  return e;
}

void answer_cell_side(etas_answers& e) {
  e.step = answer_real("(a12 g15.4)", "STEP", "step");
  check_cell_side(answers_unit, e.step);
}

void triggering_probabilities(bool spacetime, const etas_answers& e, float mag0, int nlearn,
                              int ntarget) {
  if (spacetime)
    prob_etas_tms(nlearn, ntarget, e.mu, e.k, e.p, e.c, e.alpha, e.d, e.q, e.gamma, mag0, rho);
  else
    prob_etas_tm(nlearn, ntarget, e.mu, e.k, e.p, e.c, e.alpha, mag0, rho);
}
