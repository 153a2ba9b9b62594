#!/usr/bin/env bash
# Runs each test bench program of the build's list on its shipped test vectors under valgrind
# memcheck, in the programs' sandbox. Fails on any memory error, on anything definitely lost,
# and on a run that does not end in SUCCESS.
#
#   tests/hostile/memcheck.sh [BUILD_DIR]   (default build/default; configured and built if needed)
set -euo pipefail
root=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd -P)
. "$root/tools/programs.sh"
build=${1:-$root/build/default}
command -v valgrind > /dev/null || { echo "memcheck: valgrind is missing" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
build=$(cd "$build" && pwd -P)
read_programs "$build" || { echo "memcheck: $build has no list of the programs" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${program_names[@]}"

# The sandbox shows /usr, so valgrind is there, and the work folder, where a copy of each
# program runs and valgrind writes its log.
work=$(mktemp -d "${TMPDIR:-/tmp}/memcheck.XXXXXX")
remove_on_exit "$work"
status=0
for i in "${!program_names[@]}"; do
  program=${program_names[i]} vectors=${program_vectors[i]}
  cp "${program_binaries[i]}" "$work/$program"
  rc=0
  "$root/tools/sandbox.sh" --writable "$work" "$vectors" "$root${vectors#"$fixed_checkout"}" \
    /usr/bin/valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite --log-file="$work/$program.log" \
    "$work/$program" > "$work/$program.out" || rc=$?
  summary=$(grep -h "ERROR SUMMARY" "$work/$program.log" | sed 's/^==[0-9]*== //' || true)
  read_report "$work/$program.out"
  if [ "$rc" -ne 0 ] || [ "$report_summary" != SUCCESS ] || [ "$report_failed_cases" -ne 0 ]; then
    echo "$program: FAILED (exit status $rc) $summary"
    cat "$work/$program.log"
    status=1
  else
    echo "$program: $report_cases cases, $summary"
  fi
done
exit $status
