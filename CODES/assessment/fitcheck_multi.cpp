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

#include "alias.h"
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
  start_mpi(argc, argv);
  stop_hook = leave;
  setall(iproc + 45, iproc + 54);
  fitcheck_run(true, wait_for_all);
}
