#!/usr/bin/env bash
# After a ctest run: list every skipped test with the reason it gave, and
# fail when a test was skipped for any reason but the processor (a vector
# path this machine does not have, whose tests say "processor: ...").  A
# test skipped because something is missing from the machine (the MPI
# launcher, python3) is a test CI could have run.
# Usage: scripts/check_skips.sh [build folder]
set -euo pipefail
log="${1:-build}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "no test log at $log: run ctest first" >&2; exit 1; }
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; reason = ""; next }
  /: Skipped$/ { getline; reason = $0; next }
  /^Skip regular expression found in output/ {
    if (reason == "") reason = "(no reason given)"
    skipped[name] = reason
  }
  END {
    bad = 0
    for (t in skipped) {
      printf "skipped: %s: %s\n", t, skipped[t]
      if (skipped[t] !~ /^processor: /) bad = 1
    }
    if (bad) {
      print "tests were skipped for a reason other than the processor (see above)" > "/dev/stderr"
      exit 1
    }
  }' "$log"
