// The unit tests write the pair tables, the cell-event distances and the
// sub-cells directly, as the routines that fill them in the programs
// would: every test executable reserves them before its first test.
#include "shared.h"

namespace {
const bool reserved = [] {
  reserve_pair_tables();
  reserve_cell_distances();
  reserve_subcells();
  return true;
}();
}  // namespace
