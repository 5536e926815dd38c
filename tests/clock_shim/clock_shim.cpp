// A frozen wall clock for the developers' tools: loaded with LD_PRELOAD, it
// replaces the C++ library's std::chrono::system_clock::now(), the only way
// the programs read the clock (the seed of the suite's generator and the
// seed of the annealing search), by a fixed instant.  Every call returns the
// same instant, so two runs of a clock-seeded program draw the same numbers,
// and every process of an MPI launch reads the same millisecond.
//
// The instant is ETAS_FAKE_CLOCK_MS, milliseconds since 1970-01-01 00:00 UTC
// (a whole number, negative allowed), read at the first call; without it
// the clock stands at 2026-01-01 00:00:00.123 UTC.  The hour, minute, second
// and millisecond that the programs take from it are local time: give the
// processes the same TZ as well.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr long long default_ms = 1767225600123LL;  // 2026-01-01 00:00:00.123 UTC

long long frozen_ms() {
  const char* text = std::getenv("ETAS_FAKE_CLOCK_MS");
  if (text == nullptr || *text == '\0') return default_ms;
  char* end = nullptr;
  errno = 0;
  const long long ms = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0') {
    std::fprintf(stderr,
                 "etas_clock_shim: ETAS_FAKE_CLOCK_MS='%s' is not a whole number of milliseconds "
                 "since 1970-01-01 00:00 UTC\n",
                 text);
    std::_Exit(2);
  }
  return ms;
}

}  // namespace

namespace std::chrono {

// Defined here, this replaces the C++ library's own definition for every
// object of the process that calls it.
system_clock::time_point system_clock::now() noexcept {
  static const long long ms = frozen_ms();
  return time_point(duration_cast<duration>(milliseconds(ms)));
}

}  // namespace std::chrono
