/*
 * Holds the one definition of each global that shared.h declares extern.
 */
#include "shared.h"

cat_rec cat;
date_rec date;
grid_rec grid;
grid2_rec grid2;
region_rec region;
gridsb_rec gridsb;
// Cells times events must not exceed npairmax: 100000 cells leave room for 720 events.
float dcell[npairmax + 1];
float backev[nevmax + 1];
float tpair[npairmax + 1];
float r2pair[npairmax + 1];
float rpair[npairmax + 1];
float dtend[nevmax + 1];
float dtstart[nevmax + 1];
float dmag[nevmax + 1];
int igr[nevmax + 1];
float rho[nevmax + 1];
bounds_rec bounds;
logic_rec logic;
int ilog;
int iproc;
bandwidth_rec bandwidth;
par_rec par;
globe_rec globe;
int imed;
