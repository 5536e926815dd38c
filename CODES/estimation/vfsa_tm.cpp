// Annealing search of the time-only ETAS model: five parameters mu, k, p,
// c, alpha.
#include "etas.h"
#include "simann.h"
#include "vfsa_internal.h"

void vfsa_tm(int Nrun, float TMP, float tol, int nm, int nlearn, int ntarget, float tlength,
             float* xopt, float* flik, float* nexp, float* tcur) {
  vfsa_problem pb;
  pb.D = 5;
  pb.cool = 6.9913149f;  // 13.8*exp(-3.4/5) in single precision
  pb.expo = 0.2f;
  pb.score = fitscore_tm_mpi;
  pb.nlearn = nlearn;
  pb.ntarget = ntarget;
  pb.tlength = tlength;
  vfsa_search(pb, Nrun, TMP, tol, nm, xopt, flik, nexp, tcur);
}
