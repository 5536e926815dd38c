#!/usr/bin/env bash
# compare_builds.sh (bash): proves that two builds of the suite do the same
# work, byte for byte, on a corpus of real jobs.
#
#   scripts/identity/compare_builds.sh [options] BIN_A BIN_B [JOB-FILTER]
#
# BIN_A, BIN_B: two folders of the suite's programs (build/bin of two
# builds, or the same folder twice to check that the corpus is repeatable).
# JOB-FILTER: an extended regular expression; only the jobs whose name it
# matches are run.
#
# For every job of the corpus (scripts/identity/jobs/<name>/, see README.md
# there) the script makes two fresh temporary folders, copies the job's
# files into each, runs the job's programs once with BIN_A and once with
# BIN_B under the frozen clock of tests/clock_shim (LD_PRELOAD, one instant
# for every process, TZ=UTC), the multi-process ones under mpiexec, and
# compares every file left in the two folders, the screen output and the
# standard error of every program (per process under mpiexec) and the exit
# statuses, byte for byte.  One line per job: "same" or "DIFFERENT" with the
# names of what differs, then a summary.  Exit status 0 when every job is
# the same and ended with its expected status, 1 otherwise, 2 for a wrong
# call.
#
# Options (anywhere on the line):
#   -j N           jobs run at once (default 4); the two runs of a job
#                  follow each other
#   --quick        skip the jobs marked heavy
#   --new-programs skip the jobs of a program that BIN_A does not hold (a change
#                  that adds a program: its jobs cannot run on the build before)
#   --shim FILE    the frozen clock (default: lib/libetas_clock_shim.so
#                  beside BIN_B, then beside BIN_A)
#   --clock MS     the instant, milliseconds since 1970-01-01 00:00 UTC
#                  (default 1767225600123, 2026-01-01 00:00:00.123)
#   --timeout S    longest run of one program, seconds (default 900)
#   --keep DIR     keep the working folders in DIR (new or empty), to read
#                  the logs: DIR/<job>/{A,B}/work, and the screens, standard
#                  errors and statuses beside work/
#   --list         list the jobs (name, heavy, programs) and exit
#   -h, --help     this text
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
corpus="$here/jobs"

usage() { sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
fail_call() {
  echo "compare_builds.sh: $*" >&2
  echo "usage: compare_builds.sh [-j N] [--quick] [--new-programs] [--shim FILE] [--clock MS] [--timeout S] [--keep DIR] [--list] BIN_A BIN_B [JOB-FILTER]" >&2
  exit 2
}

parallel=4
quick=0
new_programs=0
shim=""
clock_ms=1767225600123
timeout_s=900
keep=""
list=0
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) [ $# -ge 2 ] || fail_call "-j needs a number"; parallel=$2; shift 2 ;;
    -j*) parallel=${1#-j}; shift ;;
    --quick) quick=1; shift ;;
    --new-programs) new_programs=1; shift ;;
    --shim) [ $# -ge 2 ] || fail_call "--shim needs a file"; shim=$2; shift 2 ;;
    --clock) [ $# -ge 2 ] || fail_call "--clock needs milliseconds"; clock_ms=$2; shift 2 ;;
    --timeout) [ $# -ge 2 ] || fail_call "--timeout needs seconds"; timeout_s=$2; shift 2 ;;
    --keep) [ $# -ge 2 ] || fail_call "--keep needs a folder"; keep=$2; shift 2 ;;
    --list) list=1; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) fail_call "unknown option $1" ;;
    *) positional+=("$1"); shift ;;
  esac
done
[[ "$parallel" =~ ^[1-9][0-9]*$ ]] || fail_call "-j wants a whole number above 0, not '$parallel'"
[[ "$clock_ms" =~ ^-?[0-9]+$ ]] || fail_call "--clock wants whole milliseconds, not '$clock_ms'"
[[ "$timeout_s" =~ ^[1-9][0-9]*$ ]] || fail_call "--timeout wants whole seconds, not '$timeout_s'"

# ---------------------------------------------------------------- the corpus

