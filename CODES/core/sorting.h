// Sorting.  Arrays are 1-based.  Shared records: none.
#pragma once

// In-place ascending sort of arr(1..n).
void sort(int n, float* arr);
