#!/usr/bin/env bash
# The main job: build the test bench programs, run each on its test-vector file, sum up.
#
#   run_benches.sh [--build-dir BUILD_DIR | --prebuilt BUILD_DIR]
#
# By default the programs are configured and built in build/default. --build-dir BUILD_DIR
# builds them in that configured build directory instead; --prebuilt BUILD_DIR runs the
# programs already built there and builds nothing (it needs no right to write there). The
# programs are those of the build's list, bench_programs.txt.
#
# Each program reads its file at a fixed path below /code/vlsi/riscv. When this checkout is
# there the programs run directly; otherwise each runs in the sandbox (tools/sandbox.sh), a
# private root in which this checkout's file is at that path: nothing at /code on the machine
# is made, changed or removed. When neither is possible the script says so in one line before
# it builds.
#
# Each run has one temporary folder of its own in TMPDIR (default /tmp), for the copies of the
# reports that the summary reads and for the compilers' temporary files. Outside it and the
# build directory nothing is made, changed or removed. It is removed on every way out: at the
# end, on a failure, and on SIGINT, SIGTERM or SIGHUP, after which the run ends by that signal.
#
# The long steps (the build, each program) run in sessions of their own, so that a signal to
# this script's process group (a terminal's interrupt) reaches them only through on_signal:
# it sends the step SIGTERM and waits for it, and for the copy of a program's report to drain,
# so that the output ends on a whole line; a second signal ends the step at once. A step also
# ends when this script ends, even by SIGKILL: its parent-death signal (setpriv --pdeathsig)
# ends it, and a build ends its whole session.
#
# Two copies may run at once. The build holds an exclusive lock on .run_benches.lock in the
# build directory, so a second copy waits for the first instead of compiling into the same files
# at the same time, and then finds little or nothing left to do. The runs themselves share
# nothing but the built programs, which they only read.
#
# Exit status 0 only when every program ran to its end and reported SUCCESS; 1 otherwise, also
# when the report or the summary cannot be written to standard output (then one line on
# standard error says so). A refusal is one line on standard error, with status 1 (2 for a
# wrong command line).
set -euo pipefail

repo=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$repo/tools/programs.sh"

# Every line of the report goes to standard output through these; a line that cannot be
# written ends the run at once with status 1 and one line on standard error (a write error
# returns, as SIGPIPE is ignored, instead of killing the script without its clean-up).
report_lost() {
  echo "run_benches: cannot write the report to standard output" >&2
  exit 1
}
print() { printf '%s\n' "$@" 2> /dev/null || report_lost; }
say() { print "run_benches: $*"; }
refuse() {
  echo "run_benches: $*" >&2
  exit 1
}

# --- The long steps ------------------------------------------------------------------------

# The first process of a step's session: runs the step's command; when this script goes
# (SIGUSR1, its parent-death signal), or has gone already, it removes the run's folder and ends
# the whole session.
IFS= read -r -d '' step_leader << 'LEADER' || true
parent=$1 dir=$2
shift 2
trap 'rm -rf -- "$dir"; kill -KILL 0' USR1
[ "$PPID" = "$parent" ] || { rm -rf -- "$dir"; kill -KILL 0; }
trap : TERM
"$@" &
while :; do
  status=0
  wait "$!" || status=$?
  kill -0 "$!" 2> /dev/null || exit "$status"
done
LEADER
step="" step_started="" copier="" copier_started=""

# Runs COMMAND as a step, with its standard output to the descriptor step_out when that is set.
# (Redirected here, the output is the step's alone: a redirected function call would hold it
# open in this shell, and on_signal would wait for a copy that cannot end.)
step_out=""
run_step() { # COMMAND...
  local status=0
  local -a leader=(setsid setpriv --pdeathsig USR1 -- "$BASH" -c "$step_leader" run_benches "$$"
                   "$run_dir" "$@")
  step_started=1
  if [ -n "$step_out" ]; then
    "${leader[@]}" >&"$step_out" &
  else
    "${leader[@]}" &
  fi
  step=$!
  [ -z "$step_out" ] || exec {step_out}>&-
  step_out=""
  wait "$step" || status=$?
  step="" step_started=""
  return "$status"
}

# Runs a program's COMMAND with its report on standard output and a copy in the run's folder;
# sets program_status. The copy ignores the signals, so that it passes on every line that the
# program wrote before it ended; it ends when the program's end of the pipe closes.
run_program() { # NAME COMMAND...
  local out=$run_dir/$1 copy_status=0
  shift
  copier_started=1
  exec {step_out}> >(trap '' INT TERM HUP && exec tee -- "$out" 2> /dev/null)
  copier=$!
  program_status=0
  run_step "$@" || program_status=$?
  wait "$copier" || copy_status=$?
  copier="" copier_started=""
  [ "$copy_status" -eq 0 ] || report_lost
}

run_dir=""
remove_run_dir() {
  [ -z "$run_dir" ] || rm -rf -- "$run_dir"
}
# Waits for PID to end: a second signal cuts a wait short, and the process, ending now, is
# waited for once more.
wait_for_end() { # PID
  wait "$1" 2> /dev/null || true
  ! kill -0 "$1" 2> /dev/null || wait "$1" 2> /dev/null || true
}
# Ends the running step and waits for it and the copy of its report (a second signal ends them
# at once), removes the run's folder, and ends this script by the signal.
on_signal() { # SIGNAL
  local target=""
  [ -z "$step_started" ] || target=${step:-${!:-}}
  trap 'kill -KILL -- "-$target" 2> /dev/null || kill -KILL "$target" 2> /dev/null || true
    [ -z "$copier" ] || kill -KILL "$copier" 2> /dev/null || true' INT TERM HUP
  if [ -n "$target" ]; then
    kill -TERM -- "-$target" 2> /dev/null || kill -TERM "$target" 2> /dev/null || true
    wait_for_end "$target"
  fi
  if [ -n "$copier_started" ]; then
    # The copy ends when no one holds its pipe: not this shell, if the step was not started.
    copier=${copier:-${!:-}}
    [ -z "$step_out" ] || { exec {step_out}>&-; } 2> /dev/null
    wait_for_end "$copier"
  fi
  trap '' INT TERM HUP
  remove_run_dir
  trap - "$1" EXIT
  kill -s "$1" "$$"
  exit 1
}

