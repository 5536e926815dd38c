// outlookmap_multi: the forecast of outlookmap run by every process of an
// MPI launch, each with its own continuations and numbered result files.
#include "mpi_start.h"
#include "outlookmap_body.h"

int main(int argc, char** argv) {
  start_mpi(argc, argv, "outlookmap_multi");
  outlookmap_run(true);
}
