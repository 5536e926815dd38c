#!/usr/bin/env bash
# Demonstration job: a grid of cell centres over the 2003 northern Miyagi
# aftershock zone, log-likelihoods of given parameters (time-only on the JMA
# catalogue, space-time on the Miyagi aftershocks), and parameter estimation
# (time-only and space-time with background estimation).  Each step runs in
# its own working directory under build/demo/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bin="$top/build/bin"
data="$top/../shared/data"
demo="$top/build/demo"
rm -rf "$demo"
mkdir -p "$demo"

step() {  # step NAME EXAMPLE-DIR PROGRAM [LAUNCHER...]
  local name=$1 src=$2 prog=$3
  shift 3
  local dir="$demo/$name"
  mkdir -p "$dir"
  cp "$top/examples/$src"/input*.txt "$dir/"
  ln -sf "$data"/*.txt "$dir/"
  [ -f "$demo/grid/GRID_BACK.txt" ] && cp "$demo/grid/GRID_BACK.txt" "$dir/"
  [ -f "$demo/grid/GRID_VALUES.txt" ] && cp "$demo/grid/GRID_VALUES.txt" "$dir/"
  echo "== $name: $prog"
  (cd "$dir" && "$@" "$bin/$prog" > screen.txt)
  tail -n 3 "$dir/screen.txt" || true
}

step grid latlonmesh latlonmesh
# A uniform background value on every cell centre turns the mesh into a grid file.
awk '{ print $1, $2, 1.0 }' "$demo/grid/GRID_BACK.txt" > "$demo/grid/GRID_VALUES.txt"

step fitscore_time fitscore/time_only fitscore
cat "$demo/fitscore_time/LOGLIK.txt"
step fitscore_space fitscore/space_time fitscore
cat "$demo/fitscore_space/LOGLIK.txt"
step quakefit_time quakefit/time_only quakefit
cat "$demo/quakefit_time/PAR_ETAS.txt"
step quakefit_space quakefit/space_time quakefit
cat "$demo/quakefit_space/PAR_ETAS.txt"
if [ -x "$bin/quakefit_multi" ] && command -v mpiexec >/dev/null; then
  step quakefit_multi quakefit/time_only quakefit_multi mpiexec -n 2
  cat "$demo/quakefit_multi"/PAR_ETAS*.txt
fi
step bgodds bgodds bgodds
head -n 3 "$demo/bgodds/PROB_BACK.txt"
step synthcat synthcat synthcat
wc -l "$demo/synthcat"/scat*.txt
step floorscan floorscan floorscan
cat "$demo/floorscan/report.txt"
echo "demonstration results are in $demo"
