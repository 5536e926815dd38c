// The forecast program shared by outlookmap (one process) and
// outlookmap_multi (every MPI process its own continuations, iproc set by
// the caller).
#pragma once

// multi: count and result files are numbered by iproc + 1, the magnitude
// bins and the Gutenberg-Richter factor are formed the multi-process way,
// and only rank 0 prints "read background grid" and writes the log.
[[noreturn]] void outlookmap_run(bool multi);
