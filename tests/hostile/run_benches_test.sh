#!/usr/bin/env bash
# Tests of the main job, run_benches.sh, on the programs already built (and of the program
# tests' sandbox where it shares the job's code for a private root):
#
#   run_benches_test.sh SCENARIO SOURCE_DIR BUILD_DIR
#
# Exit status 0 passes, 77 skips (with the reason), anything else fails.
set -euo pipefail

scenario=$1 source=$(cd "$2" && pwd -P) build=$(cd "$3" && pwd -P)
. "$source/tools/system_root.sh"
fixed=/code/vlsi/riscv
kinds=(not xnor or nor nand)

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
    any_tmpdir | no_real_namespace | sandbox_under_mnt)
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

# The summary of a run that passed: five rows with no failed case, and the status.
expect_all_pass() { # OUTPUT_FILE STATUS
  [ "$2" -eq 0 ] || fail "exit status $2, expected 0: $(tail -n 8 "$1")"
  local rows
  rows=$(grep -c -E '^(pelmora|sulvane|tavisk|quenlow|dromely) +[0-9]+ +0  SUCCESS$' "$1" || true)
  [ "$rows" -eq 5 ] || fail "$rows of 5 programs reported SUCCESS: $(tail -n 8 "$1")"
}

# The smallest checkout that the job needs when the programs are built: itself and the vectors.
make_checkout() { # DIR
  local k
  mkdir -p "$1"
  cp "$source/run_benches.sh" "$1/"
  mkdir -p "$1/tools"
  cp "$source/tools/system_root.sh" "$1/tools/"
  for k in "${kinds[@]}"; do
    mkdir -p "$1/digital_logic/gates/$k/sim/data"
    cp "$source/digital_logic/gates/$k/sim/data/${k}_gate_vectors.txt" "$1/digital_logic/gates/$k/sim/data/"
  done
}

