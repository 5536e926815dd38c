// The runs and Kolmogorov-Smirnov tests.  Arrays are 1-based.  Shared
// records: none.
#pragma once

// One-sample Kolmogorov-Smirnov test of x(1..n) (sorted on return).
void ksone(float* x, int n, float (*cdf)(float), float& dks, float& prob);
// Runs test of the signs of x(1..n) about its mean.
void runs(const float* x, int n, float& prob, float& dummy);
