#!/usr/bin/env bash
# Demonstration: the eighteen programs as one workflow on the aftershocks of
# the 2003-07-26 northern Miyagi earthquake (data/miyagi2003_aftershocks.txt).
# Each step runs in its own working folder under build/demo/ on the example
# answers of examples/<program>/, with the values carried over from the
# result files of the earlier steps written into those answers here:
#
#   floorscan      completeness magnitude and b-value -> mag0 and bvalue below
#   latlonmesh     cell centres GRID_BACK.txt -> quakefit
#   quakefit       PAR_ETAS.txt (best record: parameters below), u_xy.txt
#   quakefit_multi the same search, one per process (mpiexec -n 2)
#   fitscore, fitscore_scan, warptest, fitcheck, fitcheck_multi
#                  the best parameters on GRID_FIT.txt = GRID_BACK.txt with
#                  the best run's background shares from u_xy.txt added
#   bgsplit, bgodds, parentdraw, parentdraw_multi   the same
#   kintree        INDEX_ID_FATHER.txt of parentdraw (and of parentdraw_multi,
#                  renamed INDEX_ID_FATHER.txt)
#   synthcat       synthetic continuations of the sequence
#   outlookmap, outlookmap_multi, mapmedian
#                  forecasts on u_xy.txt as the grid file (best run first)
#
# One line per step with its headline result; the whole run takes a minute
# or less.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bin="$top/build/bin"
ex="$top/examples"
demo="$top/build/demo"
catalogue="$top/data/miyagi2003_aftershocks.txt"
mpi=(mpiexec -n 2)
rm -rf "$demo"
mkdir -p "$demo"

# prepare STEP EXAMPLE: a working folder with the example's answers and the
# catalogue.
prepare() {
  mkdir -p "$demo/$1"
  cp "$ex/$2"/input*.txt "$demo/$1/"
  ln -s "$catalogue" "$demo/$1/"
}

# run STEP PROGRAM [LAUNCHER...]: the program in the step's folder, its
# screen in screen.txt; a failing step stops the demonstration.
run() {
  local step=$1 program=$2
  shift 2
  if ! (cd "$demo/$step" && "$@" "$bin/$program" > screen.txt 2> stderr.txt); then
    echo "$program failed (working folder $demo/$step):" >&2
    cat "$demo/$step/stderr.txt" >&2
    exit 1
  fi
}

# setval FILE LINE VALUE...: the leading values of answers line LINE become
# VALUE...; the words after them on the line stay.
setval() {
  local file=$1 line=$2
  shift 2
  awk -v n="$line" -v v="$*" 'NR == n {
      k = split(v, w, " "); rest = $0
      for (i = 1; i <= k; i++) sub(/^[ \t]*[^ \t]+/, "", rest)
      $0 = v rest
    } { print }' "$file" > "$file.new"
  mv "$file.new" "$file"
}

# setpar FILE LINE: the eight best parameters on lines LINE .. LINE+7.
setpar() {
  local i
  for i in 0 1 2 3 4 5 6 7; do setval "$1" $(($2 + i)) "${par[i]}"; done
}

# grid STEP FILE: a grid file of the fit into the step's folder.
grid() { cp "$demo/quakefit/$2" "$demo/$1/"; }

# 1. Completeness magnitude and b-value (maximum-curvature-based scan).
prepare floorscan floorscan
run floorscan floorscan
mc=$(awk '/^MBS completeness magnitude:/ { printf "%.1f", $4 }' "$demo/floorscan/report.txt")
bvalue=$(awk '/^MBS/ { getline; print $3; exit }' "$demo/floorscan/report.txt")
echo "floorscan:        completeness magnitude $mc, b-value $bvalue ($demo/floorscan/report.txt)"

# 2. Cell centres over the aftershock zone.
prepare latlonmesh latlonmesh
run latlonmesh latlonmesh
echo "latlonmesh:       $(wc -l < "$demo/latlonmesh/GRID_BACK.txt") cell centres in GRID_BACK.txt"

# 3. Estimation, space-time model with background estimation, mag0 = Mc.
prepare quakefit quakefit
setval "$demo/quakefit/input_QF.txt" 5 "$mc"
cp "$demo/latlonmesh/GRID_BACK.txt" "$demo/quakefit/"
run quakefit quakefit
best=$(awk 'NR == 1 || $9 > m { m = $9; r = NR } END { print r }' "$demo/quakefit/PAR_ETAS.txt")
read -r -a par < <(sed -n "${best}p" "$demo/quakefit/PAR_ETAS.txt")
echo "quakefit:         best log-likelihood ${par[8]} (run $best of $(wc -l < "$demo/quakefit/PAR_ETAS.txt")):" \
     "mu ${par[0]} k ${par[1]} p ${par[2]} c ${par[3]} alpha ${par[4]} d ${par[5]} q ${par[6]}" \
     "gamma ${par[7]}; expected ${par[9]}, observed ${par[10]} target events"
