// The estimation program shared by quakefit (one process) and
// quakefit_multi (one search per MPI process, iproc set by the caller).
#pragma once

// multi: result files are numbered by iproc + 1 and only rank 0 prints the
// preparation lines and writes the log.
[[noreturn]] void quakefit_run(bool multi);
