/*
 * Defines the storage behind the shared records and reserves the big tables on demand. Small
 * records are static arrays; the big tables start as null pointers, and a reserve call must run
 * before they are indexed. A null pointer marks a table as not yet reserved, so repeated calls
 * keep existing tables and their contents.
 */
#include "shared.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fio.h"

cat_rec cat;
date_rec date;
grid_rec grid;
grid2_rec grid2;
region_rec region;
gridsb_rec gridsb;
float* dcell = nullptr;
float backev[nevmax + 1];
float* tpair = nullptr;
float* r2pair = nullptr;
float* rpair = nullptr;
float dtend[nevmax + 1];
float dtstart[nevmax + 1];
float dmag[nevmax + 1];
int igr[nevmax + 1];
float rho[nevmax + 1];
bounds_rec bounds;
logic_rec logic;
int ilog;
int iproc;
bandwidth_rec bandwidth;
par_rec par;
globe_rec globe;
int imed;

namespace {
constexpr std::size_t table_bytes = sizeof(float) * (static_cast<std::size_t>(npairmax) + 1);

// Anonymous pages, committed only when written, like the zero pages of a
// static table; null where the address space cannot be had.
float* zero_pages(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, not null; the callers test for null.
  return p == MAP_FAILED ? nullptr : static_cast<float*>(p);
}

[[noreturn]] void no_room(const std::string& what, std::size_t bytes, int err) {
  fatal("cannot reserve the " + what + ": " + std::strerror(err) +
        "; raise the limit of virtual memory (ulimit -v, or the batch system's) by at least " +
        std::to_string(bytes >> 20) + " MB");
}

void reserve(std::initializer_list<float**> tables, const char* what) {
  int missing = 0;
  // Counted before reserving, so a stop reports the whole remaining need: with all three pair
  // tables missing, 3 * 288,024,000 bytes, printed as 824 MB.
  for (float** t : tables) missing += *t == nullptr;
  for (float** t : tables) {
    if (*t) continue;
    *t = zero_pages(table_bytes);
    if (!*t)
      no_room(std::string(what) + " (" + std::to_string(missing) + " more of " +
                  std::to_string(table_bytes >> 20) + " MB of address space each)",
              missing * table_bytes, errno);
    // Keeps the count at the tables still to come; if the second of three fails, it is 2.
    --missing;
  }
}
}  // namespace

void reserve_pair_tables() { reserve({&tpair, &r2pair, &rpair}, "event-pair tables"); }

void reserve_cell_distances() { reserve({&dcell}, "cell-event distances"); }

// Each call maps a new block, so the caller keeps the pointer. A count of 0 stops the run, since
// mmap rejects a zero length.
float* reserve_floats(std::size_t count, std::string_view what) {
  const std::size_t bytes = sizeof(float) * count;
  float* p = zero_pages(bytes);
  if (!p)
    no_room(std::string(what) + " (" + std::to_string(bytes >> 20) + " MB of address space)", bytes,
            errno);
  return p;
}

void reserve_subcells() {
  for (float** t : {&gridsb.xsub, &gridsb.ysub, &gridsb.areasub})
    if (!*t) *t = reserve_floats(static_cast<std::size_t>(nsubmax) + 1, "sub-cell tables");
}
