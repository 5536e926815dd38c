// Walker's alias table.
//
// Pairing rule: the lowest-numbered large entry l (ralias > 1) gives mass to
// the lowest-numbered small entry s (ralias < 1) still unpaired, until l drops
// to 1 or below; a large entry that drops below 1 becomes small in its turn.
//
// Rescanning from entry 1 at every step would cost O(n^2) for big grids;
// two forward pointers give exactly the same pairs:
//  - Large entries are never created, only removed, and l stays the lowest
//    until it is removed, so the lowest large entry only moves forward.
//  - An unpaired small entry leaves the set only as the lowest one.  The only
//    entry that joins the small set is l itself when it drops below 1.  If l
//    lies beyond the small pointer, the forward scan meets it in its turn.
//    If it lies before the pointer, it is now the lowest small entry and is
//    taken at the very next step (the next large entry pairs with it at
//    once), so a single pending slot holds it; two such entries never wait
//    together, because each step consumes the pending one before another l
//    can drop.
//
// Single-precision rounding can leave an entry above 1 after every small
// entry has been used.  There is then no partner for it: pairing stops, the
// entry keeps its level above 1 and the drawing always keeps it.
#include <vector>

#include "alias.h"
#include "shared.h"

void alias(const float* pr, int n, float* ralias, int* a) {
  const float fn = static_cast<float>(n);
  for (int i = 1; i <= n; ++i) ralias[i] = pr[i] * fn;
  std::vector<char> paired(static_cast<std::size_t>(n) + 2, 0);
  for (int i = 1; i <= n; ++i) a[i] = i;

  int pl = 1;       // lowest candidate for a large entry
  int ps = 1;       // lowest candidate for an unpaired small entry
  int pending = 0;  // small entry below ps, taken first (0: none)
  for (;;) {
    while (pl <= n && !(ralias[pl] > 1.0f)) ++pl;
    if (pl > n) break;  // no large entry left: the table is complete
    const int l = pl;
    int s;
    if (pending != 0) {
      s = pending;
      pending = 0;
    } else {
      while (ps <= n && (paired[ps] || !(ralias[ps] < 1.0f))) ++ps;
      if (ps > n) break;  // no partner left for an entry above 1
      s = ps;
    }
    a[s] = l;
    const float sum = ralias[s] + ralias[l];
    ralias[l] = sum - 1.0f;
    paired[s] = 1;
    if (ralias[l] < 1.0f && l < ps) pending = l;
  }
}

float cell_shares(int ncells, float* pr, float* ralias, int* a) {
  float sum_mu = 0.0f;
  for (int j = 1; j <= ncells; ++j) sum_mu += grid.valcell[j];
  for (int j = 1; j <= ncells; ++j) pr[j] = grid.valcell[j] / sum_mu;
  alias(pr, ncells, ralias, a);
  return sum_mu;
}
