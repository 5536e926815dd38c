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
                               const float* backrate, const int* igr_rows, float* probft);
// The father probabilities and the triggering probabilities rho of the
// target rows in one pass (each pair's term serves both); rho is cleared
// first, as by prob_etas_tm/_tms.
void father_probs_etas_tm(int nlearn, int ntarget, float mu, float k, float p, float c,
                          float alpha, float mag0, float* probft, float* rho);
void father_probs_etas_tms(int nlearn, int ntarget, float mu, float k, float p, float c,
                           float alpha, float d, float q, float gamma, float mag0,
                           const float* backrate, const int* igr_rows, float* probft,
                           float* rho);
// One random draw of the fathers from probft and rho: father is cleared,
// then set for every target row whose draw picks an earlier row.
void draw_parents(int nlearn, int ntarget, const float* probft, const float* rho, int* father);
void parentdraw_tm(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                   float mag0, const float* probft, int* father, float* rho);
void parentdraw_tms(int nlearn, int ntarget, float mu, float k, float p, float c, float alpha,
                    float d, float q, float gamma, float mag0, const float* probft, int* father,
                    float* rho);
