#!/usr/bin/env bash
# Runs the test bench programs of the build's list and the floor (or_floor) on the same generated
# vector files, in the sandbox the program tests use, and prints one table: instructions per case
# (callgrind), their ratio to the floor's, wall-clock cases per second and peak resident
# memory. Also checks every output: tavisk's byte for byte against the floor's, every
# program's case and failure counts against the generator's, and that the heap is not used
# per case (memcheck's allocation count must not grow with the number of cases).
#
#   bench/run_benchmarks.sh [--smoke] [--build DIR]
#
# --smoke runs small files once, for CI. Timing never makes the script fail: only a wrong
# output, a growing allocation count or a tool that does not work does. Needs the sandbox
# (bubblewrap), valgrind and GNU time; the build must hold the programs and bench/ targets.
set -euo pipefail

repo=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)
. "$repo/tools/programs.sh"
build=$repo/build/default
smoke=0
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1 ;;
    --build) build=$(cd "$2" && pwd -P); shift ;;
    *) echo "usage: $0 [--smoke] [--build DIR]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$smoke" = 1 ]; then
  n_count=2000 n_wall=20000 n_small=2000 n_big=50000 runs=1 n_heap1=100 n_heap2=1000
else
  n_count=100000 n_wall=1000000 n_small=100000 n_big=10000000 runs=5 n_heap1=1000 n_heap2=10000
fi

fail() {
  echo "run_benchmarks: $*" >&2
  exit 1
}

for tool in valgrind /usr/bin/time bwrap sha256sum awk; do
  command -v "$tool" > /dev/null || fail "$tool is missing (Debian: valgrind, time, bubblewrap)"
done

read_programs "$build" || fail "$build has no list of the programs (cmake --preset default)"
# The path each gate kind's program reads; the floor runs last, on the OR bench's file.
declare -A dest_of
for i in "${!program_names[@]}"; do
  dest_of[${program_kinds[i]}]=${program_vectors[i]}
done
[ -n "${dest_of[or]:-}" ] || fail "the list has no OR gate's program, whose file the floor reads"
program_names+=(or_floor) program_kinds+=(or) program_binaries+=("$build/bench/or_floor")

work=$(mktemp -d "${TMPDIR:-/tmp}/riscv_bench.XXXXXX")
remove_on_exit "$work"
stage=$work/stage
mkdir -p "$stage" "$work/data" "$work/out"
# Programs and the probe in one directory: the sandbox makes only the program's directory
# visible, and here the program it runs is the probe.
cp "$repo/bench/probe.sh" "$stage/"
for i in "${!program_names[@]}"; do
  [ -x "${program_binaries[i]}" ] ||
    fail "${program_binaries[i]} is not built (cmake --build --preset default)"
  cp "${program_binaries[i]}" "$stage/${program_names[i]}"
done
gen=$build/bench/vector_gen
[ -x "$gen" ] || fail "$gen is not built"

# sandboxed NAME KIND FILE MODE RESULT: the probe in the programs' sandbox, with FILE at the
# program's fixed path and the work folder writable for the probe's results.
sandboxed() {
  "$repo/tools/sandbox.sh" --writable "$work" "${dest_of[$2]}" "$3" "$stage/probe.sh" "$4" "$5" "$1"
}

# data KIND CASES: the vector file (generated once) and its deliberate failures.
data() {
  local file=$work/data/$1_$2.txt
  if [ ! -f "$file" ]; then
    "$gen" "$1" "$2" "$file" > "$file.failures" || fail "vector_gen $1 $2 failed"
  fi
  echo "$file"
}
empty=$work/data/empty.txt
: > "$empty"

# check_output NAME OUT CASES FAILURES: the case lines and the summary block agree with the
# generator.
check_output() {
  local bad=""
  read_report "$2" || fail "$1: cannot read $2"
  if [ "$report_in_order" != 1 ]; then
    bad="the cases are not numbered in order"
  elif [ "$report_cases" != "$3" ]; then
    bad="$report_cases case lines, expected $3"
  elif [ "$report_failed_cases" != "$4" ]; then
    bad="$report_failed_cases failed cases, expected $4"
  elif [ "$4" = 0 ] && [ "$report_summary" != SUCCESS ]; then
    bad="no SUCCESS line"
  elif [ "$4" != 0 ] && [ "$report_summary" != "$4" ]; then
    bad="the summary says ${report_summary:-nothing}"
  fi
  [ -z "$bad" ] || fail "$1: wrong output in $2: $bad"
}

declare -A ipc rate rss_small rss_big heap
floor_ipc=

instructions() { awk '/^summary:/ { print $2 }' "$1"; }

