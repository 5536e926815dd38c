// Core library: dates and times, the catalogue reader, distances on the
// Earth, grids and cells.  Arrays are 1-based (element 0 unused) with the
// capacities of shared.h.  Each routine names the shared records it reads
// and writes ("Shared records: ..."); a routine that names none touches only
// its arguments.
#pragma once

#include <string>

#include "shared.h"

// ------------------------------------------------------- dates and times
// Date and time conversions.  Shared records: none.
// Date to time: decimal years when itimeunit = 1, else days since 00:00 of
// 1 January year0.  A day 0 is taken as 1 and set to 1 in the caller's
// variable.
void convers_date_time(int itimeunit, int year0, int iyear, int imonth, int& iday, int ihour,
                       int imin, float sec, float& t);
void convers_date_time_day(int year0, int iyear, int imonth, int& iday, int ihour, int imin,
                           float sec, float& t);
void convers_date_time_year(int year0, int iyear, int imonth, int& iday, int ihour, int imin,
                            float sec, float& t);
// Time to date, the inverses.
void convers_time_date(int itimeunit, int year0, float t, int& iyear, int& imonth, int& iday,
                       int& ihour, int& imin, float& sec);
void convers_time_date_day(float t, int year0, int& iyear, int& imonth, int& iday, int& ihour,
                           int& imin, float& sec);
void convers_time_date_year(float t, int year0, int& iyear, int& imonth, int& iday, int& ihour,
                            int& imin, float& sec);

// Catalogue reader.  Shared records: writes `date` (rows 1..ncat; row
// ncat + 1 may hold the record that ended the reading).
// Keeps the events with year >= year0, magnitude >= mag0,
// tmin < t <= tmax and depth <= depthmax, at most nevmax of them, into rows
// 1..ncat of the five arrays and of the calendar record `date`.  The file
// name is the first 200 characters of catfile, trailing blanks dropped.
// One catalogue record (shared records: none): the ten values of the next line that is not blank
// (extra values ignored).  False at the end of the file.  Fewer than ten
// values, a value that cannot be read, a month outside 1..12 or a day
// outside 0..31 fail with an error naming the file, the line and the field.
bool read_cat_record(int unit, int& iyear, int& imonth, int& iday, int& ihour, int& imin,
                     float& sec, float& ylat, float& xlon, float& dep, float& xmag);
void read_cat(const std::string& catfile, int itimeunit, int year0, float mag0, float depthmax,
              float tmin, float tmax, int& ncat, float* t, float* ylat, float* xlon, float* xmag,
              float* dep);

// ---------------------------------------------------------- geometry
// Distances and displacements.  Shared records: none.
// Distance in km between two points (degrees, latitude first).
float dist(float lat1, float lon1, float lat2, float lon2);
// The point (lon0, lat0) moved by dx km east and dy km north.
void trainv(float lon0, float lat0, float& lon, float& lat, float dx, float dy);

// Per-point part of dist, computed once per event so that a table of
// distances costs one arccosine per pair.  dist_pre(a, b) equals
// dist(lat_a, lon_a, lat_b, lon_b) bit for bit.
struct dist_point {
  float lat, lon;
  double r;        // local radius
  double x, y, z;  // position vector
  double n2;       // x*x + y*y + z*z
};
dist_point dist_prepare(float lat, float lon);
float dist_pre(const dist_point& a, const dist_point& b);
// out[m] = dist_pre(a, b[m]) for m = 0 .. n-1, eight at a time where the
// processor has AVX-512.
void dist_row(const dist_point& a, const dist_point* b, int n, float* out);

// ------------------------------------------------------------- grids
// Grid file (latitude, longitude, value, one cell a line) into the cell
// arrays.  Shared records: writes `region`; reads `ilog` (writes "number of
// cells" to the log).  An empty grid, a cell side of 0 or below, a short
// line, more than ncellmax cells, a negative or infinite value or values
// that do not sum to more than 0 stop with an error.
void read_grid(const std::string& gridfile, float step, float* ycell, float* xcell, float* valcell,
               float* xcmin, float* xcmax, float* ycmin, float* ycmax, float* areacell,
               int& ncells);
// Cell-centre file (latitude, longitude); valcell untouched.  Shared
// records: as read_grid.
void read_grid2(const std::string& gridfile, float step, float* ycell, float* xcell, float* xcmin,
                float* xcmax, float* ycmin, float* ycmax, float* areacell, int& ncells);
// Grid result file (shared records: none): one free-format record per cell: latitude, longitude,
// then v(i, 1..ncol), where v(i, k) is v[(k-1)*ncellmax + i].  The name is
// the first 100 characters of resfile.
void write_grid(const std::string& resfile, const float* ycell, const float* xcell, const float* v,
                int ncells, int ncol);
// Square sub-cells (shared records: none) of side subsize, column by column west to east, each
// column south to north; nsubtot ends one above the count written.  Stops
// with a message rather than pass nsubmax.
void assign_subcells(const float* ycell, const float* xcell, int ncells, float step, float subsize,
                     int& nsubtot, float* ysub, float* xsub, float* areasub);
// Cell of events ifirst..ilast into icell (0 outside the grid), from `grid`
// and `grid2` (read); callers pass the shared `igr` or an array of their own.
void identify_cell(int ifirst, int ilast, int ncells, const float* xlon, const float* ylat,
                   int* icell);
// Events nlearn+1..nlearn+ntarget of `cat` within dmax degrees of the grid.
// Shared records: reads `cat` and `grid`.
void select_eqk_grid(int nlearn, int ntarget, int ncells, float dmax, int& nsel, int* isel);
