// Very fast simulated annealing of the ETAS log-likelihood.
#pragma once

#include "shared.h"

// The controls of a search: Nrun runs from the start temperature TMP, nm
// sweeps per temperature step, the convergence tolerance tol.
struct vfsa_controls {
  int Nrun = 0;
  float TMP = 0, tol = 0;
  int nm = 0;
};

// The caller's result tables, of nrunmax rows: xopt(irun, i) is
// xopt[(i-1)*nrunmax + irun] (the best point of run irun in xpar order),
// mu_xyoptv(irun, c) is mu_xyoptv[(c-1)*nrunmax + irun] (its background
// rate of cell c; space-time search only); flik, nexp, tcur are 1-based
// arrays of nrunmax + 1 (its log-likelihood, expected number and last
// temperature).
struct vfsa_results {
  float* xopt = nullptr;
  float* flik = nullptr;
  float* nexp = nullptr;
  float* tcur = nullptr;
  float* mu_xyoptv = nullptr;
};

// The parameter records are written to unit 21, which the caller has
// opened.
void vfsa_tm(const vfsa_controls& ctl, int nlearn, int ntarget, float tlength,
             const vfsa_results& out);
void vfsa_tms(const vfsa_controls& ctl, int nlearn, int ntarget, int ncells, float tlength,
              const vfsa_results& out);
