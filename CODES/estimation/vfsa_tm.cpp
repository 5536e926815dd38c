// Annealing search of the time-only ETAS model: five parameters mu, k, p,
// c, alpha.
#include "etas.h"
#include "simann.h"
#include "vfsa_internal.h"

void vfsa_tm(const vfsa_controls& ctl, int nlearn, int ntarget, float tlength,
             const vfsa_results& out) {
  vfsa_problem pb;
  pb.D = 5;
  pb.cool = 6.9913149f;  // 13.8*exp(-3.4/5) in single precision
  pb.expo = 0.2f;
  pb.score = fitscore_tm_mpi;
  pb.nlearn = nlearn;
  pb.ntarget = ntarget;
  pb.tlength = tlength;
  vfsa_search(pb, ctl, out);
}
