#!/usr/bin/env bash
# Runs each of the five test bench programs on its shipped test vectors under valgrind memcheck,
# in the programs' sandbox (root, util-linux). Fails on any memory error, on anything definitely
# lost, and on a run that does not end in SUCCESS.
#
#   tests/hostile/memcheck.sh [BUILD_DIR]   (default build/default; configured and built if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
sandbox=$root/tests/programs/sandbox_run.sh
command -v valgrind > /dev/null || { echo "memcheck: valgrind is missing" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)" --target pelmora sulvane tavisk quenlow dromely

# The sandbox shares /tmp and /usr with the machine, so valgrind and a copy of the program
# placed under /tmp are both there.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for entry in pelmora:not sulvane:xnor tavisk:or quenlow:nor dromely:nand; do
  program=${entry%%:*} kind=${entry##*:}
  relative=digital_logic/gates/$kind/sim/data/${kind}_gate_vectors.txt
  cp "$build/digital_logic/gates/$kind/sim/$program" "$work/$program"
  rc=0
  "$sandbox" "/code/vlsi/riscv/$relative" "$root/$relative" /usr/bin/valgrind --tool=memcheck \
    --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --log-file="$work/$program.log" "$work/$program" \
    > "$work/$program.out" || rc=$?
  summary=$(grep -h "ERROR SUMMARY" "$work/$program.log" | sed 's/^==[0-9]*== //')
  if [ "$rc" -ne 0 ] || ! grep -qx "         SUCCESS" "$work/$program.out" \
      || grep -q "\[FAIL\]" "$work/$program.out"; then
    echo "$program: FAILED (exit status $rc) $summary"
    cat "$work/$program.log"
    status=1
  else
    echo "$program: $(grep -c 'Expeced' "$work/$program.out") cases, $summary"
  fi
done
exit $status