# The best run's background shares as a value column of the cell centres,
# and u_xy.txt with the best run's column first (a grid reader takes the
# first value column).
awk -v r="$best" '{ print $(2 + r) }' "$demo/quakefit/u_xy.txt" |
  paste -d ' ' "$demo/quakefit/GRID_BACK.txt" - > "$demo/quakefit/GRID_FIT.txt"
awk -v r="$best" '{ print $1, $2, $(2 + r) }' "$demo/quakefit/u_xy.txt" > "$demo/quakefit/u_xy_best.txt"

prepare quakefit_multi quakefit
setval "$demo/quakefit_multi/input_QF.txt" 1 1
setval "$demo/quakefit_multi/input_QF.txt" 5 "$mc"
cp "$demo/latlonmesh/GRID_BACK.txt" "$demo/quakefit_multi/"
run quakefit_multi quakefit_multi "${mpi[@]}"
echo "quakefit_multi:   log-likelihood per process:" \
     "$(cd "$demo/quakefit_multi" && awk '{ printf "%s %s  ", FILENAME, $9 }' PAR_ETAS1.txt PAR_ETAS2.txt)"

# 4. Assessment of the best parameters.
prepare fitscore fitscore
setval "$demo/fitscore/input_LOGLIK.txt" 4 "$mc"
setpar "$demo/fitscore/input_LOGLIK.txt" 9
grid fitscore GRID_FIT.txt
run fitscore fitscore
loglik=$(awk '$1 == "LOGLIK" { print $2 }' "$demo/fitscore/LOGLIK.txt")
echo "fitscore:         log-likelihood $loglik; $(awk '/expected number/ { e = $NF } $1 == "observed" && NF == 5 { o = $NF } END { print "expected " e ", observed " o " target events" }' "$demo/fitscore/LOGLIK.txt")"

prepare fitscore_scan fitscore_scan
f="$demo/fitscore_scan/input_LOGLIK_ERR.txt"
setval "$f" 4 "$mc"
for i in 0 1 3 4 5 6 7; do setval "$f" $((9 + i)) "${par[i]}"; done
grid fitscore_scan GRID_FIT.txt
run fitscore_scan fitscore_scan
echo "fitscore_scan:    $(awk 'NR == 1 || $9 > m { m = $9; p = $3 } END { print NR " values of p: largest log-likelihood " m " at p = " p }' "$demo/fitscore_scan/LOGLIK_ERR.txt")"

prepare warptest warptest
setval "$demo/warptest/input_RES.txt" 7 "$mc"
setpar "$demo/warptest/input_RES.txt" 9
grid warptest GRID_FIT.txt
run warptest warptest
echo "warptest:         $(awk '/RUNS TEST/ { r = $NF } /KS1-TEST/ { k = $NF } END { print "transformed times: runs test probability " r ", Kolmogorov-Smirnov probability " k " (unit exponential)" }' "$demo/warptest/test_warptest.txt")"

for program in fitcheck fitcheck_multi; do
  prepare $program fitcheck
  setval "$demo/$program/input_LTEST.txt" 8 "$mc"
  setpar "$demo/$program/input_LTEST.txt" 13
  setval "$demo/$program/input_LTEST.txt" 21 "$bvalue"
  grid $program GRID_FIT.txt
done
run fitcheck fitcheck
echo "fitcheck:         $(sort -g "$demo/fitcheck/fitcheck.txt" | awk -v l="$loglik" '{ v[++n] = $1; if ($1 < l) below++ } END { printf "observed log-likelihood %s above %d of %d simulated catalogues (median %s)", l, below, n, v[int((n + 1) / 2)] }')"
run fitcheck_multi fitcheck_multi "${mpi[@]}"
echo "fitcheck_multi:   $(cd "$demo/fitcheck_multi" && cat fitcheck*.txt | awk -v l="$loglik" '{ n++; if ($1 < l) below++ } END { printf "observed log-likelihood above %d of %d simulated catalogues (2 processes)", below, n }')"

