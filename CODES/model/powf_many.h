// Single-precision power of many bases to one exponent, bit for bit the
// value of the C library's powf on the running machine.
//
// On x86-64 the C library picks, when the program starts, one of two builds
// of the same algorithm (a table-driven log2 and exp2 in double precision):
// with fused multiply-adds where the processor has AVX2 and FMA, without
// them otherwise.  powf_many follows the same choice: on a processor with
// AVX2 and FMA it evaluates eight bases at a time (sixteen where AVX-512 is
// there too) with the fused build's operations in the fused build's order,
// and elsewhere, and for every base or
// exponent outside the algorithm's main path (zero, negative, subnormal,
// infinite or not-a-number bases; zero, infinite or not-a-number exponents;
// results that overflow or underflow), it calls powf itself.
//
// Arrays are 0-based here: out[m] for m = 0 .. n-1.  out may not overlap x.
// None of these routines reads or writes a shared record.
#pragma once

// out[m] = powf(x[m], y).
void powf_many(const float* x, float y, float* out, int n);
// out[m] = powf(x[m] + a, y), the sum rounded to single precision first.
void powf_shifted(const float* x, float a, float y, float* out, int n);

// Which evaluation powf_many uses.  automatic: the C library's own choice
// for this processor, sixteen bases at a time where AVX-512 is there too;
// sixteen: sixteen at a time (AVX-512); eight: eight at a time even so;
// plain: powf for every element (the path of a processor without the
// vector unit).  For tests and benchmarks; a program started with
// ETAS_POWF_PATH=plain, =eight or =sixteen in its environment takes that
// path from the start, and stops with status 2 where the processor does
// not have it.
enum class powf_path { automatic, sixteen, eight, plain };
// Takes the path and returns true where the processor has it; returns
// false and keeps the path in use otherwise.
bool powf_many_use(powf_path path);
// True where the processor can take the path.
bool powf_path_available(powf_path path);
// True when powf_many evaluates with the vector unit.
bool powf_many_vector();
// Every vector routine here returns with the upper halves of the vector
// registers cleared (vzeroupper), so that the scalar code after it runs
// at its own speed.

// Single-precision quotients, eight at a time where the processor has AVX2
// (each the same correctly rounded quotient): out[m] = a / x[m] and
// out[m] = x[m] / a.  out may be x itself.
void quotients(float a, const float* x, float* out, int n);
void divided(const float* x, float a, float* out, int n);
