#!/usr/bin/env bash
# The main job: build the five test bench programs, run each on its test-vector file, sum up.
#
#   run_benches.sh [--build-dir BUILD_DIR | --prebuilt BUILD_DIR]
#
# The programs read /code/vlsi/riscv/digital_logic/gates/<kind>/sim/data/<kind>_gate_vectors.txt.
# When this checkout is at /code/vlsi/riscv they run directly. Otherwise they run in a private
# mount namespace (with a user namespace of its own when not run by root) whose root is a tmpfs
# in which /code/vlsi/riscv is this checkout: nothing is made, changed or removed at /code on
# the machine. When neither is possible the script says so in one line before it builds.
#
# By default the programs are configured and built in build/default. --build-dir BUILD_DIR
# builds them in that configured build directory instead; --prebuilt BUILD_DIR runs the
# programs already built there and builds nothing (it needs no right to write there).
#
# Two copies may run at once. The build holds an exclusive lock on .run_benches.lock in the
# build directory, so a second copy waits for the first
# instead of compiling into the same files at the same time, and then finds little or nothing
# left to do; one build directory per run would instead rebuild everything every time. The runs
# themselves share nothing but the built programs, which they only read.
#
# Exit status 0 only when all five programs ran to their end and reported SUCCESS; 1 otherwise.
set -euo pipefail

fixed=/code/vlsi/riscv
programs=(pelmora:not sulvane:xnor tavisk:or quenlow:nor dromely:nand)
script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)/$(basename "${BASH_SOURCE[0]}")
repo=$(dirname "$script")

say() { echo "run_benches: $*"; }

. "$repo/tools/system_root.sh"

# chroot lives in sbin, which an ordinary user's PATH may lack.
chroot_cmd=$(PATH="$PATH:/usr/sbin:/sbin" command -v chroot || true)

program_path() { # BUILD_DIR NAME KIND
  echo "$1/digital_logic/gates/$3/sim/$2"
}

