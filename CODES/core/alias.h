// Walker's alias table, for drawing from a discrete distribution in constant
// time, and the table of the cells of the background.  Arrays are 1-based.
#pragma once

// Alias table of the probabilities pr(1..n): entry i keeps itself with
// probability ralias(i) and yields a(i) otherwise.  Shared records: none.
void alias(const float* pr, int n, float* ralias, int* a);

// The share of every cell in the background, pr(j) = valcell(j) / (the
// running single-precision sum of valcell over cells 1..ncells, in cell
// order), and their alias table, from which the simulation draws the cell
// of a background event.  Reads `grid`.  Returns the sum.
float cell_shares(int ncells, float* pr, float* ralias, int* a);
