#!/bin/bash
# Runs one program inside the sandbox, next to which it is staged, under one measuring tool.
#
#   probe.sh MODE RESULT PROGRAM
#
# MODE is plain (just run), wall (start and end times into RESULT, output dropped), rss (GNU
# time's peak resident set in KiB into RESULT), callgrind (its profile into RESULT) or
# memcheck (its log into RESULT). The program's standard output is this script's.
set -eu
mode=$1 result=$2 program=$(dirname "$0")/$3
case "$mode" in
  plain) exec "$program" ;;
  wall)
    start=$EPOCHREALTIME
    "$program" > /dev/null
    end=$EPOCHREALTIME
    echo "$start $end" > "$result"
    ;;
  rss) exec /usr/bin/time -f %M -o "$result" "$program" ;;
  callgrind) exec valgrind -q --tool=callgrind --callgrind-out-file="$result" "$program" ;;
  memcheck) exec valgrind --tool=memcheck --leak-check=no --log-file="$result" "$program" ;;
  *) echo "probe.sh: unknown mode $mode" >&2; exit 2 ;;
esac
