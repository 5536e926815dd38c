// Rows of the event-pair tables as the model routines read them: row j
// holds the pairs (j, j-1), ..., (j, 1) of the working catalogue at [1] ..
// [j-1], the ascending run base+1 .. base+j-1 of the packed tables (base =
// j(j-1)/2).
//
// A program that scores or classifies its window once reads every row
// once, so it fills no table: each row is computed from `cat` when it is
// asked for, with the same operations as the tables (t(j) - t(i), and the
// square of dist_pre of the same two points), so the same floats, and the
// 288 MB of each table are never touched.  The programs that read the rows
// again and again (the annealing search, the scans of fitscore_scan) fill
// the tables once in step T and the rows are read from there.
#pragma once

enum class pair_source {
  tables,    // tpair and r2pair as filled (the default)
  computed,  // from cat: times, and the points of prepare_pair_points
};
// Where the rows come from from now on.
void use_pair_source(pair_source s);
pair_source current_pair_source();

// The per-event part of the distances of rows first..last of `cat`, for
// the computed rows of r2pair; called again for rows whose position changes.
// Shared records: reads `cat`.
void prepare_pair_points(int first, int last);

// Row j (2 <= j <= nevmax) of tpair (t(j) - t(j-m) at [m]) and of r2pair
// (squared distance, km^2).  A computed row lives in a buffer of its own
// function, rewritten by the next call of that function.  Shared records:
// reads tpair and r2pair (tables) or cat (computed); writes none.
const float* tpair_row(long j);
const float* r2pair_row(long j);

// One pair of tpair: t(i) - t(i - m), 1 <= m < i.  Shared records: reads
// tpair (tables) or cat (computed), as tpair_lanes below.
float tpair_at(long i, long m);

// The pairs of the rows j + r, r = 0 .. pair_lanes - 1, interleaved:
// out[pair_lanes * (m - m0) + r] = tpair(j + r, j + r - m) for m = m0 ..
// m0 + count - 1 (at most j - 1, where the shortest of the rows ends), for
// sums that take the rows in vector lanes.
constexpr int pair_lanes = 8;
void tpair_lanes(long j, int m0, int count, float* out);
