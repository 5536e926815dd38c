// fitcheck_multi: the consistency test of fitcheck with the simulations
// spread over the processes of an MPI launch; each simulating process draws
// from seeds of its own rank, so a rerun reproduces its records.  The
// processes meet once, after the preparation, so that the log rank 0 wrote
// is complete before any other process may add to it.
//
// The meeting also tells every process whether all of them got there: a
// process that stops during the preparation (a log it cannot open, an
// answer it cannot read) still takes its part in the meeting on its way
// out, with its exit status, so the others do not wait for it forever;
// they stop with the same status and a line that points to its message.
#include <string>

#include "fio.h"
#include "fitcheck_body.h"
#include "mpi_start.h"
#include "rnd.h"
#include "shared.h"

namespace {
bool met = false;

// The largest exit status brought to the meeting (0: every process is well).
int meet(int status) {
  int worst = 0;
  MPI_Allreduce(&status, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  met = true;
  return worst;
}

void wait_for_all() {
  const int worst = meet(status_done);
  if (worst == status_done) return;
  const std::string msg = "another process stopped during the preparation (see its message above)";
  if (worst == status_job) stop_job(msg);
  fatal(msg);
}

// The stop hook: a process that stops before the meeting brings its exit
// status to it, then every process leaves the MPI world.
void leave(int status) {
  if (!met) meet(status);
  MPI_Finalize();
}
}  // namespace

int main(int argc, char** argv) {
  start_mpi(argc, argv, "fitcheck_multi");
  stop_hook = leave;
  // Process 0 keeps the log and simulates nothing: a launch of one process
  // would end with nothing done.
  int nprocs = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &nprocs);
  if (nprocs < 2)
    fatal("fitcheck_multi needs at least 2 processes, started on " + std::to_string(nprocs) +
          ": process 0 writes the log and each further process simulates the catalogues; start "
          "it with mpiexec -n 2 or more, or run fitcheck");
  setall(iproc + 45, iproc + 54);
  fitcheck_run(true, wait_for_all);
}
