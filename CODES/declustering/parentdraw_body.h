// The random parent identification shared by parentdraw and its
// multi-process twin parentdraw_multi.
#pragma once

// multi: every process of an MPI launch runs the whole job; rank 0 alone
// writes the log and the reading progress lines, each process numbers its
// result files with its rank plus one.
[[noreturn]] void parentdraw_run(bool multi);
