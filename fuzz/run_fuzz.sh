#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz, clang with libFuzzer and sanitizers) and runs each from
# its seed corpus for a bounded time. Fails on any finding; the input that found it is left in
# build/fuzz/artifacts and belongs, once fixed, in the target's seed corpus.
#
#   fuzz/run_fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

mkdir -p "$build/artifacts"
status=0
for target in reader_fuzz text_decoding_fuzz ostrand_fuzz; do
  echo "== $target, $seconds s"
  # New inputs go to a scratch corpus; the seeds in the repository are only read.
  scratch="$build/corpus/$target"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$scratch" "$root/fuzz/corpus/$target" > "$build/$target.log" 2>&1; then
    echo "$target: finding; see $build/$target.log"
    tail -n 40 "$build/$target.log"
    status=1
    continue
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$build/$target.log" || tail -n 5 "$build/$target.log"
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$build/$target.log"
done
exit $status
