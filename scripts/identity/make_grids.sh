#!/usr/bin/env bash
# Writes the stored grids of the identity corpus, scripts/identity/grids/,
# with the suite's own latlonmesh (and quakefit, for the estimated
# background of Miyagi), once; the jobs then copy them in.  They are stored
# so that every comparison reads the same grids whatever the builds it
# compares; rerun this only to change them, and then rerun the corpus of
# both builds.
#
#   scripts/identity/make_grids.sh BIN SHIM
#
# BIN: a folder of the suite's programs; SHIM: the frozen clock
# (libetas_clock_shim.so), for quakefit's search.
#
# For each region: <region>_back.txt, the cell centres of latlonmesh;
# <region>_flat.txt, every cell of value 1; <region>_count.txt, 1 plus the
# number of catalogue events in the cell (a background weight that follows
# the seismicity without depending on any fit).  Miyagi also has
# miyagi_002_uxy.txt, the estimated background of quakefit's example (one
# run), as the forecasts read it.
set -euo pipefail
bin="$(cd "$1" && pwd)"
shim="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
out="$here/grids"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# region NAME STEP LATMIN LATMAX LONMIN LONMAX CATALOGUE AWK-SELECTION
region() {
  local name=$1 step=$2 latmin=$3 latmax=$4 lonmin=$5 lonmax=$6 cat=$7 sel=$8
  mkdir "$tmp/$name"
  printf '%s\n%s %s %s %s\n' "$step" "$latmin" "$latmax" "$lonmin" "$lonmax" > "$tmp/$name/input_GRID.txt"
  (cd "$tmp/$name" && "$bin/latlonmesh" > /dev/null)
  cp "$tmp/$name/GRID_BACK.txt" "$out/${name}_back.txt"
  awk '{ print $1, $2, "1.0" }' "$out/${name}_back.txt" > "$out/${name}_flat.txt"
  # Events per cell: the cell of centre (lat, lon) holds the events within
  # half a step of it.
  awk -v step="$step" -v la0="$latmin" -v lo0="$lonmin" '
    FNR == NR { if ('"$sel"') n[int(($7 - la0) / step) " " int(($8 - lo0) / step)]++; next }
    { key = int(($1 - la0) / step) " " int(($2 - lo0) / step); printf "%s %s %d.0\n", $1, $2, 1 + n[key] }
  ' "$top/data/$cat" "$out/${name}_back.txt" > "$out/${name}_count.txt"
}

region miyagi_002 0.02 38.30 38.56 141.04 141.30 miyagi2003_aftershocks.txt '$10 >= 2.0'
region japan_050 0.5 27.0 45.0 128.0 145.0 jma_japan_m45.txt '$1 < 1985 && $10 >= 5.0'
region horus_005 0.05 41.5 44.0 12.0 14.5 horus_central_italy_2015_m20.txt '$1 >= 2018'

# The estimated background of the Miyagi example (one annealing run).
mkdir "$tmp/uxy"
sed '1s/^[0-9]*/1/' "$top/examples/quakefit/input_QF.txt" > "$tmp/uxy/input_QF.txt"
cp "$top/data/miyagi2003_aftershocks.txt" "$tmp/uxy/"
cp "$out/miyagi_002_back.txt" "$tmp/uxy/GRID_BACK.txt"
(cd "$tmp/uxy" && TZ=UTC LD_PRELOAD="$shim" "$bin/quakefit" > /dev/null)
cp "$tmp/uxy/u_xy.txt" "$out/miyagi_002_uxy.txt"
cp "$tmp/uxy/PAR_ETAS.txt" "$out/miyagi_002_uxy_par.txt"
wc -l "$out"/*.txt
