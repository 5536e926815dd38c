// Triggering probabilities, father probabilities and random parent draws
// of the target events.  Arrays are 1-based; probft is a packed pair table
// of the pair capacity.
#pragma once

void prob_etas_tms(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                   float d, float q, float gamma, float mag0, float* rho);
void prob_etas_tm(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                  float mag0, float* rho);
void comp_prob_father_etas_tm(int nlearn, int ntarget, float mu, float k, float p, float c,
                              float alpha, float mag0, float* probft);
void comp_prob_father_etas_tms(int nlearn, int ntarget, float mu, float k, float p, float c,
                               float alpha, float d, float q, float gamma, float mag0,
                               const float* backrate, const int* igr, float* probft);
void parentdraw_tm(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                   float mag0, const float* probft, int* father, float* rho);
void parentdraw_tms(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                    float d, float q, float gamma, float mag0, const float* probft, int* father,
                    float* rho);