# --- What to run, and where --------------------------------------------------------------

build=$repo/build/default mode=preset
case "$#:${1:-}" in
  0:) ;;
  2:--build-dir | 2:--prebuilt)
    [ -d "$2" ] || refuse "no folder $2"
    build=$(cd "$2" && pwd -P)
    mode=${1#--}
    ;;
  *)
    echo "usage: $0 [--build-dir BUILD_DIR | --prebuilt BUILD_DIR]" >&2
    exit 2
    ;;
esac
case "$mode" in
  build-dir | preset)
    if [ "$mode" = build-dir ] && [ ! -f "$build/CMakeCache.txt" ]; then
      refuse "$build is not a configured build folder (it has no CMakeCache.txt)"
    fi
    mkdir -p -- "$build" 2> /dev/null || refuse "cannot make the build folder $build"
    if [ ! -w "$build" ] || ! { exec {lock}> "$build/.run_benches.lock"; } 2> /dev/null; then
      refuse "cannot write in the build folder $build"
    fi
    ;;
  prebuilt)
    read_programs "$build" || refuse "$build has no list of the programs (bench_programs.txt)"
    ;;
esac

trap remove_run_dir EXIT
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP
trap '' PIPE

# The run's folder. mktemp runs in a session of its own so that an interrupt cannot end it
# between making the folder and telling its name.
# The folder's name and the longest name in it (the compilers' files, a program's report)
# must still fit in a path.
too_long() { # PATH
  if [ $((${#1} + 100)) -gt 4096 ]; then
    refuse "TMPDIR is too long for the run's paths (${#1} characters, at most 3996): $1"
  fi
}
tmp=${TMPDIR:-/tmp}
too_long "$tmp"
tmp_base=$(cd "$tmp" 2> /dev/null && pwd -P) || refuse "no folder $tmp for temporary files (TMPDIR)"
too_long "$tmp_base"
run_dir=$(setsid mktemp -d "$tmp_base/run_benches.XXXXXX" 2> /dev/null) ||
  refuse "cannot make a temporary folder in $tmp_base"

# How the programs will find their files, decided before anything is built.
sandbox=()
if [ ! "$fixed_checkout" -ef "$repo" ]; then
  if ! "$repo/tools/sandbox.sh" --check 2> /dev/null; then
    refuse "this checkout ($repo) is not at $fixed_checkout, and no private namespace can be" \
      "made here to show its files there: check it out at $fixed_checkout, or allow user" \
      "namespaces (sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone) and" \
      "install bubblewrap"
  fi
  sandbox=("$repo/tools/sandbox.sh")
fi

# --- Build ---------------------------------------------------------------------------------

if [ "$mode" != prebuilt ]; then
  if ! flock -n "$lock"; then
    say "waiting for another run's build in $build"
    run_step flock "$lock"
  fi
  if [ "$mode" = preset ]; then
    cd "$repo"
    say "configuring $build"
    TMPDIR=$run_dir run_step cmake --preset default || { say "configuring failed"; exit 1; }
  fi
  read_programs "$build" || refuse "$build has no list of the programs (bench_programs.txt)"
  say "building the ${#program_names[@]} programs in $build"
  TMPDIR=$run_dir run_step cmake --build "$build" --target "${program_names[@]}" ||
    { say "the build failed"; exit 1; }
  flock -u "$lock"
  exec {lock}>&-
fi
for binary in "${program_binaries[@]}"; do
  [ -x "$binary" ] || refuse "$build has no built $(basename "$binary")"
done

# --- Run and sum up ------------------------------------------------------------------------

rows=() failed_programs=()
for i in "${!program_names[@]}"; do
  name=${program_names[i]} vectors=${program_vectors[i]}
  print "== $name (${program_kinds[i]} gate)"
  if [ "${#sandbox[@]}" -gt 0 ]; then
    run_program "$name" "${sandbox[@]}" "$vectors" "$repo${vectors#"$fixed_checkout"}" \
      "${program_binaries[i]}"
  else
    run_program "$name" "${program_binaries[i]}"
  fi
  read_report "$run_dir/$name"
  failed=-
  [ "$report_summary" = SUCCESS ] || failed=${report_summary:--}
  if [ "$program_status" -gt 128 ]; then
    result="ERROR (signal $((program_status - 128)))"
  elif [ "$program_status" -ne 0 ]; then
    result="ERROR (exit $program_status)"
  elif [ "$report_summary" = SUCCESS ]; then
    result=SUCCESS failed=0
  elif [ -n "$report_summary" ]; then
    result=FAILED
  else
    result="NO SUMMARY"
  fi
  rows+=("$(printf '%-8s %6s %6s  %s' "$name" "$report_cases" "$failed" "$result")")
  [ "$result" = SUCCESS ] || failed_programs+=("$name")
done
print "" "== summary" "$(printf '%-8s %6s %6s  %s' program cases failed result)" "${rows[@]}"
if [ "${#failed_programs[@]}" -gt 0 ]; then
  say "no SUCCESS from ${failed_programs[*]}"
  exit 1
fi
