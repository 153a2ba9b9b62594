#!/usr/bin/env bash
# The main job: build the five test bench programs, make their test-vector files readable at
# their fixed absolute paths under /code/vlsi/riscv, and run them one after the other.
#
# The programs read /code/vlsi/riscv/digital_logic/gates/<kind>/sim/data/<kind>_gate_vectors.txt.
# When this checkout is not at /code/vlsi/riscv, that path is made a symbolic link to it;
# anything else already there is left alone and the script stops.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
fixed=/code/vlsi/riscv
programs=(pelmora:not sulvane:xnor tavisk:or quenlow:nor dromely:nand)

cd "$repo"
cmake --preset default > /dev/null
cmake --build --preset default --target pelmora sulvane tavisk quenlow dromely > /dev/null

if [ "$(readlink -f "$fixed" 2> /dev/null || true)" != "$repo" ]; then
  # A link left behind by a checkout that no longer exists points nowhere: it is replaced.
  if [ -L "$fixed" ] && [ ! -e "$fixed" ]; then
    rm "$fixed"
  fi
  if [ -e "$fixed" ] || [ -L "$fixed" ]; then
    echo "run_benches: $fixed exists and is not this checkout ($repo)." >&2
    echo "run_benches: it is left as it is; move it away or run the checkout that is there." >&2
    exit 1
  fi
  mkdir -p "$(dirname "$fixed")"
  ln -s "$repo" "$fixed"
  echo "run_benches: $fixed now points at $repo"
fi

status=0
for entry in "${programs[@]}"; do
  name=${entry%%:*}
  kind=${entry##*:}
  echo "== $name ($kind gate)"
  "$repo/build/default/digital_logic/gates/$kind/sim/$name" || status=$?
done
exit "$status"
