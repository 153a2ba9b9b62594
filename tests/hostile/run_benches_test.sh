#!/usr/bin/env bash
# Tests of the main job, run_benches.sh, on the programs already built:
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

# The scenarios about what is at the fixed path run in a private namespace of their own.
case "$scenario" in
  dangling_link | other_dir | other_link | checkout_at_fixed_path)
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
    for entry in pelmora:not sulvane:xnor tavisk:or quenlow:nor dromely:nand; do
      dir=$work/build/digital_logic/gates/${entry##*:}/sim
      mkdir -p "$dir"
      cp "$build/digital_logic/gates/${entry##*:}/sim/${entry%%:*}" "$dir/"
    done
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

  dangling_link | other_dir | other_link | checkout_at_fixed_path)
    # What is at the fixed path, made inside a private namespace of this test so that the
    # machine's /code is not touched: the job leaves it as it is and runs this checkout's files.
    root=$work/root
    mkdir "$root"
    mount -t tmpfs test_root "$root"
    bind_system_dirs "$root" usr etc dev proc
    mkdir -p "$root/tmp" "$root/mnt" "$root$source" "$root$build" "$root/code/vlsi"
    chmod 1777 "$root/tmp"
    mount --bind "$source" "$root$source"
    mount --bind "$build" "$root$build"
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
