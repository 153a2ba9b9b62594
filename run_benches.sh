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
# Each run has one temporary folder of its own in TMPDIR (default /tmp): the private root's
# tmpfs is mounted over it, and only in the private namespace, so that it hides nothing the run
# uses; the programs' reports are kept there for the summary, and the compilers' temporary
# files during the build. Outside that folder and the build directory nothing is made, changed
# or removed. The folder is removed on every way out: at the end, on a failure, and on SIGINT,
# SIGTERM or SIGHUP, after which the run ends by that signal.
# Every step that runs for long (the build, the programs) runs in a session of its own, which
# the signal's handler ends (with SIGTERM; a second signal sends SIGKILL) and waits for before it
# removes the folder.
#
# Two copies may run at once. The build holds an exclusive lock on .run_benches.lock in the
# build directory, so a second copy waits for the first instead of compiling into the same files
# at the same time, and then finds little or nothing left to do; one build directory per run
# would instead rebuild everything every time. The runs themselves share nothing but the built
# programs, which they only read.
#
# Exit status 0 only when all five programs ran to their end and reported SUCCESS; 1 otherwise,
# also when the report or the summary cannot be written to standard output (then one line on
# standard error says so).
set -euo pipefail

fixed=/code/vlsi/riscv
programs=(pelmora:not sulvane:xnor tavisk:or quenlow:nor dromely:nand)
script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)/$(basename "${BASH_SOURCE[0]}")
repo=$(dirname "$script")

. "$repo/tools/system_root.sh"

# chroot lives in sbin, which an ordinary user's PATH may lack.
chroot_cmd=$(PATH="$PATH:/usr/sbin:/sbin" command -v chroot || true)

# Every line of the report goes to standard output through these; a line that cannot be
# written ends the run at once with status 1 and one line on standard error (a write error
# returns, as SIGPIPE is ignored, instead of killing the script without its clean-up).
report_lost() {
  echo "run_benches: cannot write the report to standard output" >&2
  exit 1
}
print() { printf '%s\n' "$@" 2> /dev/null || report_lost; }
say() { print "run_benches: $*"; }

program_path() { # BUILD_DIR NAME KIND
  echo "$1/digital_logic/gates/$3/sim/$2"
}

# Inside the private namespace: mounts a tmpfs over the run's folder (which only this namespace
# sees), with a root in it that holds the machine's system directories, this checkout at
# /code/vlsi/riscv and the build directory at its own path, and a work folder beside the root.
make_private_root() { # CHECKOUT BUILD_DIR RUN_DIR
  local checkout=$1 build=$2 root=$3/root
  mount -t tmpfs run_benches "$3"
  mkdir "$root" "$3/work"
  bind_system_dirs "$root" usr etc dev proc
  mkdir -p "$root$fixed" "$root$build"
  mount --bind "$checkout" "$root$fixed"
  mount --bind "$build" "$root$build"
}

# Counts a report's case lines and finds its summary block; sets cases, failed and success.
# Shell built-ins only, so that nothing outlives the step that reads the report.
read_report() { # FILE
  local LC_ALL=C line
  cases=0 failed="" success=""
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ ^\ *-?[0-9]+:\ Expeced:.*\ \[(OK|FAIL)\]\ *$ ]]; then
      cases=$((cases + 1))
    elif [[ $line =~ ^\ *([0-9]+)\ TEST\(S\)\ FAILED$ ]]; then
      failed=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\ *SUCCESS$ ]]; then
      success=1
    fi
  done < "$1"
}

# Runs one program with its report on standard output and a copy in WORK; sets row to
# "cases failed result" for the summary. ROOT empty: the program runs directly.
run_one() { # NAME KIND BUILD_DIR ROOT WORK
  local name=$1 kind=$2 root=$4 out=$5/$1 prog result
  local -a status
  prog=$3/digital_logic/gates/$kind/sim/$name
  print "== $name ($kind gate)"
  set +e
  if [ -n "$root" ]; then
    "$chroot_cmd" "$root" "$prog" | tee "$out" 2> /dev/null
  else
    "$prog" | tee "$out" 2> /dev/null
  fi
  status=("${PIPESTATUS[@]}")
  set -e
  [ "${status[1]}" -eq 0 ] || report_lost
  read_report "$out"
  if [ "${status[0]}" -gt 128 ]; then
    result="ERROR (signal $((status[0] - 128)))"
  elif [ "${status[0]}" -ne 0 ]; then
    result="ERROR (exit ${status[0]})"
  elif [ -n "$failed" ]; then
    result=FAILED
  elif [ -n "$success" ]; then
    result=SUCCESS
    failed=0
  else
    result="NO SUMMARY"
  fi
  row="$cases ${failed:--} $result"
}

# Runs the five programs, shows their reports and the summary; returns the job's status.
run_all() { # BUILD_DIR ROOT WORK
  local entry name cases failed result row
  local -a rows=() failed_programs=()
  for entry in "${programs[@]}"; do
    name=${entry%%:*}
    run_one "$name" "${entry##*:}" "$1" "$2" "$3"
    rows+=("$name $row")
    [ "${row#* * }" = SUCCESS ] || failed_programs+=("$name")
  done
  print "" "== summary"
  printf '%-8s %6s %6s  %s\n' program cases failed result 2> /dev/null || report_lost
  for row in "${rows[@]}"; do
    read -r name cases failed result <<< "$row"
    printf '%-8s %6s %6s  %s\n' "$name" "$cases" "$failed" "$result" 2> /dev/null || report_lost
  done
  if [ "${#failed_programs[@]}" -gt 0 ]; then
    say "no SUCCESS from ${failed_programs[*]}"
    return 1
  fi
}