# 5. Declustering and families.
for step in bgsplit:input_DECL.txt bgodds:input_T.txt parentdraw:input_I.txt parentdraw_multi:input_I.txt; do
  program=${step%%:*} answers=${step#*:}
  prepare "$program" "${program%_multi}"
  setval "$demo/$program/$answers" 4 "$mc"
  setpar "$demo/$program/$answers" 9
  grid "$program" GRID_FIT.txt
done
run bgsplit bgsplit
echo "bgsplit:          $(cd "$demo/bgsplit" && wc -l decl[0-9]*.txt | awk '$2 != "total" { n++; s += $1 } END { printf "%d random declustered catalogues (decl<run>.txt), %.1f events each on average", n, s / n }')"
run bgodds bgodds
echo "bgodds:           $(awk '{ s += $11; b = $12; t = $13 } END { printf "expected background number %s, triggered %s; background probabilities sum to %.2f over %d target events", b, t, s, NR }' "$demo/bgodds/PROB_BACK.txt")"
run parentdraw parentdraw
nlearn=$(awk '/ntot LEARNING/ { print $NF }' "$demo/parentdraw/logI.txt")
echo "parentdraw:       $(awk -v nl="$nlearn" 'NR > nl { n++; for (r = 11; r <= NF; r++) if ($r == 0) b++ } END { printf "%.1f of %d target events drawn as background, mean of %d draws", b / (NF - 10), n, NF - 10 }' "$demo/parentdraw/INDEX_ID_FATHER.txt")"
run parentdraw_multi parentdraw_multi "${mpi[@]}"
echo "parentdraw_multi: $(ls "$demo/parentdraw_multi"/INDEX_ID_FATHER[0-9]*.txt | wc -l) father-index files, one per process"

prepare kintree kintree
cp "$demo/parentdraw/INDEX_ID_FATHER.txt" "$demo/kintree/"
run kintree kintree
echo "kintree:          run 1: $(awk '{ f[$14]++; if ($13 > g) g = $13 } END { for (k in f) { n++; if (f[k] > m) m = f[k] } print n " families, the largest of " m " events, up to generation " g }' "$demo/kintree/KT_1.txt")"
prepare kintree_multi kintree
cp "$demo/parentdraw_multi/INDEX_ID_FATHER2.txt" "$demo/kintree_multi/INDEX_ID_FATHER.txt"
run kintree_multi kintree
echo "kintree:          on INDEX_ID_FATHER2.txt of parentdraw_multi: $(ls "$demo/kintree_multi"/KT_*.txt | wc -l) family files"

# 6. Synthetic continuations and forecasts.
prepare synthcat synthcat
setval "$demo/synthcat/input_SIM.txt" 8 "$mc"
setpar "$demo/synthcat/input_SIM.txt" 13
setval "$demo/synthcat/input_SIM.txt" 21 "$bvalue"
grid synthcat GRID_FIT.txt
run synthcat synthcat
echo "synthcat:         $(cd "$demo/synthcat" && wc -l scat*.txt | awk '$2 != "total" { printf "%s %d events  ", $2, $1 }')"

for step in outlookmap:input_FORE.txt outlookmap_multi:input_FORE.txt mapmedian:input_RATIO.txt; do
  program=${step%%:*} answers=${step#*:}
  prepare "$program" "${program%_multi}"
  setval "$demo/$program/$answers" 9 "$mc"
  setval "$demo/$program/$answers" 13 "$bvalue"
  setpar "$demo/$program/$answers" 14
  cp "$demo/quakefit/u_xy_best.txt" "$demo/$program/u_xy.txt"
done
run outlookmap outlookmap
echo "outlookmap:       $(awk '{ for (i = 3; i <= NF; i++) s += $i; n = NF - 2 } END { printf "%.2f events of M >= 3.5 expected in 2003-08-01 .. 08-08 (mean of %d continuations)", s / n, n }' "$demo/outlookmap/sim_rates.txt")"
run outlookmap_multi outlookmap_multi "${mpi[@]}"
echo "outlookmap_multi: $(ls "$demo/outlookmap_multi"/sim_rates[0-9]*.txt | wc -l) rate files, one per process"
run mapmedian mapmedian
echo "mapmedian:        $(awk '{ m += $3; a += $4; b += $6 } END { printf "M >= 3.5 expected: %.2f (median-based), %.2f (mean-based), of which background %.2f", m, a, b }' "$demo/mapmedian/mapmedian.txt")"

echo "demonstration results are in $demo/<step>/"