# parse_job NAME: the job's steps into the arrays step_prog, step_np (0 for
# a single process), its inputs into in_from, in_as, and heavy, want_status.
# A line it cannot read stops the script with the file and the line.
parse_job() {
  local name=$1 file="$corpus/$1/job.txt" n=0 line key rest
  step_prog=() step_np=() in_from=() in_as=() heavy=0 want_status=0
  [ -f "$file" ] || { echo "compare_builds.sh: $file: no such file" >&2; exit 2; }
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    line=${line%%#*}
    read -r key rest <<< "$line"
    [ -z "$key" ] && continue
    local -a w
    read -r -a w <<< "$rest"
    case "$key" in
      run)
        if [ ${#w[@]} -eq 1 ]; then
          step_prog+=("${w[0]}") step_np+=(0)
        elif [ ${#w[@]} -eq 3 ] && [ "${w[1]}" = "-n" ] && [[ "${w[2]}" =~ ^[1-9][0-9]*$ ]]; then
          step_prog+=("${w[0]}") step_np+=("${w[2]}")
        else
          echo "compare_builds.sh: $file, line $n: expected 'run PROGRAM' or 'run PROGRAM -n PROCESSES'" >&2
          exit 2
        fi ;;
      input)
        if [ ${#w[@]} -lt 1 ] || [ ${#w[@]} -gt 2 ]; then
          echo "compare_builds.sh: $file, line $n: expected 'input PATH [AS]' (PATH from the repository's top)" >&2
          exit 2
        fi
        [ -f "$top/${w[0]}" ] || { echo "compare_builds.sh: $file, line $n: no file $top/${w[0]}" >&2; exit 2; }
        in_from+=("${w[0]}") in_as+=("${w[1]:-$(basename "${w[0]}")}") ;;
      heavy) heavy=1 ;;
      status)
        [[ "${w[0]:-}" =~ ^[0-9]+$ ]] || { echo "compare_builds.sh: $file, line $n: expected 'status N'" >&2; exit 2; }
        want_status=${w[0]} ;;
      *)
        echo "compare_builds.sh: $file, line $n: unknown key '$key' (run, input, heavy, status)" >&2
        exit 2 ;;
    esac
  done < "$file"
  [ ${#step_prog[@]} -gt 0 ] || { echo "compare_builds.sh: $file: no 'run' line" >&2; exit 2; }
}

filter="${positional[2]:-}"
[ ${#positional[@]} -le 3 ] || fail_call "too many arguments: ${positional[*]}"
all_jobs=()
for d in "$corpus"/*/; do
  name=$(basename "$d")
  if [ -n "$filter" ] && ! [[ "$name" =~ $filter ]]; then continue; fi
  all_jobs+=("$name")
done

if [ "$list" = 1 ]; then
  for name in "${all_jobs[@]}"; do
    parse_job "$name"
    steps=""
    for i in "${!step_prog[@]}"; do
      steps+="${step_prog[i]}"
      [ "${step_np[i]}" != 0 ] && steps+=" -n ${step_np[i]}"
      steps+="; "
    done
    printf '%-44s %-6s %s\n' "$name" "$([ $heavy = 1 ] && echo heavy)" "${steps%; }"
  done
  exit 0
fi

[ ${#positional[@]} -ge 2 ] || fail_call "two folders of programs are needed"
bin_a="$(cd "${positional[0]}" 2> /dev/null && pwd)" || fail_call "no folder ${positional[0]}"
bin_b="$(cd "${positional[1]}" 2> /dev/null && pwd)" || fail_call "no folder ${positional[1]}"
if [ -z "$shim" ]; then
  for b in "$bin_b" "$bin_a"; do
    if [ -f "$b/../lib/libetas_clock_shim.so" ]; then
      shim="$b/../lib/libetas_clock_shim.so"
      break
    fi
  done
  [ -n "$shim" ] || fail_call "no lib/libetas_clock_shim.so beside $bin_b or $bin_a: build the target etas_clock_shim, or name it with --shim"
fi
[ -f "$shim" ] || fail_call "no file $shim"
shim="$(cd "$(dirname "$shim")" && pwd)/$(basename "$shim")"
mpiexec_cmd=${MPIEXEC:-mpiexec}

# Jobs to run: the heavy ones first, so that they do not finish last alone.
jobs_heavy=() jobs_light=() skipped=0 skipped_new=0
for name in "${all_jobs[@]}"; do
  parse_job "$name"
  missing_a=0
  for p in "${step_prog[@]}"; do
    [ -x "$bin_b/$p" ] || fail_call "job $name runs $p, which $bin_b does not hold"
    [ -x "$bin_a/$p" ] || missing_a=1
  done
  if [ "$missing_a" = 1 ]; then
    [ "$new_programs" = 1 ] ||
      fail_call "job $name runs a program that $bin_a does not hold (--new-programs skips such jobs)"
    skipped_new=$((skipped_new + 1))
    continue
  fi
  if [ "$heavy" = 1 ]; then
    if [ "$quick" = 1 ]; then skipped=$((skipped + 1)); else jobs_heavy+=("$name"); fi
  else
    jobs_light+=("$name")
  fi
done
jobs=("${jobs_heavy[@]}" "${jobs_light[@]}")
[ ${#jobs[@]} -gt 0 ] || fail_call "no job to run${filter:+ (filter '$filter')}"

if [ -n "$keep" ]; then
  mkdir -p "$keep" || fail_call "cannot make $keep"
  [ -z "$(ls -A "$keep")" ] || fail_call "$keep is not empty"
  scratch="$(cd "$keep" && pwd)"
else
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/compare_builds.XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/.results"

# ------------------------------------------------------------------ one job

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# run_side NAME SIDE BIN: the job in SIDE's fresh folder, with BIN; leaves
# work/ and, per step i, stdout.i, stderr.i (and stdout.i.r, stderr.i.r per
# process r under mpiexec), status.i; and seconds, the wall time.
run_side() {
  local name=$1 side=$2 bin=$3
  local dir="$scratch/$name/$side" f i r t0
  mkdir -p "$dir/work"
  for f in "$corpus/$name"/*; do
    [ "$(basename "$f")" = job.txt ] || cp -r "$f" "$dir/work/"
  done
  for i in "${!in_from[@]}"; do cp "$top/${in_from[i]}" "$dir/work/${in_as[i]}"; done
  t0=$(now)
  for i in "${!step_prog[@]}"; do
    (
      cd "$dir/work" || exit 125
      export TZ=UTC LC_ALL=C ETAS_FAKE_CLOCK_MS="$clock_ms"
      if [ "${step_np[i]}" = 0 ]; then
        exec env LD_PRELOAD="$shim" timeout "$timeout_s" "$bin/${step_prog[i]}"
      else
        exec timeout "$timeout_s" "$mpiexec_cmd" -n "${step_np[i]}" -genv LD_PRELOAD "$shim" \
          -outfile-pattern "$dir/stdout.$i.%r" -errfile-pattern "$dir/stderr.$i.%r" \
          "$bin/${step_prog[i]}"
      fi
    ) < /dev/null > "$dir/stdout.$i" 2> "$dir/stderr.$i"
    echo $? > "$dir/status.$i"
    # A process that wrote nothing leaves no file: an empty one stands for it.
    for ((r = 0; r < step_np[i]; r++)); do
      touch "$dir/stdout.$i.$r" "$dir/stderr.$i.$r"
    done
  done
  seconds "$t0" "$(now)" > "$dir/seconds"
}

# describe FILE: how the report names a captured stream.
describe() {
  local f=$1 kind step rank
  kind=${f%%.*}
  step=$(cut -d. -f2 <<< "$f")
  rank=$(cut -s -d. -f3 <<< "$f")
  local what
  case "$kind" in
    stdout) what=screen ;;
    stderr) what=stderr ;;
    status) what=status ;;
  esac
  [ ${#step_prog[@]} -gt 1 ] && what+="(${step_prog[step]})"
  [ -n "$rank" ] && what+="[rank $rank]"
  printf '%s' "$what"
}

run_job() {
  local name=$1 a b diffs=() f status_a status_b note=""
  parse_job "$name"
  run_side "$name" A "$bin_a"
  run_side "$name" B "$bin_b"
  a="$scratch/$name/A" b="$scratch/$name/B"
  # Every name in the two folders, then the content of those in both; the
  # folder's lock file (.etas.lock, empty, not a result) is left out.
  while IFS= read -r f; do
    diffs+=("$f")
  done < <(comm -3 <(cd "$a/work" && find . -mindepth 1 ! -path ./.etas.lock -printf '%y %P\n' | sort) \
                   <(cd "$b/work" && find . -mindepth 1 ! -path ./.etas.lock -printf '%y %P\n' | sort) |
           sed 's/^\t/only B: /; t; s/^/only A: /' | sed 's/: [a-z] /: /')
  while IFS= read -r f; do
    [ -f "$b/work/$f" ] || continue
    cmp -s "$a/work/$f" "$b/work/$f" || diffs+=("$f")
  done < <(cd "$a/work" && find . -type f ! -path ./.etas.lock -printf '%P\n' | sort)
  while IFS= read -r f; do
    if [ -f "$b/$f" ]; then
      cmp -s "$a/$f" "$b/$f" || diffs+=("$(describe "$f")")
    else
      diffs+=("$(describe "$f") (only A)")
    fi
  done < <(cd "$a" && ls stdout.* stderr.* status.* | sort)
  status_a=$(cat "$a"/status.* | tr '\n' ' ')
  status_b=$(cat "$b"/status.* | tr '\n' ' ')
  status_a=${status_a% } status_b=${status_b% }
  local verdict times="A $(cat "$a/seconds") s, B $(cat "$b/seconds") s"
  if [ ${#diffs[@]} -eq 0 ]; then
    verdict=same
    local s
    for s in $status_a; do
      if [ "$s" != "$want_status" ]; then
        verdict=UNEXPECTED
        note="  (status $status_a, expected $want_status: see stderr in $([ -n "$keep" ] && echo "$a" || echo "a --keep folder"))"
      fi
    done
  else
    verdict=DIFFERENT
    local IFS=,
    note="  ${diffs[*]}"
    note=${note//,/, }
    [ "$status_a" != "$status_b" ] && note+="  (status A $status_a, B $status_b)"
  fi
  local line
  line=$(printf '%-10s %-44s %s%s' "$verdict" "$name" "$times" "$note")
  echo "$line" > "$scratch/.results/$name"
  echo "$line"
  [ -n "$keep" ] || rm -rf "$scratch/$name"
}

# ------------------------------------------------------------------ the run

echo "A: $bin_a"
echo "B: $bin_b"
echo "clock: $shim at $clock_ms ms, TZ=UTC; ${#jobs[@]} jobs, $parallel at a time$([ $skipped -gt 0 ] && echo ", $skipped heavy skipped")"
start=$(now)
# An interrupt ends the jobs under way, with every program they started,
# before the folders go.
kill_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do kill_tree "$child"; done
  kill -TERM "$1" 2> /dev/null
}
stop_all() {
  local pid
  for pid in $(jobs -p); do kill_tree "$pid"; done
  wait
  exit 130
}
trap stop_all INT TERM
running=0
for name in "${jobs[@]}"; do
  run_job "$name" &
  running=$((running + 1))
  if [ $running -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

same=0 different=() unexpected=()
for name in "${jobs[@]}"; do
  r="$scratch/.results/$name"
  if [ ! -f "$r" ]; then
    different+=("$name (no result)")
    continue
  fi
  case "$(cut -d' ' -f1 "$r")" in
    same) same=$((same + 1)) ;;
    UNEXPECTED) unexpected+=("$name") ;;
    *) different+=("$name") ;;
  esac
done
echo "summary: ${#jobs[@]} jobs in $(seconds "$start" "$(now)") s: $same same, ${#different[@]} different, ${#unexpected[@]} with an unexpected status$([ $skipped -gt 0 ] && echo "; $skipped heavy skipped (--quick)")$([ $skipped_new -gt 0 ] && echo "; $skipped_new of new programs skipped (--new-programs)")"
[ ${#different[@]} -gt 0 ] && echo "different: ${different[*]}"
[ ${#unexpected[@]} -gt 0 ] && echo "unexpected status: ${unexpected[*]}"
[ -n "$keep" ] && echo "working folders kept in $scratch"
[ ${#different[@]} -eq 0 ] && [ ${#unexpected[@]} -eq 0 ]
