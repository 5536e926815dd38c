// The unit tests write the pair tables and the cell-event distances
// directly, as the routines that fill them in the programs would: every
// test executable reserves them before its first test.
#include "shared.h"

namespace {
const bool reserved = [] {
  reserve_pair_tables();
  reserve_cell_distances();
  return true;
}();
}  // namespace
