#!/usr/bin/env bash
# Tests of the main job, run_benches.sh, on the programs already built (and of the sandbox,
# tools/sandbox.sh, with its files under /mnt):
#
#   run_benches_test.sh SCENARIO SOURCE_DIR BUILD_DIR
#
# Exit status 0 passes, 77 skips (with the reason), anything else fails.
set -euo pipefail

scenario=$1 source=$(cd "$2" && pwd -P) build=$(cd "$3" && pwd -P)
. "$source/tools/programs.sh"
fixed=$fixed_checkout
read_programs "$build" || { echo "FAIL: $build has no list of the programs"; exit 1; }

fail() {
  echo "FAIL: $*"
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}

# Can this user make the job's private namespace? Root needs a mount namespace only.
namespaces_work() {
  if [ "$(id -u)" -eq 0 ]; then
    unshare --mount true 2> /dev/null
  else
    unshare --user --map-root-user --mount true 2> /dev/null
  fi
}

# The scenarios about what is at the fixed path, and those that change /mnt or the mounts,
# run in a private namespace of their own.
case "$scenario" in
  dangling_link | other_dir | other_link | checkout_at_fixed_path | interrupts_at_fixed_path | \
    any_tmpdir | sandbox_under_mnt | small_tmpdir)
    namespaces_work || skip "no private namespace can be made"
    if [ -z "${RUN_BENCHES_TEST_INSIDE:-}" ]; then
      ns=(unshare --mount --propagation private)
      [ "$(id -u)" -eq 0 ] || ns=(unshare --user --map-root-user --mount --propagation private)
      # The work folder is made and removed out here: inside, an ordinary user's namespace
      # may not unmount the private root (its mounts copied from the machine are locked), and
      # the root then vanishes only with the namespace.
      work=$(mktemp -d "${TMPDIR:-/tmp}/run-benches-test.XXXXXX")
      status=0
      RUN_BENCHES_TEST_INSIDE=1 RUN_BENCHES_TEST_WORK=$work "${ns[@]}" "$BASH" "$0" "$@" ||
        status=$?
      rm -rf --one-file-system "$work"
      exit "$status"
    fi
    ;;
esac

if [ -n "${RUN_BENCHES_TEST_WORK:-}" ]; then
  # Inside the namespace: the private root binds the checkout, so it is unmounted where it can
  # be, and the folder itself is removed by the caller outside.
  work=$RUN_BENCHES_TEST_WORK
  trap 'umount -R -l "$work/root" 2> /dev/null || true' EXIT
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/run-benches-test.XXXXXX")
  trap 'rm -rf --one-file-system "$work"' EXIT
fi

# The summary of a run that passed: a row with no failed case for every program, and the
# status.
expect_all_pass() { # OUTPUT_FILE STATUS
  [ "$2" -eq 0 ] || fail "exit status $2, expected 0: $(tail -n 8 "$1")"
  local name
  for name in "${program_names[@]}"; do
    grep -q -E "^$name +[0-9]+ +0  SUCCESS\$" "$1" ||
      fail "$name did not report SUCCESS: $(tail -n 8 "$1")"
  done
}

