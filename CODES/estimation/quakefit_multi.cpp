// quakefit_multi: the estimation of quakefit run by every process of an
// MPI launch, one independent annealing search per process.
#include "mpi_start.h"
#include "quakefit_body.h"

int main(int argc, char** argv) {
  start_mpi(argc, argv, "quakefit_multi");
  quakefit_run(true);
}
