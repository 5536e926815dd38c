// parentdraw_multi: the random parent identification of parentdraw run by
// every process of an MPI launch, each with its own draws and result files.
#include <mpi.h>

#include "fio.h"
#include "parentdraw_body.h"
#include "shared.h"

namespace {
void leave_mpi() { MPI_Finalize(); }
}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &iproc);
  stop_hook = leave_mpi;
  parentdraw_run(true);
}
