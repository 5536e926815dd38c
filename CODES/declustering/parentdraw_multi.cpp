// parentdraw_multi: the random parent identification of parentdraw run by
// every process of an MPI launch, each with its own draws and result files.
#include "mpi_start.h"
#include "parentdraw_body.h"

int main(int argc, char** argv) {
  start_mpi(argc, argv, "parentdraw_multi");
  parentdraw_run(true);
}