# The step that runs the programs, in a bash of its own (see run_step below): directly, or in
# the private namespace, where it first makes sure that the namespace is not its caller's and
# then makes the root (and, for the probe, only looks).
run_step_main() { # CHECKOUT BUILD_DIR RUN_DIR OUTER_MOUNT_NAMESPACE direct|run|probe
  # A signal from the outer step ends the step once the program running now has ended.
  trap 'exit 143' TERM
  if [ "$5" = direct ]; then
    run_all "$2" "" "$3" || exit 1
    exit 0
  fi
  if [ "$(readlink /proc/self/ns/mnt)" = "$4" ]; then
    echo "run_benches: the private root is made only in a mount namespace made for it," \
      "and this one is the caller's" >&2
    exit 2
  fi
  make_private_root "$1" "$2" "$3"
  if [ "$5" = probe ]; then
    exec "$chroot_cmd" "$3/root" /bin/sh -c "test -d $fixed"
  fi
  run_all "$2" "$3/root" "$3/work" || exit 1
  exit 0
}
# The step's own program: what it needs of this script, and no way to reach it from the
# command line.
run_step=("$BASH" -c "set -euo pipefail
$(declare -p fixed programs chroot_cmd)
$(declare -f report_lost print say bind_system_dirs make_private_root read_report run_one \
  run_all run_step_main)
run_step_main \"\$@\"" run_benches)

# The long steps run in a session of their own, so that a signal sent to this script's
# process group reaches them only through on_signal, which ends and waits for them.
child="" child_started=""
run_child() { # COMMAND...
  local status=0
  child_started=1
  setsid "$@" &
  child=$!
  wait "$child" || status=$?
  child="" child_started=""
  return "$status"
}

run_dir=""
remove_run_dir() {
  [ -z "$run_dir" ] || rm -rf --one-file-system "$run_dir"
}
# Ends the running step and waits for it (a second signal ends it at once), removes the run's
# folder, and ends this script by the signal.
on_signal() { # SIGNAL
  local target=""
  [ -z "$child_started" ] || target=${child:-${!:-}}
  if [ -n "$target" ]; then
    trap 'kill -KILL -- "-$target" 2> /dev/null || kill -KILL "$target" 2> /dev/null || true' \
      INT TERM HUP
    kill -TERM -- "-$target" 2> /dev/null || kill -TERM "$target" 2> /dev/null || true
    wait "$target" 2> /dev/null || true
    # A second signal cuts that wait short: the step, ending now, is waited for once more.
    ! kill -0 "$target" 2> /dev/null || wait "$target" 2> /dev/null || true
  fi
  trap '' INT TERM HUP
  remove_run_dir
  trap - "$1" EXIT
  kill -s "$1" "$$"
  exit 1
}

build=$repo/build/default
build_it=preset
case "$#:${1:-}" in
  0:) ;;
  2:--build-dir) build=$(cd "$2" && pwd -P) build_it=dir ;;
  2:--prebuilt) build=$(cd "$2" && pwd -P) build_it="" ;;
  *:--in-namespace)
    # The step inside the private namespace is no option: the outer step hands it to bash in
    # the namespace it made. Asked for here, it changes nothing.
    echo "run_benches: the namespace step runs only in the run's own namespace; nothing changed" >&2
    exit 2
    ;;
  *)
    echo "usage: $0 [--build-dir BUILD_DIR | --prebuilt BUILD_DIR]" >&2
    exit 2
    ;;
esac

trap remove_run_dir EXIT
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP
trap '' PIPE

# The run's folder, made by a process in a session of its own so that an interrupt cannot end
# it between making the folder and telling its name.
if ! tmp_base=$(cd "${TMPDIR:-/tmp}" 2> /dev/null && pwd -P) ||
  ! run_dir=$(setsid mktemp -d "$tmp_base/run_benches.XXXXXX" 2> /dev/null); then
  echo "run_benches: cannot make a temporary folder in ${TMPDIR:-/tmp}" >&2
  exit 1
fi
outer_ns=$(readlink /proc/$$/ns/mnt || true)

# How the programs will find their files, decided before anything is built.
namespace=()
if [ ! "$fixed" -ef "$repo" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    namespace=(unshare --mount --propagation private)
  else
    namespace=(unshare --user --map-root-user --mount --propagation private)
  fi
  if ! command -v unshare > /dev/null || [ -z "$chroot_cmd" ] ||
    ! run_child "${namespace[@]}" "${run_step[@]}" "$repo" "$repo" "$run_dir" "$outer_ns" probe \
      > /dev/null 2>&1; then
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
    run_child flock "$lock"
  fi
  targets=(--target pelmora sulvane tavisk quenlow dromely)
  if [ "$build_it" = preset ]; then
    cd "$repo"
    say "configuring $build"
    TMPDIR=$run_dir run_child cmake --preset default || { say "configuring failed"; exit 1; }
    say "building the five programs"
    TMPDIR=$run_dir run_child cmake --build --preset default "${targets[@]}" ||
      { say "the build failed"; exit 1; }
  else
    say "building the five programs in $build"
    TMPDIR=$run_dir run_child cmake --build "$build" "${targets[@]}" ||
      { say "the build failed"; exit 1; }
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
  run_child "${run_step[@]}" "$repo" "$build" "$run_dir" "$outer_ns" direct || exit 1
else
  run_child "${namespace[@]}" "${run_step[@]}" "$repo" "$build" "$run_dir" "$outer_ns" run ||
    exit 1
fi
