# Sourced by the scripts that run the test bench programs (bash): where the programs read their
# files, the build's list of the programs, and how a program's report reads.

# Where the programs read their test-vector files: a path below it is the same path below a
# checkout.
fixed_checkout=/code/vlsi/riscv

# read_programs BUILD_DIR: sets the arrays program_names, program_kinds, program_vectors (the
# fixed path each program reads) and program_binaries (absolute paths) from the list that the
# build writes, BUILD_DIR/bench_programs.txt. Fails when the list is missing or empty.
read_programs() {
  local name kind vectors binary
  program_names=() program_kinds=() program_vectors=() program_binaries=()
  [ -f "$1/bench_programs.txt" ] || return 1
  while IFS=$'\t' read -r name kind vectors binary; do
    [ -n "$name" ] || continue
    program_names+=("$name")
    program_kinds+=("$kind")
    program_vectors+=("$vectors")
    program_binaries+=("$1/$binary")
  done < "$1/bench_programs.txt"
  [ "${#program_names[@]}" -gt 0 ]
}

# read_report FILE: reads a program's report and sets report_cases (its case lines),
# report_failed_cases (those marked [FAIL]), report_in_order (1 when the cases are numbered 1,
# 2, 3, ... in order, else 0) and report_summary (SUCCESS, the N of "N TEST(S) FAILED", or empty
# when the report has no summary block).
read_report() {
  local counts
  counts=$(LC_ALL=C awk '
    /^ *-?[0-9]+: Expeced:.* Actual:.*  \[(OK|FAIL)\] *$/ {
      n++
      if ($0 ~ /\[FAIL\] *$/) f++
      if ($1 != n ":") unordered = 1
      next
    }
    /^ *SUCCESS$/ { summary = "SUCCESS"; next }
    /^ *[0-9]+ TEST\(S\) FAILED$/ { summary = $1 }
    END { printf "%d %d %d %s\n", n, f, !unordered, summary }' "$1") || return 1
  read -r report_cases report_failed_cases report_in_order report_summary <<< "$counts"
}

# remove_on_exit DIR: removes DIR when the script ends, also by SIGINT, SIGTERM or SIGHUP, which
# then end the script as they would have.
remove_on_exit() {
  local sig dir
  dir=$(printf %q "$1")
  # shellcheck disable=SC2064 # the folder is named now
  trap "rm -rf -- $dir" EXIT
  for sig in INT TERM HUP; do
    # shellcheck disable=SC2064
    trap "trap '' INT TERM HUP; rm -rf -- $dir; trap - $sig EXIT; kill -s $sig \$\$" "$sig"
  done
}
