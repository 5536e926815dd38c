// The shared records of the model cleared between small hand-made
// catalogues: a test in the same executable may have left thousands of rows
// of a real window behind.
#pragma once

#include <cstring>

#include "shared.h"

namespace testtables {

// Clears the catalogue, the per-event helpers (backev, dmag, dtend,
// dtstart) and the pair entries 0..100 (every pair of up to 13 events).
inline void clear_tables() {
  std::memset(&cat, 0, sizeof cat);
  std::memset(backev, 0, sizeof backev);
  std::memset(dmag, 0, sizeof dmag);
  std::memset(dtend, 0, sizeof dtend);
  std::memset(dtstart, 0, sizeof dtstart);
  for (int l = 0; l <= 100; ++l) tpair[l] = r2pair[l] = rpair[l] = 0.0f;
}

}  // namespace testtables