# Inside the private namespace: makes a root on a tmpfs mounted over a directory (which only
# this namespace sees), with the machine's system directories, this checkout at
# /code/vlsi/riscv and the build directory at its own path; prints the root's path.
make_private_root() { # BUILD_DIR
  local build=$1 root="" d
  # Any directory will do as the mount point, except one that holds what is bound below.
  for d in /mnt /media /srv /opt /run; do
    [ -d "$d" ] && [ ! -L "$d" ] || continue
    case "$repo/" in "$d"/*) continue ;; esac
    case "$build/" in "$d"/*) continue ;; esac
    root=$d
    break
  done
  [ -n "$root" ] || return 1
  mount -t tmpfs run_benches "$root"
  bind_system_dirs "$root" usr etc dev proc tmp
  mkdir -p "$root$fixed" "$root$build"
  mount --bind "$repo" "$root$fixed"
  mount --bind "$build" "$root$build"
  echo "$root"
}

# Runs one program with its report on descriptor 3; prints "cases failed result" for the
# summary. ROOT empty: the program runs directly.
run_one() { # NAME KIND BUILD_DIR ROOT
  local name=$1 kind=$2 build=$3 root=$4 prog out status cases failed result
  prog=$(program_path "$build" "$name" "$kind")
  out=$(mktemp "${TMPDIR:-/tmp}/run_benches.$name.XXXXXX")
  echo "== $name ($kind gate)" >&3
  set +e
  if [ -n "$root" ]; then
    "$chroot_cmd" "$root" "$prog" | tee "$out" >&3
  else
    "$prog" | tee "$out" >&3
  fi
  status=${PIPESTATUS[0]}
  set -e
  cases=$(grep -c -E '^ *-?[0-9]+: Expeced:.* \[(OK|FAIL)\] *$' "$out" || true)
  failed=$(sed -n -E 's/^ *([0-9]+) TEST\(S\) FAILED$/\1/p' "$out" | tail -n 1)
  if [ "$status" -gt 128 ]; then
    result="ERROR (signal $((status - 128)))"
  elif [ "$status" -ne 0 ]; then
    result="ERROR (exit $status)"
  elif [ -n "$failed" ]; then
    result=FAILED
  elif grep -q -x -E ' *SUCCESS' "$out"; then
    result=SUCCESS
    failed=0
  else
    result="NO SUMMARY"
  fi
  rm -f "$out"
  echo "$cases ${failed:--} $result"
}

# Runs the five programs, shows their reports and the summary; returns the job's status.
run_all() { # BUILD_DIR ROOT
  local build=$1 root=$2 entry name kind row
  local -a rows=() failed_programs=()
  exec 3>&1
  for entry in "${programs[@]}"; do
    name=${entry%%:*}
    kind=${entry##*:}
    row=$(run_one "$name" "$kind" "$build" "$root")
    rows+=("$name $row")
    [ "${row#* * }" = SUCCESS ] || failed_programs+=("$name")
  done
  echo
  echo "== summary"
  printf '%-8s %6s %6s  %s\n' program cases failed result
  for row in "${rows[@]}"; do
    read -r name cases failed result <<< "$row"
    printf '%-8s %6s %6s  %s\n' "$name" "$cases" "$failed" "$result"
  done
  if [ "${#failed_programs[@]}" -gt 0 ]; then
    say "no SUCCESS from ${failed_programs[*]}"
    return 1
  fi
}

# Inside the private namespace: make the root, then run (or, for the probe, only look).
if [ "${1:-}" = "--in-namespace" ]; then
  build=$2
  if ! root=$(make_private_root "$build"); then
    say "found no directory to mount a private root over"
    exit 1
  fi
  if [ "${3:-}" = "--probe" ]; then
    exec "$chroot_cmd" "$root" /bin/sh -c "test -d $fixed"
  fi
  run_all "$build" "$root" || exit 1
  exit 0
fi

build=$repo/build/default
build_it=preset
case "$#:${1:-}" in
  0:) ;;
  2:--build-dir) build=$(cd "$2" && pwd -P) build_it=dir ;;
  2:--prebuilt) build=$(cd "$2" && pwd -P) build_it="" ;;
  *)
    echo "usage: $0 [--build-dir BUILD_DIR | --prebuilt BUILD_DIR]" >&2
    exit 2
    ;;
esac

# How the programs will find their files, decided before anything is built.
namespace=()
if [ ! "$fixed" -ef "$repo" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    namespace=(unshare --mount --propagation private)
  else
    namespace=(unshare --user --map-root-user --mount --propagation private)
  fi
  if ! command -v unshare > /dev/null || [ -z "$chroot_cmd" ] ||
    ! "${namespace[@]}" "$BASH" "$script" --in-namespace "$repo" --probe > /dev/null 2>&1; then
    say "this checkout ($repo) is not at $fixed, and no private namespace can be made here" \
      "to show it there: check it out at $fixed, or allow user namespaces" \
      "(sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone) and install" \
      "util-linux's unshare"
    exit 1
  fi
fi

if [ -n "$build_it" ]; then
  mkdir -p "$build"
  exec {lock}> "$build/.run_benches.lock"
  if ! flock -n "$lock"; then
    say "waiting for another run's build in $build"
    flock "$lock"
  fi
  targets=(--target pelmora sulvane tavisk quenlow dromely)
  if [ "$build_it" = preset ]; then
    cd "$repo"
    say "configuring $build"
    cmake --preset default || { say "configuring failed"; exit 1; }
    say "building the five programs"
    cmake --build --preset default "${targets[@]}" || { say "the build failed"; exit 1; }
  else
    say "building the five programs in $build"
    cmake --build "$build" "${targets[@]}" || { say "the build failed"; exit 1; }
  fi
  flock -u "$lock"
  exec {lock}>&-
fi
for entry in "${programs[@]}"; do
  if [ ! -x "$(program_path "$build" "${entry%%:*}" "${entry##*:}")" ]; then
    say "$build has no built ${entry%%:*}"
    exit 1
  fi
done

if [ "${#namespace[@]}" -eq 0 ]; then
  run_all "$build" "" || exit 1
else
  "${namespace[@]}" "$BASH" "$script" --in-namespace "$build" || exit 1
fi
