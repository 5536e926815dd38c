// outlookmap_multi: the forecast of outlookmap run by every process of an
// MPI launch, each with its own continuations and numbered result files.
#include <mpi.h>

#include "fio.h"
#include "outlookmap_body.h"
#include "shared.h"

namespace {
void leave_mpi() { MPI_Finalize(); }
}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &iproc);
  stop_hook = leave_mpi;
  outlookmap_run(true);
}
