// Unit numbers of the files the programs and the library routines read and
// write (see fio.h).  A unit is one open file at a time; a routine that opens
// a unit closes it before it returns unless it says otherwise.
#pragma once

constexpr int answers_unit = 4;     // the program's answers file
constexpr int event_unit = 8;       // per-event result records (PROB.txt, warptest.txt, ...)
constexpr int catalogue_unit = 10;  // read_cat, while it reads
constexpr int grid_unit = 15;       // read_grid, read_grid2, write_grid, while they run
constexpr int scan_unit = 16;       // the records of fitscore_scan
constexpr int par_etas_unit = 21;   // the parameter records of the annealing search
constexpr int log_unit = 27;        // the log: ilog is always this unit