# A copy of the five built programs in DIR, laid out as in the build directory.
copy_programs() { # DIR
  local entry dir
  for entry in pelmora:not sulvane:xnor tavisk:or quenlow:nor dromely:nand; do
    dir=digital_logic/gates/${entry##*:}/sim
    mkdir -p "$1/$dir"
    cp "$build/$dir/${entry%%:*}" "$1/$dir/"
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
read_lines() { # COUNT
  local line n=0
  while [ "$n" -lt "$1" ] && IFS= read -r -u "$run_out" line; do
    n=$((n + 1))
  done
  [ "$n" -eq "$1" ] || fail "the report ended after $n lines"
}
# Stops reading the report: the run's next write fails.
close_report() {
  exec {run_out}<&-
  run_out=""
}
# Reads the rest of the report (unless it was closed) and sets run_status. Standard error is
# quiet meanwhile: bash would tell there of a run that a signal ended.
finish_run() {
  run_status=0
  {
    if [ -n "$run_out" ]; then
      cat <&"$run_out" > /dev/null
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

# interrupt_runs COUNT TMP COMMAND...: runs COMMAND (the job, whose TMPDIR is TMP as seen from
# here) once to its end, then COUNT times, each interrupted when its report has reached a chosen
# line, spread from the first to 3000 lines before the end (more than a pipe holds: the run
# still goes on then). SIGINT, SIGTERM and SIGHUP take turns, sent to the run's process group
# (as a terminal does) or to the script alone (as kill does). Each run ends by its signal and
# leaves nothing: no file in TMPDIR, no process. While it runs, TMPDIR holds one folder.
interrupt_runs() {
  local count=$1 tmp=$2 status=0 total i at what
  local -a signals=(INT TERM HUP) codes=(130 143 129)
  shift 2
  "$@" > "$work/full" 2>&1 || status=$?
  expect_all_pass "$work/full" "$status"
  total=$(wc -l < "$work/full")
  for ((i = 0; i < count; i++)); do
    at=$((1 + i * (total - 3000) / (count - 1)))
    start_run "$work/fifo" "$work/err" "$@"
    read_lines "$at"
    [ "$(ls -A "$tmp" | wc -l)" -eq 1 ] ||
      fail "at line $at TMPDIR holds not one folder: $(ls -A "$tmp")"
    what="SIG${signals[i % 3]} to the process group at line $at"
    if ((i % 2)); then
      what="SIG${signals[i % 3]} to the script at line $at"
      kill -s "${signals[i % 3]}" "$run_pid"
    else
      kill -s "${signals[i % 3]}" -- "-$run_pid"
    fi
    finish_run
    [ "$run_status" -eq "${codes[i % 3]}" ] ||
      fail "$what: exit status $run_status, expected ${codes[i % 3]}: $(cat "$work/err")"
    expect_empty "$tmp" "$what"
    expect_no_process_left "$what"
  done
}

# A root for chroot in WORK/root, on a tmpfs of this test's private namespace: the machine's
# system directories, this checkout and the build directory at their paths, and its own /tmp
# and /mnt.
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

# Sets base to a folder under /mnt for this test's files: /mnt itself, on a tmpfs of this test's
# namespace, unless the checkout, the build or the test's work folder is under /mnt already.
mnt_base() {
  base=/mnt
  case "$source/:$build/:$work/" in
    /mnt/* | */:/mnt/*) base=$work/mnt ;;
    *) mount -t tmpfs test_mnt /mnt ;;
  esac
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
    # The job as nobody, from a checkout and programs that nobody may only read.
    make_checkout "$work/checkout"
    copy_programs "$work/build"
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
    # An unshare that fails as it does where user namespaces are not allowed.
    mkdir "$work/bin"
    printf '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n' \
      > "$work/bin/unshare"
    chmod +x "$work/bin/unshare"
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
    make_checkout "$work/checkout"
    copy_programs "$work/build"
    mkdir "$work/bin" "$work/tmp"
    cat > "$work/bin/cmake" << 'CMAKE'
#!/usr/bin/env bash
trap 'echo "cmake: going on after SIGTERM"' TERM
echo "cmake: building"
while :; do
  sleep 1000 &
  wait "$!" || true
done
CMAKE
    chmod +x "$work/bin/cmake"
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

  internal_step)
    # The private namespace's step is no option: asked for on the machine, it changes no mount
    # and makes nothing, says so in one line and exits 2.
    mkdir "$work/tmp"
    mounts_before=$(cat /proc/self/mountinfo)
    for args in "--in-namespace" "--in-namespace $build" "--in-namespace $build --probe"; do
      status=0
      # shellcheck disable=SC2086 # the words of the case
      TMPDIR=$work/tmp "$source/run_benches.sh" $args > "$work/out" 2>&1 || status=$?
      [ "$status" -eq 2 ] || fail "$args: exit status $status, expected 2"
      [ "$(wc -l < "$work/out")" -eq 1 ] || fail "$args: not one line: $(cat "$work/out")"
      grep -q "runs only in the run's own namespace" "$work/out" ||
        fail "$args: the line does not say why: $(cat "$work/out")"
      [ "$(cat /proc/self/mountinfo)" = "$mounts_before" ] || fail "$args: the mounts changed"
      expect_empty "$work/tmp" "$args"
    done
    ;;

  no_real_namespace)
    # An unshare that makes no namespace, in this test's own: the step that makes the private
    # root finds itself in its caller's namespace, so it mounts nothing; the job says that no
    # namespace can be made, and stops.
    [ "$fixed" -ef "$source" ] && skip "the checkout is at $fixed: the job makes no namespace"
    mkdir "$work/bin" "$work/tmp"
    cat > "$work/bin/unshare" << 'UNSHARE'
#!/bin/sh
while [ "$#" -gt 0 ]; do
  case $1 in --propagation) shift 2 ;; -*) shift ;; *) break ;; esac
done
exec "$@"
UNSHARE
    chmod +x "$work/bin/unshare"
    mounts_before=$(cat /proc/self/mountinfo)
    status=0
    PATH=$work/bin:$PATH TMPDIR=$work/tmp "$source/run_benches.sh" --prebuilt "$build" \
      > "$work/out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1: $(cat "$work/out")"
    grep -q "no private namespace can be made" "$work/out" || fail "$(cat "$work/out")"
    [ "$(cat /proc/self/mountinfo)" = "$mounts_before" ] || fail "the mounts changed"
    expect_empty "$work/tmp" "the run"
    ;;

  interrupts_at_fixed_path)
    # Six interrupted runs with the checkout at the fixed path (in a root of this test's
    # namespace), where the job runs the programs without a namespace of its own.
    make_test_root
    make_long_checkout "$root$fixed"
    copy_programs "$root$work/build"
    mkdir -p "$root$work/tmp"
    interrupt_runs 6 "$root$work/tmp" env TMPDIR="$work/tmp" chroot "$root" \
      "$fixed/run_benches.sh" --prebuilt "$work/build"
    ;;

  sandbox_under_mnt)
    # The program tests' sandbox, which shares the job's code for a private root, with the
    # program and the file it places under /mnt: its root hides neither.
    mnt_base
    mkdir -p "$base/programs"
    cp "$build/digital_logic/gates/or/sim/tavisk" "$base/programs/"
    cp "$source/digital_logic/gates/or/sim/data/or_gate_vectors.txt" "$base/vectors.txt"
    status=0
    "$source/tests/programs/sandbox_run.sh" \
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
    TMPDIR=/tmp chroot "$root" "$job" --prebuilt "$build" > "$work/out" 2>&1 || status=$?
    expect_all_pass "$work/out" "$status"
    after=$(look "$depth")
    [ "$before" = "$after" ] || fail "the fixed path changed: $before -> $after"
    ;;

  *)
    fail "no scenario $scenario"
    ;;
esac
echo "PASS: $scenario"
