// Random draw of the father of every target event from the father
// probabilities: the unit interval is laid out as the background share
// 1 - rho followed by the father probabilities of the earlier rows, the
// nearest row first, and one uniform draw per target row picks a piece.
#include "prob.h"
#include "rnd.h"
#include "shared.h"

namespace {
void draw_fathers(int nlearn, int ntarget, const float* probft, const float* trig_prob,
                  int* father) {
  const int ntot = nlearn + ntarget;
  for (int i = nlearn + 1; i <= ntot; ++i) {
    int j = i;
    float s = 1.0f - trig_prob[i];
    const float u = ranf();
    // A draw equal to a running sum stops there.  With rho not a number
    // every comparison fails and the row stays background.
    const long base = static_cast<long>(i) * (i - 1) / 2;
    while (u > s && j > 1) {
      --j;
      s += probft[base + (i - j)];
    }
    if (j < i) father[i] = j;
  }
}

void clear_fathers(int* father) {
  for (int i = 1; i <= nevmax; ++i) father[i] = 0;
}
}  // namespace

void draw_parents(int nlearn, int ntarget, const float* probft, const float* trig_prob,
                  int* father) {
  clear_fathers(father);
  draw_fathers(nlearn, ntarget, probft, trig_prob, father);
}

void parentdraw_tm(int nlearn, int ntarget, const etas_params& e, float mag0, const float* probft,
                   int* father, float* trig_prob) {
  clear_fathers(father);
  prob_etas_tm(nlearn, ntarget, e, mag0, trig_prob);
  draw_fathers(nlearn, ntarget, probft, trig_prob, father);
}

void parentdraw_tms(int nlearn, int ntarget, const etas_params& e, float mag0, const float* probft,
                    int* father, float* trig_prob) {
  clear_fathers(father);
  prob_etas_tms(nlearn, ntarget, e, mag0, trig_prob);
  draw_fathers(nlearn, ntarget, probft, trig_prob, father);
}
