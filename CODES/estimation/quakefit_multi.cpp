// quakefit_multi: the estimation of quakefit run by every process of an
// MPI launch, one independent annealing search per process.
#include <mpi.h>

#include "fio.h"
#include "quakefit_body.h"
#include "shared.h"

namespace {
void leave_mpi() { MPI_Finalize(); }
}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &iproc);
  stop_hook = leave_mpi;
  quakefit_run(true);
}