# The smallest checkout that the job needs when the programs are built: itself, its tools and
# the vectors.
make_checkout() { # DIR
  local vectors
  mkdir -p "$1/tools"
  cp "$source/run_benches.sh" "$1/"
  cp "$source/tools/sandbox.sh" "$source/tools/programs.sh" "$1/tools/"
  for vectors in "${program_vectors[@]}"; do
    vectors=${vectors#"$fixed/"}
    mkdir -p "$1/$(dirname "$vectors")"
    cp "$source/$vectors" "$1/$vectors"
  done
}

# A copy of the built programs, their list and the job's runner in DIR, laid out as in the
# build directory.
copy_programs() { # DIR
  local binary
  mkdir -p "$1"
  cp "$build/bench_programs.txt" "$1/"
  for binary in "${program_binaries[@]}" "$build/tools/run_benches"; do
    binary=${binary#"$build/"}
    mkdir -p "$1/$(dirname "$binary")"
    cp "$build/$binary" "$1/$binary"
  done
}

# A checkout whose dromely vectors are long: its report then outgrows a pipe's buffer, so a
# run whose reader stops reading waits there, and cannot end before the test acts.
make_long_checkout() { # DIR
  local i
  make_checkout "$1"
  for ((i = 0; i < 1000; i++)); do
    printf '0 0 1\n0 1 1\n1 0 1\n1 1 0\n'
  done >> "$1/digital_logic/gates/nand/sim/data/nand_gate_vectors.txt"
}

# start_run FIFO ERR_FILE COMMAND...: starts the job in a session of its own, with SIGINT as by
# default (an asynchronous command would otherwise ignore it), standard error to ERR_FILE and
# standard output to a FIFO that the test reads (read_lines) or closes; sets run_pid and
# run_out (the FIFO's descriptor).
start_run() {
  local fifo=$1 err=$2
  shift 2
  rm -f "$fifo"
  mkfifo "$fifo"
  setsid env --default-signal=INT "$@" > "$fifo" 2> "$err" &
  run_pid=$!
  exec {run_out}< "$fifo"
}
# Reads COUNT lines of the report into WORK/read.
read_lines() { # COUNT
  local line n=0
  while [ "$n" -lt "$1" ] && IFS= read -r -u "$run_out" line; do
    printf '%s\n' "$line"
    n=$((n + 1))
  done > "$work/read"
  [ "$n" -eq "$1" ] || fail "the report ended after $n lines"
}
# Stops reading the report: the run's next write fails.
close_report() {
  exec {run_out}<&-
  run_out=""
}
# Reads the rest of the report (unless it was closed) into WORK/rest and sets run_status.
# Standard error is quiet meanwhile: bash would tell there of a run that a signal ended.
finish_run() {
  run_status=0
  : > "$work/rest"
  {
    if [ -n "$run_out" ]; then
      cat <&"$run_out" > "$work/rest"
      close_report
    fi
    wait "$run_pid" || run_status=$?
  } 2> /dev/null
}

# Fails unless DIR is empty: what a run leaves in its TMPDIR.
expect_empty() { # DIR WHAT
  [ -z "$(ls -A "$1")" ] || fail "$2 left in TMPDIR: $(ls -A "$1")"
}

# Fails when a process started from WORK still runs: the job's steps and programs end with it.
expect_no_process_left() { # WHAT
  local left
  # The pattern does not match itself, so grep does not find its own command line.
  left=$(grep -l -E "$work/(bin|checkout|build|tmp|root)" /proc/[0-9]*/cmdline 2> /dev/null || true)
  [ -z "$left" ] || fail "$1 left processes running: $left"
}

# interrupt_at AT SIGNAL WHOM TMP COMMAND...: runs COMMAND (the job, whose TMPDIR is TMP as seen
# from here, and whose whole output is WORK/full) and sends it SIGNAL when its report has
# reached line AT, to its process group (WHOM "group", as a terminal does) or to the script
# alone ("script", as kill does). The reader lags: it reads no more until the signal is sent,
# so the run's writes wait for it, in the middle of a line. The run must end by its signal,
# its output the start of the whole run's and ending on a whole line, leaving nothing: no
# file in TMPDIR, no process. While it runs, TMPDIR holds nothing: the report is counted as it
# passes.
interrupt_at() {
  local at=$1 sig=$2 whom=$3 tmp=$4 code what="SIG$2 to the $3 at line $1"
  shift 4
  code=$((128 + $(kill -l "$sig")))
  start_run "$work/fifo" "$work/err" "$@"
  read_lines "$at"
  expect_empty "$tmp" "at line $at, while it runs,"
  if [ "$whom" = group ]; then
    kill -s "$sig" -- "-$run_pid"
  else
    kill -s "$sig" "$run_pid"
  fi
  finish_run
  [ "$run_status" -eq "$code" ] ||
    fail "$what: exit status $run_status, expected $code: $(cat "$work/err")"
  cat "$work/read" "$work/rest" > "$work/cut"
  [ "$(tail -c 1 "$work/cut" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "$what: the output ends in a torn line: $(tail -n 1 "$work/cut")"
  cmp -s "$work/cut" <(head -c "$(stat -c %s "$work/cut")" "$work/full") ||
    fail "$what: the output is not the start of the whole run's"
  expect_empty "$tmp" "$what"
  expect_no_process_left "$what"
}

# interrupt_runs COUNT TMP COMMAND...: runs COMMAND once to its end, then COUNT times, each
# interrupted (interrupt_at) at a line spread from the first to 3000 lines before the end
# (more than a pipe holds: the run still goes on then). SIGINT, SIGTERM and SIGHUP take turns,
# sent to the group and to the script by turns.
interrupt_runs() {
  local count=$1 tmp=$2 status=0 total i whom
  local -a signals=(INT TERM HUP)
  shift 2
  "$@" > "$work/full" 2>&1 || status=$?
  expect_all_pass "$work/full" "$status"
  total=$(wc -l < "$work/full")
  for ((i = 0; i < count; i++)); do
    whom=group
    ((i % 2 == 0)) || whom=script
    interrupt_at $((1 + i * (total - 3000) / (count - 1))) "${signals[i % 3]}" "$whom" "$tmp" "$@"
  done
}

# Gives the root ROOT the machine's system directories: each DIR bound at its path below ROOT,
# and /bin, /sbin and the library directories bound too or, where the machine has them as links
# (a merged /usr), made the same links.
bind_system_dirs() { # ROOT DIR...
  local root=$1 dir
  shift
  for dir in "$@"; do
    mkdir -p "$root/$dir"
    mount --rbind "/$dir" "$root/$dir"
  done
  for dir in bin sbin lib lib32 lib64 libx32; do
    if [ -L "/$dir" ]; then
      ln -s "$(readlink "/$dir")" "$root/$dir"
    elif [ -d "/$dir" ]; then
      mkdir -p "$root/$dir"
      mount --rbind "/$dir" "$root/$dir"
    fi
  done
}

# A root in WORK/root, on a tmpfs of this test's private namespace: the machine's system
# directories, this checkout and the build directory at their paths, and its own /tmp and /mnt.
make_test_root() {
  root=$work/root
  mkdir "$root"
  mount -t tmpfs test_root "$root"
  bind_system_dirs "$root" usr etc dev proc
  mkdir -p "$root/tmp" "$root/mnt" "$root$source" "$root$build" "$root/code/vlsi"
  chmod 1777 "$root/tmp"
  mount --bind "$source" "$root$source"
  mount --bind "$build" "$root$build"
}

# "${in_test_root[@]}" COMMAND... runs COMMAND with the test root as its root, in a mount
# namespace of its own: the root is pivoted to, not entered with chroot, since the sandbox's
# bwrap cannot start in a chroot. The command is this process, so a signal sent to it reaches
# COMMAND.
in_test_root=(unshare --mount --propagation private "$BASH" -c 'cd "$1" && mkdir -p .machine &&
  PATH=$PATH:/usr/sbin:/sbin pivot_root . .machine && cd / && shift && exec "$@"' in_test_root
  "$work/root")

# Sets base to a folder under /mnt for this test's files: /mnt itself, on a tmpfs of this test's
# namespace, unless the checkout, the build or the test's work folder is under /mnt already.
mnt_base() {
  base=/mnt
  case "$source/:$build/:$work/" in
    /mnt/* | */:/mnt/*) base=$work/mnt ;;
    *) mount -t tmpfs test_mnt /mnt ;;
  esac
}
# A checkout (long, with make_long_checkout, when asked) in WORK/checkout and a build folder in
# WORK/build that holds the programs and passes for configured, and empty WORK/bin (for
# stand-ins) and WORK/tmp: what a run with a stand-in build needs.
make_stand_in_build() { # [long]
  if [ "${1:-}" = long ]; then
    make_long_checkout "$work/checkout"
  else
    make_checkout "$work/checkout"
  fi
  copy_programs "$work/build"
  : > "$work/build/CMakeCache.txt"
  mkdir "$work/bin" "$work/tmp"
}

# write_cmake FILE: writes a stand-in for cmake whose body is read from standard input. The
# runner's build passes at once: the copies of the programs hold the runner already.
write_cmake() { # FILE
  {
    printf '#!/usr/bin/env bash\n'
    printf 'case "$*" in *" --target run_benches") exit 0 ;; esac\n'
    cat
  } > "$1"
  chmod +x "$1"
}

code_before=$( [ -e /code ] || [ -L /code ] && echo present || echo absent)
expect_code_unchanged() {
  local now
  now=$( [ -e /code ] || [ -L /code ] && echo present || echo absent)
  [ "$now" = "$code_before" ] || fail "/code was $code_before before the run and is $now after"
}

case "$scenario" in
  two_at_once)
    # Two copies at once: both run to their end with the same reports, and neither leaves
    # anything behind, in the checkout, in the temporary directory or at /code.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    links_before=$(find "$source" -path "$source/build" -prune -o -type l -print | sort)
    mkdir "$work/tmp"
    TMPDIR=$work/tmp "$source/run_benches.sh" --prebuilt "$build" > "$work/a" 2>&1 &
    a=$!
    TMPDIR=$work/tmp "$source/run_benches.sh" --prebuilt "$build" > "$work/b" 2>&1 &
    b=$!
    status_a=0 status_b=0
    wait "$a" || status_a=$?
    wait "$b" || status_b=$?
    expect_all_pass "$work/a" "$status_a"
    expect_all_pass "$work/b" "$status_b"
    cmp -s "$work/a" "$work/b" || fail "the two runs' outputs differ"
    links_after=$(find "$source" -path "$source/build" -prune -o -type l -print | sort)
    [ "$links_before" = "$links_after" ] || fail "links in the checkout changed: $links_after"
    [ -z "$(ls -A "$work/tmp")" ] || fail "left behind in TMPDIR: $(ls -A "$work/tmp")"
    expect_code_unchanged
    ;;

  failing_case)
    # A failing case in a shipped vector file: status 1, and the summary names the program.
    namespaces_work || skip "no private namespace can be made"
    make_checkout "$work/checkout"
    echo "0 0 1" >> "$work/checkout/digital_logic/gates/or/sim/data/or_gate_vectors.txt"
    status=0
    "$work/checkout/run_benches.sh" --prebuilt "$build" > "$work/out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    grep -q -E '^tavisk +30 +1  FAILED$' "$work/out" || fail "no FAILED row for tavisk: $(tail -n 8 "$work/out")"
    [ "$(grep -c -E ' +0  SUCCESS$' "$work/out")" -eq 4 ] || fail "the other four did not pass"
    [ "$(tail -n 1 "$work/out")" = "run_benches: no SUCCESS from tavisk" ] ||
      fail "last line: $(tail -n 1 "$work/out")"
    expect_code_unchanged
    ;;

  ordinary_user)
    # The job as nobody, from a checkout and programs that nobody may only read, the build
    # folder's lock file among them.
    make_checkout "$work/checkout"
    copy_programs "$work/build"
    : > "$work/build/.run_benches.lock"
    chmod -R a+rX,go-w "$work"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
      as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    fi
    "${as_user[@]}" unshare --user --map-root-user --mount true 2> /dev/null ||
      skip "user namespaces are not allowed for an ordinary user here"
    status=0
    (cd / && TMPDIR=/tmp "${as_user[@]}" "$work/checkout/run_benches.sh" --prebuilt "$work/build") \
      > "$work/out" 2>&1 || status=$?
    expect_all_pass "$work/out" "$status"
    expect_code_unchanged
    ;;

  no_namespace)
    # Neither at the fixed path nor able to make a namespace: one line that says what to do,
    # before any build.
    [ "$fixed" -ef "$source" ] && skip "the checkout is at $fixed"
    # A bwrap that fails as it does where user namespaces are not allowed.
    mkdir "$work/bin"
    printf '#!/bin/sh\necho "bwrap: No permissions to create a new namespace" >&2\nexit 1\n' \
      > "$work/bin/bwrap"
    chmod +x "$work/bin/bwrap"
    status=0
    PATH=$work/bin:$PATH "$BASH" "$source/run_benches.sh" --build-dir "$build" > "$work/out" 2>&1 ||
      status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    [ "$(wc -l < "$work/out")" -eq 1 ] || fail "more than one line: $(cat "$work/out")"
    grep -q "check it out at $fixed, or allow user namespaces" "$work/out" ||
      fail "the line does not say what to do: $(cat "$work/out")"
    ;;

  any_tmpdir)
    # Any TMPDIR, checkout and build directory, under /mnt (a tmpfs of this test's namespace,
    # unless the test's own folders are already there) among them: every run passes, and
    # nothing there is made, changed or removed.
    mnt_base
    make_checkout "$base/checkout"
    copy_programs "$base/build"
    mkdir -p "$base/scratch" "$base/with space/tmp" "$base/rel/tmp" "$base/checkout/tmp" \
      "$base/build/tmp"
    ln -s scratch "$base/link"
    # TMPDIR | folder to run from | checkout | build directory
    runs=(
      "$base/scratch|/|$source|$build"
      "$base/with space/tmp|/|$source|$build"
      "rel/tmp|$base|$source|$build"
      "$base/link|/|$source|$build"
      "$base/scratch|/|$base/checkout|$base/build"
      "$base/checkout/tmp|$base/checkout|$base/checkout|$base/build"
      "$base/build/tmp|/|$base/checkout|$base/build"
    )
    look() { (cd "$base" && find . -printf '%p %y %l\n' | sort); }
    for entry in "${runs[@]}"; do
      IFS='|' read -r tmp from checkout bdir <<< "$entry"
      before=$(look)
      status=0
      (cd "$from" && TMPDIR=$tmp "$checkout/run_benches.sh" --prebuilt "$bdir") \
        > "$work/out" 2>&1 || status=$?
      expect_all_pass "$work/out" "$status"
      after=$(look)
      [ "$before" = "$after" ] || fail "TMPDIR=$tmp, $checkout, $bdir: $base changed:" \
        "$(diff <(echo "$before") <(echo "$after") || true)"
    done
    expect_code_unchanged
    ;;

  interrupts)
    # Twenty interrupted runs, in the private namespace of the job unless the checkout is at the
    # fixed path.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_long_checkout "$work/checkout"
    copy_programs "$work/build"
    mkdir "$work/tmp"
    interrupt_runs 20 "$work/tmp" env TMPDIR="$work/tmp" "$work/checkout/run_benches.sh" \
      --prebuilt "$work/build"
    expect_code_unchanged
    ;;

  lost_report)
    # A report that cannot be written, from the start or after its first line: status 1, one
    # line on standard error, nothing left in TMPDIR.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_long_checkout "$work/checkout"
    copy_programs "$work/build"
    mkdir "$work/tmp"
    expect_lost() { # WHAT
      [ "$run_status" -eq 1 ] || fail "$1: exit status $run_status, expected 1"
      [ "$(cat "$work/err")" = "run_benches: cannot write the report to standard output" ] ||
        fail "$1: standard error is not the one line: $(cat "$work/err")"
      expect_empty "$work/tmp" "$1"
    }
    job=("$work/checkout/run_benches.sh" --prebuilt "$work/build")
    run_status=0
    TMPDIR=$work/tmp "${job[@]}" > /dev/full 2> "$work/err" || run_status=$?
    expect_lost "a full device"
    run_status=0
    TMPDIR=$work/tmp "${job[@]}" >&- 2> "$work/err" || run_status=$?
    expect_lost "a closed standard output"
    # The build's lines are part of the report too.
    run_status=0
    TMPDIR=$work/tmp "$source/run_benches.sh" --build-dir "$build" > /dev/full 2> "$work/err" ||
      run_status=$?
    expect_lost "a full device, with a build"
    TMPDIR=$work/tmp start_run "$work/fifo" "$work/err" "${job[@]}"
    read_lines 1
    close_report
    finish_run
    expect_lost "a reader that stops after one line"
    ;;

  second_signal)
    # A build that goes on after SIGTERM: a second signal ends it at once, and the run ends by
    # the first signal, leaving nothing.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_stand_in_build
    write_cmake "$work/bin/cmake" << 'CMAKE'
trap 'echo "cmake: going on after SIGTERM"' TERM
echo "cmake: building"
while :; do
  sleep 1000 &
  wait "$!" || true
done
CMAKE
    PATH=$work/bin:$PATH TMPDIR=$work/tmp start_run "$work/fifo" "$work/err" \
      "$work/checkout/run_benches.sh" --build-dir "$work/build"
    read_until() { # LINE
      local line
      while IFS= read -r -u "$run_out" line; do
        [ "$line" != "$1" ] || return 0
      done
      fail "the report ended before \"$1\""
    }
    read_until "cmake: building"
    kill -s INT -- "-$run_pid"
    read_until "cmake: going on after SIGTERM"
    kill -s INT -- "-$run_pid"
    finish_run
    [ "$run_status" -eq 130 ] || fail "exit status $run_status, expected 130: $(cat "$work/err")"
    expect_empty "$work/tmp" "the run"
    expect_no_process_left "the run"
    ;;

  wrong_command_line)
    # A command line the job does not take: one line of usage, status 2, and nothing made or
    # changed, in TMPDIR, in the mounts or in the build directory.
    mkdir "$work/tmp"
    mounts_before=$(cat /proc/self/mountinfo)
    build_before=$(ls -A "$build")
    for args in "--in-namespace" "--in-namespace $build" "--prebuilt" "--build-dir" \
      "--prebuilt $build extra" "--fast" "$build"; do
      status=0
      # shellcheck disable=SC2086 # the words of the case
      TMPDIR=$work/tmp "$source/run_benches.sh" $args > "$work/out" 2>&1 || status=$?
      [ "$status" -eq 2 ] || fail "$args: exit status $status, expected 2"
      [ "$(wc -l < "$work/out")" -eq 1 ] || fail "$args: not one line: $(cat "$work/out")"
      grep -q "^usage: .*run_benches.sh \[--build-dir BUILD_DIR | --prebuilt BUILD_DIR\]$" \
        "$work/out" || fail "$args: the line is no usage: $(cat "$work/out")"
      [ "$(cat /proc/self/mountinfo)" = "$mounts_before" ] || fail "$args: the mounts changed"
      [ "$(ls -A "$build")" = "$build_before" ] || fail "$args: the build directory changed"
      expect_empty "$work/tmp" "$args"
    done
    ;;

  no_real_namespace)
    # A bwrap that makes no private root and runs its command on the machine: the sandbox's
    # check finds no placed file, and the job says that no namespace can be made, and stops
    # before it runs anything.
    [ "$fixed" -ef "$source" ] && skip "the checkout is at $fixed: the job makes no namespace"
    mkdir "$work/bin" "$work/tmp"
    cat > "$work/bin/bwrap" << 'BWRAP'
#!/bin/sh
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do shift; done
shift
exec "$@"
BWRAP
    chmod +x "$work/bin/bwrap"
    status=0
    PATH=$work/bin:$PATH TMPDIR=$work/tmp "$source/run_benches.sh" --prebuilt "$build" \
      > "$work/out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1: $(cat "$work/out")"
    [ "$(wc -l < "$work/out")" -eq 1 ] || fail "not one line: $(cat "$work/out")"
    grep -q "no private namespace can be made" "$work/out" || fail "$(cat "$work/out")"
    expect_empty "$work/tmp" "the run"
    ;;

  refusals)
    # What the job cannot work with: one line on standard error that names what is wrong and
    # its path, no shell error text, status 1, nothing on standard output, nothing left in
    # TMPDIR. The refusals that concern a build folder come before any build.
    make_checkout "$work/checkout"
    copy_programs "$work/prebuilt"
    copy_programs "$work/no_runner"
    rm "$work/no_runner/tools/run_benches"
    mkdir -p "$work/tmp" "$work/empty" "$work/unconfigured" "$work/locked"
    : > "$work/locked/CMakeCache.txt"
    chmod -R a+rX "$work"
    chmod 1777 "$work/tmp"
    chmod 555 "$work/locked"
    long=$work/tmp
    while [ "${#long}" -lt 4060 ]; do long=$long/$(printf 'd%.0s' {1..200}); done
    mkdir -p "$long"
    as_user=()
    [ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    job=$work/checkout/run_benches.sh
    # what is asked | TMPDIR | the line's start | the path it names
    cases=(
      "--prebuilt $work/missing|$work/tmp|no folder|$work/missing"
      "--build-dir $work/missing|$work/tmp|no folder|$work/missing"
      "--build-dir $work/unconfigured|$work/tmp|is not a configured build folder|$work/unconfigured"
      "--prebuilt $work/empty|$work/tmp|has no list of the programs|$work/empty"
      "--prebuilt $work/no_runner|$work/tmp|has no built runner|$work/no_runner"
      "--prebuilt $work/prebuilt|$work/missing|no folder|$work/missing"
      "--prebuilt $work/prebuilt|$long|TMPDIR is too long for the run's paths|$long"
      "as nobody: --build-dir $work/locked|$work/tmp|cannot write in the build folder|$work/locked"
    )
    for entry in "${cases[@]}"; do
      IFS='|' read -r args tmp expected path <<< "$entry"
      runner=()
      if [[ $args == "as nobody: "* ]]; then
        args=${args#as nobody: }
        runner=("${as_user[@]}")
        "${runner[@]}" true 2> /dev/null || skip "cannot run as nobody"
      fi
      status=0
      # shellcheck disable=SC2086 # the words of the case
      TMPDIR=$tmp "${runner[@]}" "$job" $args > "$work/out" 2> "$work/err" || status=$?
      what="$args with TMPDIR=${tmp:0:60}..."
      [ "$status" -eq 1 ] || fail "$what: exit status $status, expected 1: $(cat "$work/err")"
      [ ! -s "$work/out" ] || fail "$what: standard output: $(cat "$work/out")"
      [ "$(wc -l < "$work/err")" -eq 1 ] || fail "$what: not one line: $(cat "$work/err")"
      line=$(cat "$work/err")
      [[ $line == "run_benches: "*"$expected"* ]] || fail "$what: the line does not say why: $line"
      [[ $line == *"$path"* ]] || fail "$what: the line does not name $path: $line"
      [[ $line != *"line "[0-9]* ]] || fail "$what: shell error text: $line"
      [ -z "$(find "$work/tmp" -name 'run_benches.*')" ] || fail "$what: left in TMPDIR"
    done
    chmod 755 "$work/locked"
    ;;

  through_a_link)
    # The job run through a symbolic link to it, from another folder on PATH, passes.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_checkout "$work/checkout"
    mkdir "$work/bin" "$work/tmp"
    ln -s "$work/checkout/run_benches.sh" "$work/bin/run_benches"
    status=0
    (cd / && PATH=$work/bin:$PATH TMPDIR=$work/tmp run_benches --prebuilt "$build") \
      > "$work/out" 2>&1 || status=$?
    expect_all_pass "$work/out" "$status"
    expect_empty "$work/tmp" "the run"
    ;;

  killed)
    # SIGKILL to the job's process group, as a CI timeout sends it, or to the script alone:
    # during the build (a cmake whose make and compiler go on in processes of their own) and
    # while a program runs. No process of the run is left, and its temporary folder is gone.
    # That every process has ended shows in the report's end: each held standard output open.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_stand_in_build long
    # A build that prints one line and then works on for ever, in three processes deep.
    write_cmake "$work/bin/cmake" << 'CMAKE'
"$(dirname "$0")/make" &
wait
CMAKE
    cat > "$work/bin/make" << 'MAKE'
#!/usr/bin/env bash
"$(dirname "$0")/compiler" &
wait
MAKE
    cat > "$work/bin/compiler" << 'COMPILER'
#!/usr/bin/env bash
echo "compiler: started"
while :; do :; done
COMPILER
    chmod +x "$work/bin/make" "$work/bin/compiler"
    first_report_line="     TESTBENCH: ${program_names[0]}"
    # when | command line | the line to wait for | whom SIGKILL is sent to
    cases=(
      "during the build|--build-dir $work/build|compiler: started|group"
      "while a program runs|--prebuilt $work/build|$first_report_line|group"
      "during the build, to the script alone|--build-dir $work/build|compiler: started|script"
      "while a program runs, to the script alone|--prebuilt $work/build|$first_report_line|script"
    )
    for entry in "${cases[@]}"; do
      IFS='|' read -r what args line whom <<< "$entry"
      # shellcheck disable=SC2086 # the words of the case
      # Standard error goes to the report too: every process of the run holds one of them.
      PATH=$work/bin:$PATH TMPDIR=$work/tmp start_run "$work/fifo" "$work/fifo" \
        "$work/checkout/run_benches.sh" $args
      while IFS= read -r -u "$run_out" seen; do
        [ "$seen" != "$line" ] || break
      done
      [ "$seen" = "$line" ] || fail "$what: the report ended before \"$line\""
      if [ "$whom" = group ]; then
        kill -KILL -- "-$run_pid"
      else
        kill -KILL "$run_pid"
      fi
      # The report ends once every process that holds it has ended.
      timeout 60 cat <&"$run_out" > /dev/null || fail "$what: the report is still open"
      finish_run
      [ "$run_status" -eq 137 ] || fail "$what: exit status $run_status, expected 137"
      expect_no_process_left "$what"
      expect_empty "$work/tmp" "$what"
    done
    ;;

  interrupts_at_fixed_path)
    # Six interrupted runs with the checkout at the fixed path (in a root of this test's
    # namespace), where the job runs the programs without a namespace of its own.
    make_test_root
    make_long_checkout "$root$fixed"
    copy_programs "$root$work/build"
    mkdir -p "$root$work/tmp"
    interrupt_runs 6 "$root$work/tmp" env TMPDIR="$work/tmp" "${in_test_root[@]}" \
      "$fixed/run_benches.sh" --prebuilt "$work/build"
    ;;

  sandbox_under_mnt)
    # The sandbox with the program and the file it places under /mnt: its root hides neither.
    mnt_base
    mkdir -p "$base/programs"
    cp "$build/digital_logic/gates/or/sim/tavisk" "$base/programs/"
    cp "$source/digital_logic/gates/or/sim/data/or_gate_vectors.txt" "$base/vectors.txt"
    status=0
    "$source/tools/sandbox.sh" \
      "$fixed/digital_logic/gates/or/sim/data/or_gate_vectors.txt" "$base/vectors.txt" \
      "$base/programs/tavisk" > "$work/out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status: $(tail -n 4 "$work/out")"
    grep -q -x ' *SUCCESS' "$work/out" || fail "no SUCCESS: $(tail -n 4 "$work/out")"
    ;;

  dangling_link | other_dir | other_link | checkout_at_fixed_path)
    # What is at the fixed path, made inside a private namespace of this test so that the
    # machine's /code is not touched: the job leaves it as it is and runs this checkout's files.
    make_test_root
    # Another tree whose tavisk vectors fail: a run that read it would not pass.
    make_checkout "$root/elsewhere"
    echo "0 0 1" >> "$root/elsewhere/digital_logic/gates/or/sim/data/or_gate_vectors.txt"
    job=$source/run_benches.sh
    case "$scenario" in
      dangling_link) ln -s /nowhere/riscv "$root$fixed" ;;
      other_dir) cp -a "$root/elsewhere" "$root$fixed" ;;
      other_link) ln -s /elsewhere "$root$fixed" ;;
      checkout_at_fixed_path)
        mkdir "$root$fixed"
        mount --bind "$source" "$root$fixed"
        job=$fixed/run_benches.sh
        ;;
    esac
    # What is there, to the checkout's top level when it is the checkout itself.
    look() { (cd "$root/code" && find . -maxdepth "$1" -printf '%p %y %l %s\n' | sort); }
    depth=20
    [ "$scenario" = checkout_at_fixed_path ] && depth=2
    before=$(look "$depth")
    status=0
    TMPDIR=/tmp "${in_test_root[@]}" "$job" --prebuilt "$build" > "$work/out" 2>&1 ||
      status=$?
    expect_all_pass "$work/out" "$status"
    after=$(look "$depth")
    [ "$before" = "$after" ] || fail "the fixed path changed: $before -> $after"
    ;;

  every_command)
    # A signal just before each command that the script's own shell runs, counted by a DEBUG
    # trap (in its functions too): SIGTERM, SIGINT and SIGHUP before every command of a
    # --prebuilt run, SIGINT at every line of the first programs once the runner has the run,
    # and SIGTERM before every command up to the wait while another copy holds the build
    # folder's lock. Each run ends by its signal, with nothing on standard error, its
    # output the start of the whole run's and on whole lines, nothing left in TMPDIR and nothing
    # running.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_checkout "$work/checkout"
    copy_programs "$work/build"
    : > "$work/build/.run_benches.lock"
    mkdir "$work/tmp"
    # counted_run AT SIGNAL ARGS...: the job, with SIGNAL sent to it just before its command AT
    # (none for 0); WORK/commands lists the commands it ran, numbered.
    # Standard output and error go to WORK/out and WORK/err, or to the files out_to and err_to
    # name; this shell's own standard error is
    # quiet meanwhile, as bash would tell there of the signal that ended the run.
    counted_run() {
      : > "$work/commands"
      { __at=$1 __sig=$2 __commands=$work/commands TMPDIR=$work/tmp timeout -s KILL 120 \
        env --default-signal=INT "$BASH" -c 'set -T
          __n=0
          trap '\''if [ "$BASHPID" = "$$" ]; then
              __n=$((__n + 1))
              printf "%s\t%s\n" "$__n" "$BASH_COMMAND" >> "$__commands"
              [ "$__n" != "$__at" ] || kill -s "$__sig" "$$"
            fi'\'' DEBUG
          . "$0" "$@"' "$work/checkout/run_benches.sh" "${@:3}" > "${out_to:-$work/out}" \
          2> "${err_to:-$work/err}"
      } 2> /dev/null
    }
    # expect_cut WHAT STATUS EXPECTED_STATUS: the checks of one signalled run.
    expect_cut() {
      [ "$2" -eq "$3" ] || fail "$1: exit status $2, expected $3: $(tail -n 3 "$work/err")"
      [ ! -s "$work/err" ] || fail "$1: standard error: $(cat "$work/err")"
      if [ -s "$work/out" ]; then
        [ "$(tail -c 1 "$work/out" | od -An -c | tr -d ' ')" = '\n' ] ||
          fail "$1: the output ends in a torn line"
        cmp -s "$work/out" <(head -c "$(stat -c %s "$work/out")" "$work/full") ||
          fail "$1: the output is not the start of the whole run's"
      fi
      expect_empty "$work/tmp" "$1"
      expect_no_process_left "$1"
    }
    status=0
    counted_run 0 none --prebuilt "$work/build" || status=$?
    cat "$work/out" "$work/err" > "$work/full"
    expect_all_pass "$work/full" "$status"
    total=$(wc -l < "$work/commands")
    [ "$total" -gt 10 ] || fail "only $total commands counted"
    signals=(TERM INT HUP) codes=(143 130 129)
    for i in "${!signals[@]}"; do
      for ((at = 1; at <= total; at++)); do
        status=0
        counted_run "$at" "${signals[i]}" --prebuilt "$work/build" || status=$?
        expect_cut "SIG${signals[i]} before command $at of $total" "$status" "${codes[i]}"
      done
    done
    # Once the runner has taken over: SIGINT to the script alone at every line of the first
    # two programs' reports, from the first program's header on.
    job=("$work/checkout/run_benches.sh" --prebuilt "$work/build")
    TMPDIR=$work/tmp "${job[@]}" > "$work/full" 2>&1
    lines=$(grep -n -m 1 -x -F "== ${program_names[2]} (${program_kinds[2]} gate)" "$work/full" |
      cut -d: -f1)
    for ((at = 1; at < lines; at++)); do
      interrupt_at "$at" INT script "$work/tmp" env TMPDIR="$work/tmp" "${job[@]}"
    done
    # With the lock held by a build: the run waits, and goes on once it is let go.
    exec {held}>> "$work/build/.run_benches.lock"
    flock -x "$held"
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    out_to=$work/fifo err_to=$work/fifo counted_run 0 none --prebuilt "$work/build" {held}>&- &
    run_pid=$!
    exec {run_out}< "$work/fifo"
    IFS= read -r -u "$run_out" line || fail "the waiting run said nothing"
    [ "$line" = "run_benches: waiting for another run in $work/build" ] ||
      fail "the first line of a run that waits: $line"
    flock -u "$held"
    cat <&"$run_out" > "$work/rest"
    exec {run_out}<&-
    status=0
    wait "$run_pid" || status=$?
    expect_all_pass "$work/rest" "$status"
    waits=$(grep -n -m 1 -F "$(printf '\twait "$!"')" "$work/commands" | cut -d: -f1)
    [ -n "$waits" ] || fail "no wait for the lock among the commands"
    flock -x "$held"
    for ((at = 1; at <= waits; at++)); do
      status=0
      counted_run "$at" TERM --prebuilt "$work/build" {held}>&- || status=$?
      # The line that says the run waits may come first.
      sed -i '1{/^run_benches: waiting for another run in /d}' "$work/out"
      expect_cut "SIGTERM before command $at of $waits, the lock held" "$status" 143
    done
    exec {held}>&-
    ;;

  small_tmpdir)
    # A report of 1,000,000 cases with TMPDIR on a tmpfs of 1 MiB: the run passes, as nothing
    # of the report is kept there.
    make_checkout "$work/checkout"
    copy_programs "$work/build"
    vectors=$work/checkout/digital_logic/gates/nand/sim/data/nand_gate_vectors.txt
    head -n 1000000 < <(yes $'0 0 1\n0 1 1\n1 0 1\n1 1 0') > "$vectors"
    mkdir "$work/small"
    mount -t tmpfs -o size=1m small_tmpdir "$work/small"
    status=0
    TMPDIR=$work/small "$work/checkout/run_benches.sh" --prebuilt "$work/build" \
      > "$work/out" 2>&1 || status=$?
    expect_all_pass "$work/out" "$status"
    grep -q -E "^${program_names[0]} +1000000 +0  SUCCESS\$" "$work/out" ||
      fail "no row of 1000000 cases: $(tail -n 8 "$work/out")"
    expect_empty "$work/small" "the run"
    umount "$work/small"
    ;;

  shared_build)
    # A build and runs of its programs in one build folder: a --prebuilt run waits while
    # another copy relinks the programs, and a build waits while another copy runs them. Every
    # run passes. The stand-in for cmake removes the programs, as a linker does, and puts them
    # back only when the test says.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_stand_in_build long
    copy_programs "$work/saved"
    mkfifo "$work/go"
    write_cmake "$work/bin/cmake" << CMAKE
for binary in ${program_binaries[*]}; do rm -f "$work/build/\${binary#"$build/"}"; done
echo "cmake: relinking"
read -r _ < "$work/go"
for binary in ${program_binaries[*]}; do
  cp "$work/saved/\${binary#"$build/"}" "$work/build/\${binary#"$build/"}"
done
echo "cmake: relinked"
CMAKE
    # job NAME ARGS...: starts the job with its report on the FIFO WORK/NAME.out, read on the
    # descriptor named NAME_out; its pid is NAME_pid.
    job() {
      local name=$1
      shift
      mkfifo "$work/$name.out"
      PATH=$work/bin:$PATH TMPDIR=$work/tmp "$work/checkout/run_benches.sh" "$@" \
        > "$work/$name.out" 2>&1 &
      printf -v "${name}_pid" %s "$!"
      exec {fd}< "$work/$name.out"
      printf -v "${name}_out" %s "$fd"
    }
    next_line() { # FD
      IFS= read -r -u "$1" line || fail "a report ended early"
    }
    # finish NAME: reads the rest of the report and checks that the run passed.
    finish() {
      local out status=0 fd=${1}_out pid=${1}_pid
      cat <&"${!fd}" > "$work/$1.rest"
      wait "${!pid}" || status=$?
      expect_all_pass "$work/$1.rest" "$status"
    }
    # A run while a build relinks.
    job builder --build-dir "$work/build"
    until [ "${line:-}" = "cmake: relinking" ]; do next_line "$builder_out"; done
    job reader --prebuilt "$work/build"
    next_line "$reader_out"
    [ "$line" = "run_benches: waiting for another run in $work/build" ] ||
      fail "a --prebuilt run did not wait for the build: $line"
    echo go > "$work/go"
    finish builder
    finish reader
    # A build while a run reads the programs, its report held after its first line.
    line=""
    rm -f "$work"/*.out
    job reader --prebuilt "$work/build"
    next_line "$reader_out"
    job builder --build-dir "$work/build"
    until [ "$line" = "run_benches: waiting for another run in $work/build" ]; do
      next_line "$builder_out"
      [ "$line" != "cmake: relinking" ] || fail "a build relinked the programs of a run"
    done
    finish reader
    next_line "$builder_out"
    until [ "$line" = "cmake: relinking" ]; do next_line "$builder_out"; done
    echo go > "$work/go"
    finish builder
    ;;

  cdpath)
    # CDPATH exported, naming a folder with a build and a tmp of its own: a relative --prebuilt,
    # --build-dir and TMPDIR still mean the current folder's.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_checkout "$work/checkout"
    copy_programs "$work/here/build"
    : > "$work/here/build/CMakeCache.txt"
    mkdir -p "$work/here/tmp" "$work/decoy/build" "$work/decoy/tmp" "$work/bin"
    write_cmake "$work/bin/cmake" << 'CMAKE'
echo "cmake: $*"
CMAKE
    for args in "--prebuilt build" "--build-dir build"; do
      status=0
      # shellcheck disable=SC2086 # the words of the case
      (cd "$work/here" && CDPATH=$work/decoy PATH=$work/bin:$PATH TMPDIR=tmp \
        "$work/checkout/run_benches.sh" $args) > "$work/out" 2>&1 || status=$?
      expect_all_pass "$work/out" "$status"
      if [ "$args" = "--build-dir build" ]; then
        grep -q -F "cmake: --build $work/here/build --target" "$work/out" ||
          fail "$args: not built in $work/here/build: $(grep cmake: "$work/out")"
      fi
      [ -z "$(find "$work/decoy" -mindepth 2)" ] || fail "$args: the decoy changed"
    done
    ;;

  build_jobs)
    # The build runs as many jobs as the machine has cores when the caller sets no number, and
    # the caller's number when it does.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_stand_in_build
    write_cmake "$work/bin/cmake" << 'CMAKE'
echo "cmake: jobs ${CMAKE_BUILD_PARALLEL_LEVEL:-none}"
CMAKE
    # CMAKE_BUILD_PARALLEL_LEVEL | the jobs expected
    for entry in "|$(nproc)" "3|3" "1|1"; do
      IFS='|' read -r level expected <<< "$entry"
      status=0
      (if [ -n "$level" ]; then export CMAKE_BUILD_PARALLEL_LEVEL=$level
       else unset CMAKE_BUILD_PARALLEL_LEVEL; fi
       PATH=$work/bin:$PATH TMPDIR=$work/tmp "$work/checkout/run_benches.sh" \
         --build-dir "$work/build") > "$work/out" 2>&1 || status=$?
      expect_all_pass "$work/out" "$status"
      grep -q -x "cmake: jobs $expected" "$work/out" ||
        fail "CMAKE_BUILD_PARALLEL_LEVEL=${level:-(unset)}: $(grep cmake: "$work/out")"
    done
    ;;

  ctrl_z)
    # Ctrl-Z in a terminal while two compilers of the build run: every compiler has stopped
    # when the shell sees the job stopped, and fg takes the run to its end with status 0.
    [ "$fixed" -ef "$source" ] || namespaces_work || skip "no private namespace can be made"
    make_stand_in_build
    write_cmake "$work/bin/cmake" << 'CMAKE'
"$(dirname "$0")/compiler" first &
wait
CMAKE
    # The first compiler starts the second; each works until the test lets them go.
    cat > "$work/bin/compiler" << COMPILER
#!/usr/bin/env bash
[ "\$1" = second ] || "\$0" second &
echo "compiler: \$1 started"
while [ ! -e "$work/go" ]; do :; done
wait
COMPILER
    cat > "$work/check" << CHECK
#!/usr/bin/env bash
# While the job is stopped: every process of the two compilers is stopped too (the first one's
# shell and the fork that starts the second among them). Then they may go on.
n=0 status=0
for dir in /proc/[0-9]*; do
  grep -q -a -F "$work/bin/compiler" "\$dir/cmdline" 2> /dev/null || continue
  stat=\$(cat "\$dir/stat" 2> /dev/null) || continue
  state=\${stat##*) }
  state=\${state%% *}
  if [ "\$state" != T ]; then
    echo "CHECK: a compiler runs (\$state): \$(tr '\0' ' ' < "\$dir/cmdline")"
    status=1
  fi
  n=\$((n + 1))
done
[ "\$n" -ge 2 ] || { echo "CHECK: \$n compiler processes found"; status=1; }
touch "$work/go"
exit "\$status"
CHECK
    chmod +x "$work/bin/compiler" "$work/check"
    status=0
    PATH=$work/bin:$PATH TMPDIR=$work/tmp "$build/tests/hostile/pty_job" \
      "compiler: second started" "$work/check" \
      "$work/checkout/run_benches.sh" --build-dir "$work/build" > "$work/out" 2>&1 || status=$?
    ! grep -q "^CHECK:" "$work/out" || fail "$(grep "^CHECK:" "$work/out")"
    expect_all_pass "$work/out" "$status"
    expect_empty "$work/tmp" "the run"
    ;;

  *)
    fail "no scenario $scenario"
    ;;
esac
echo "PASS: $scenario"
