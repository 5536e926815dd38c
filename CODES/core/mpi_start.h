// The start of every multi-process program: enter the MPI world, take this
// process's rank as iproc, and leave the world again at a normal stop.
#pragma once

#include <mpi.h>

#include "fio.h"
#include "shared.h"

namespace mpi_start_detail {
inline void leave_mpi(int /*status*/) { MPI_Finalize(); }
}  // namespace mpi_start_detail

inline void start_mpi(int& argc, char**& argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &iproc);
  stop_hook = mpi_start_detail::leave_mpi;
}