for i in "${!program_names[@]}"; do
  name=${program_names[i]} kind=${program_kinds[i]}
  echo "== $name" >&2
  counted=$(data "$kind" "$n_count")
  failures=$(cat "$counted.failures")

  # Instructions: the run on the file minus the run on an empty file.
  sandboxed "$name" "$kind" "$empty" callgrind "$work/out/$name.cg0" > "$work/out/$name.empty" ||
    fail "$name under callgrind (empty file) failed"
  sandboxed "$name" "$kind" "$counted" callgrind "$work/out/$name.cg1" > "$work/out/$name.cg.out" ||
    fail "$name under callgrind failed"
  check_output "$name" "$work/out/$name.empty" 0 0
  check_output "$name" "$work/out/$name.cg.out" "$n_count" "$failures"
  i0=$(instructions "$work/out/$name.cg0") i1=$(instructions "$work/out/$name.cg1")
  [ -n "$i0" ] && [ -n "$i1" ] || fail "$name: no callgrind summary"
  ipc[$name]=$(awk -v a="$i0" -v b="$i1" -v n="$n_count" 'BEGIN { printf "%.1f", (b - a) / n }')

  # Peak resident memory, and the outputs of plain runs.
  small=$(data "$kind" "$n_small")
  sandboxed "$name" "$kind" "$small" rss "$work/out/$name.rss1" > "$work/out/$name.small" ||
    fail "$name failed on $n_small cases"
  check_output "$name" "$work/out/$name.small" "$n_small" "$(cat "$small.failures")"
  big=$(data "$kind" "$n_big")
  sandboxed "$name" "$kind" "$big" rss "$work/out/$name.rss2" |
    tee >(sha256sum > "$work/out/$name.big.sha") > "$work/out/$name.big.head" ||
    fail "$name failed on $n_big cases"
  rss_small[$name]=$(tail -n 1 "$work/out/$name.rss1")
  rss_big[$name]=$(tail -n 1 "$work/out/$name.rss2")
  # Keep only the big output's summary counts on disk.
  check_output "$name" "$work/out/$name.big.head" "$n_big" "$(cat "$big.failures")"
  : > "$work/out/$name.big.head"

  # Wall clock: the median of the runs' cases per second; output goes to /dev/null.
  wall=$(data "$kind" "$n_wall")
  rates=()
  for ((r = 0; r < runs; r++)); do
    sandboxed "$name" "$kind" "$wall" wall "$work/out/$name.wall" > /dev/null ||
      fail "$name failed on $n_wall cases"
    rates+=("$(awk -v n="$n_wall" '{ printf "%.0f\n", n / ($2 - $1) }' "$work/out/$name.wall")")
  done
  rate[$name]=$(printf '%s\n' "${rates[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

  # Heap: the allocation count of a run must not depend on the number of cases.
  counts=()
  for n in "$n_heap1" "$n_heap2"; do
    sandboxed "$name" "$kind" "$(data "$kind" "$n")" memcheck "$work/out/$name.mc" > /dev/null ||
      fail "$name under memcheck failed"
    c=$(awk '/total heap usage:/ { gsub(",", "", $5); print $5 }' "$work/out/$name.mc")
    [ -n "$c" ] || fail "$name: no memcheck heap summary"
    counts+=("$c")
  done
  heap[$name]="${counts[0]}/${counts[1]}"
  [ "${counts[0]}" = "${counts[1]}" ] ||
    fail "$name allocates per case: ${counts[0]} allocations on $n_heap1 cases, ${counts[1]} on $n_heap2"
done

# tavisk and the floor: the same bytes on every file.
cmp -s "$work/out/tavisk.cg.out" "$work/out/or_floor.cg.out" || fail "tavisk and or_floor differ on $n_count cases"
cmp -s "$work/out/tavisk.small" "$work/out/or_floor.small" || fail "tavisk and or_floor differ on $n_small cases"
cmp -s "$work/out/tavisk.empty" "$work/out/or_floor.empty" || fail "tavisk and or_floor differ on an empty file"
cmp -s "$work/out/tavisk.big.sha" "$work/out/or_floor.big.sha" || fail "tavisk and or_floor differ on $n_big cases"

floor_ipc=${ipc[or_floor]}
mode=full
[ "$smoke" = 1 ] && mode=smoke
echo
echo "mode $mode: instructions on $n_count cases, cases/s median of $runs on $n_wall, heap allocations on $n_heap1/$n_heap2 cases"
printf '%-9s %9s %10s %9s %12s %13s %13s %11s\n' program cases instr/case x_floor cases/s \
  "rss_${n_small}" "rss_${n_big}" allocs
for name in "${program_names[@]}"; do
  ratio=$(awk -v a="${ipc[$name]}" -v b="$floor_ipc" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-9s %9s %10s %9s %12s %10s KiB %10s KiB %11s\n' "$name" "$n_count" "${ipc[$name]}" \
    "$ratio" "${rate[$name]}" "${rss_small[$name]}" "${rss_big[$name]}" "${heap[$name]}"
done
echo "tavisk's output equals the floor's byte for byte on every file."
