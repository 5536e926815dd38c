// Very fast simulated annealing of the ETAS log-likelihood.
#pragma once

#include "shared.h"

// Result tables have nrunmax rows: xopt(irun, i) is xopt[(i-1)*nrunmax + irun],
// mu_xyoptv(irun, c) is mu_xyoptv[(c-1)*nrunmax + irun]; flik, nexp, tcur
// are 1-based arrays of nrunmax + 1.  The parameter records are written to
// unit 21, which the caller has opened.
void vfsa_tm(int Nrun, float TMP, float tol, int nm, int nlearn, int ntarget, float tlength,
             float* xopt, float* flik, float* nexp, float* tcur);
void vfsa_tms(int Nrun, float TMP, float tol, int nm, int nlearn, int ntarget, int ncells,
              float tlength, float* xopt, float* flik, float* mu_xyoptv, float* nexp, float* tcur);
