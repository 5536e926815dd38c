// Walker's alias table, for drawing from a discrete distribution in constant
// time.  Arrays are 1-based.  Shared records: none.
#pragma once

// Alias table of the probabilities pr(1..n): entry i keeps itself with
// probability ralias(i) and yields a(i) otherwise.
void alias(const float* pr, int n, float* ralias, int* a);
