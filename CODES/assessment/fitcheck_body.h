// The likelihood consistency test shared by fitcheck (one process) and
// fitcheck_multi (every MPI process but rank 0 simulates; iproc and the
// generator's seeds are set by the caller).
#pragma once

// multi: rank 0 alone writes the log and simulates nothing; the other ranks
// write their records to fitcheck<rank>.txt.  sync (multi only) holds every
// process until all have closed the log, so that rank 0's lines are on disk
// before a simulating process may add to the file.
[[noreturn]] void fitcheck_run(bool multi, void (*sync)() = nullptr);
