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
# This script checks what it is asked, takes the build folder's lock, configures and builds the
# runner (tools/run_benches.cpp), and hands over to it with exec: the runner builds the
# programs, runs them and sums up, in one loop that waits for their output and for signals
# alike. Until then only a wait for the lock runs in the background; the configuring and the
# runner's build run in the foreground, where a terminal's signals (Ctrl-C, Ctrl-Z) reach them
# as they reach this script.
#
# Two copies may run at once. A build holds an exclusive lock on .run_benches.lock in the build
# directory, and a run of the programs a shared one, so that a build waits while another copy
# builds or runs the programs there, and --prebuilt waits while another copy builds them. A
# read-only build folder without that file is run without a lock: nothing can build there.
#
# Exit status 0 only when every program ran to its end and reported SUCCESS; 1 otherwise, also
# when the report or the summary cannot be written to standard output (then one line on
# standard error says so). A refusal is one line on standard error, with status 1 (2 for a
# wrong command line). SIGINT, SIGTERM and SIGHUP end the run by that signal.
set -euo pipefail
# Settings of the caller's shell that would change what the commands here do: cd's search path
# (with which cd prints where it went), the files that a bash started from here would read
# first, the names that a glob would skip.
unset CDPATH BASH_ENV ENV GLOBIGNORE

repo=$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")
. "$repo/tools/programs.sh"

# A line that cannot be written ends the run with status 1 and one line on standard error (a
# write error returns, as SIGPIPE is ignored, instead of killing the script).
report_lost() {
  echo "run_benches: cannot write the report to standard output" >&2
  exit 1
}
say() { printf 'run_benches: %s\n' "$*" 2> /dev/null || report_lost; }
refuse() {
  echo "run_benches: $*" >&2
  exit 1
}

# A signal ends the script by it. A command in the foreground has ended when this runs (bash
# waits for it); the one thing that may run in the background, the wait for the lock, is ended
# and waited for.
on_signal() { # SIGNAL
  trap '' INT TERM HUP
  [ -z "${!:-}" ] || kill -TERM "$!" 2> /dev/null || true
  wait
  trap - "$1"
  kill -s "$1" "$$"
  exit 1
}
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP
trap '' PIPE

# --- What to run, and where --------------------------------------------------------------

build=$repo/build/default mode=preset
case "$#:${1:-}" in
  0:) ;;
  2:--build-dir | 2:--prebuilt)
    [ -d "$2" ] || refuse "no folder $2"
    build=$(readlink -f -- "$2")
    mode=${1#--}
    ;;
  *)
    echo "usage: $0 [--build-dir BUILD_DIR | --prebuilt BUILD_DIR]" >&2
    exit 2
    ;;
esac
lock="" lock_kind=-s
case "$mode" in
  build-dir | preset)
    if [ "$mode" = build-dir ] && [ ! -f "$build/CMakeCache.txt" ]; then
      refuse "$build is not a configured build folder (it has no CMakeCache.txt)"
    fi
    mkdir -p -- "$build" 2> /dev/null || refuse "cannot make the build folder $build"
    if [ ! -w "$build" ] || ! { exec {lock}>> "$build/.run_benches.lock"; } 2> /dev/null; then
      refuse "cannot write in the build folder $build"
    fi
    lock_kind=-x
    ;;
  prebuilt)
    read_programs "$build" || refuse "$build has no list of the programs (bench_programs.txt)"
    [ -x "$build/tools/run_benches" ] || refuse "$build has no built runner (tools/run_benches)"
    if [ -f "$build/.run_benches.lock" ]; then
      { exec {lock}< "$build/.run_benches.lock"; } 2> /dev/null || lock=""
    fi
    ;;
esac

# The compilers' temporary files go to a folder of the run's own in TMPDIR. Its name and the
# longest name in it must still fit in a path.
too_long() { # PATH
  if [ $((${#1} + 100)) -gt 4096 ]; then
    refuse "TMPDIR is too long for the run's paths (${#1} characters, at most 3996): $1"
  fi
}
tmp=${TMPDIR:-/tmp}
too_long "$tmp"
tmp_base=$(readlink -f -- "$tmp") && [ -d "$tmp_base" ] ||
  refuse "no folder $tmp for temporary files (TMPDIR)"
too_long "$tmp_base"

# How the programs will find their files, decided before anything is built.
sandbox=()
if [ ! "$fixed_checkout" -ef "$repo" ]; then
  if ! "$repo/tools/sandbox.sh" --check 2> /dev/null; then
    refuse "this checkout ($repo) is not at $fixed_checkout, and no private namespace can be" \
      "made here to show its files there: check it out at $fixed_checkout, or allow user" \
      "namespaces (sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone) and" \
      "install bubblewrap"
  fi
  sandbox=(--sandbox "$repo/tools/sandbox.sh" "$fixed_checkout")
fi

# --- The lock, the runner, and the hand-over ----------------------------------------------

if [ -n "$lock" ] && ! flock -n "$lock_kind" "$lock"; then
  say "waiting for another run in $build"
  flock "$lock_kind" "$lock" &
  wait "$!"
fi

runner=("$build/tools/run_benches" --tmp "$tmp_base" "${sandbox[@]}")
[ -z "$lock" ] || runner+=(--lock "$lock")
if [ "$mode" = prebuilt ]; then
  exec "${runner[@]}" "$repo" "$build"
fi

# As many compilers at once as the machine has cores, unless the caller says otherwise.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL
if [ "$mode" = preset ]; then
  cd -- "$repo"
  say "configuring $build"
  cmake --preset default || { say "configuring failed"; exit 1; }
fi
read_programs "$build" || refuse "$build has no list of the programs (bench_programs.txt)"
say "building the ${#program_names[@]} programs in $build"
cmake --build "$build" --target run_benches || { say "the build failed"; exit 1; }
exec "${runner[@]}" --build "$repo" "$build"
