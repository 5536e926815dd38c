// The suite's own random-number generator: L'Ecuyer's combined
// multiplicative congruential generator split into 32 virtual generators
// (only generator 1 is drawn from), seeded with setall or, at the first
// draw, from the clock.  Shared records: the generator routines read and
// write `globe`; ranf and ignlgi read `iproc` (for the clock seed).
#pragma once

// Next uniform number in (0, 1) of the current generator.
float ranf();
// Next raw value, 1..2147483562, of the current generator.
int ignlgi();
// Seeds generator 1 with (iseed1, iseed2) and every other from it.
void setall(int iseed1, int iseed2);
// Whether setall has been called.
void rgnqsd(bool& qssd);
void getcgn(int& g);
void setcgn(int g);
// Resets the current generator: -1 initial seeds, 0 block start, 1 next block.
void initgn(int isdtyp);
// (a*s) mod m exactly.
int mltmod(int a, int s, int m);
// Stores the generator constants.
void inrgcm();
bool qrgnin();
bool qrgnsn(bool qvalue);
// The first seed of a clock-seeded generator: the millisecond of the
// clock plus 1, with the process rank folded in (rank * 1000 added).
int clock_seed(int millisecond, int rank);
// Current local date and time from the clock: the one place the suite reads
// it (the clock seed of ranf above and the seed of the annealing search).
void hms_current_hms(int& year, int& month, int& day, int& hour, int& minute, int& second,
                     int& millisecond);
