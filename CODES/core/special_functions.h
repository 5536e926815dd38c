// Special functions and the distributions of the statistical tests.
// Shared records: none (factln keeps its own cache of log-factorials).
#pragma once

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
