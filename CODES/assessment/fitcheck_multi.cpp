// fitcheck_multi: the consistency test of fitcheck with the simulations
// spread over the processes of an MPI launch; each simulating process draws
// from seeds of its own rank, so a rerun reproduces its records.  The
// processes meet once, after the preparation, so that the log rank 0 wrote
// is complete before any other process may add to it.
#include "fitcheck_body.h"
#include "mpi_start.h"
#include "rnd.h"
#include "shared.h"

namespace {
void wait_for_all() { MPI_Barrier(MPI_COMM_WORLD); }
}  // namespace

int main(int argc, char** argv) {
  start_mpi(argc, argv);
  setall(iproc + 45, iproc + 54);
  fitcheck_run(true, wait_for_all);
}
