// The start of every multi-process program: enter the MPI world, take this
// process's rank as iproc, and leave the world again at a normal stop.
#pragma once

#include <mpi.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "fio.h"
#include "shared.h"

namespace mpi_start_detail {
inline void leave_mpi(int /*status*/) { MPI_Finalize(); }
}  // namespace mpi_start_detail

// Every process catches the stop signals.  The folder is held for the
// whole launch: the first process claims it, and when it is free the others
// share that hold before any of them goes on, so that it stays held while
// any process of the launch runs.  When another run holds it, the first
// process stops with the line that names it and the others with the same
// status, silently.
inline void start_mpi(int& argc, char**& argv, const char* program) {
  // MPI lays out its shared memory in files: past a file-size limit the
  // signal would end the process without a word, before any handler.
  signal(SIGXFSZ, SIG_IGN);
  hold_standard_streams();
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &iproc);
  stop_hook = mpi_start_detail::leave_mpi;
  catch_stop_signals();
  std::string busy;
  if (iproc == 0) busy = claim_folder(program, true);
  int in_use = busy.empty() ? 0 : 1;
  MPI_Bcast(&in_use, 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (in_use) {
    if (iproc == 0) fatal(busy);
    MPI_Finalize();
    std::exit(status_input);
  }
  if (iproc != 0) join_folder(program);
  MPI_Barrier(MPI_COMM_WORLD);
}
