// Sorting, special functions and statistical tests.  Arrays are 1-based.
// Shared records: none (factln keeps its own cache of log-factorials).
#pragma once

// In-place ascending sort of arr(1..n).
void sort(int n, float* arr);
float gammln(float x);
float factln(int n);
float bico(int n, int k);
// Probability of exactly nruns runs (nruns even / odd).
float pari(int nneg, int npos, int nruns);
float dispari(int nneg, int npos, int nruns);
float erfcc(float x);
float gaussp(float x);
float probks(float alam);
float cdfexp(float x);
// One-sample Kolmogorov-Smirnov test of x(1..n) (sorted on return).
void ksone(float* x, int n, float (*cdf)(float), float& dks, float& prob);
// Runs test of the signs of x(1..n) about its mean.
void runs(const float* x, int n, float& prob, float& dummy);
