#!/usr/bin/env bash
# Runs a program with a file placed at a fixed absolute path, in a private root that bubblewrap
# makes: the machine's own files at that path are neither read nor changed.
#
#   sandbox.sh [--writable DIR]... DEST SOURCE PROGRAM [ARGUMENTS...]
#   sandbox.sh --check
#
# DEST is the absolute path the program reads. SOURCE is a file whose copy is placed there, or
# one of
#   -none        nothing at DEST
#   -dir         a directory at DEST
#   -dangling    a symbolic link at DEST that points nowhere
#   -unreadable  a file that the program may not read
#   -read-error  a file that opens but whose first read fails (a link to /proc/self/mem)
# The root holds the machine's /usr (with /bin, /sbin and the library folders as the machine has
# them), /etc, a /dev and a /proc of its own, the machine's /tmp and each DIR, writable, and the
# program's folder, read-only. The program runs with no capabilities, in namespaces of its own;
# it dies with this script.
#
# To its caller the sandbox stands for the program: SIGINT, SIGTERM and SIGHUP sent to this
# script reach the program, and the program's exit status is this script's, or, when a signal
# ended the program, that signal ends this script too.
#
# --check places a file and looks for it, and prints why the sandbox cannot start when it
# cannot (exit status 1). Needs bubblewrap (bwrap), and root or, for an ordinary user, user
# namespaces.
set -euo pipefail
# With CDPATH set, cd prints where it went, and a relative DIR could name another folder.
unset CDPATH

fail() {
  echo "sandbox: $*" >&2
  exit 2
}

command -v bwrap > /dev/null || fail "bubblewrap (bwrap) is not installed"

# The root: the machine's system folders, and a /dev, a /proc and namespaces of its own.
root=(--die-with-parent --unshare-all --cap-drop ALL --ro-bind /usr /usr --ro-bind /etc /etc
      --dev /dev --proc /proc --bind /tmp /tmp)
for dir in bin sbin lib lib32 lib64 libx32; do
  if [ -L "/$dir" ]; then
    root+=(--symlink "$(readlink "/$dir")" "/$dir")
  elif [ -d "/$dir" ]; then
    root+=(--ro-bind "/$dir" "/$dir")
  fi
done

if [ "${1:-}" = --check ]; then
  [ "$#" -eq 1 ] || fail "usage: $0 --check"
  if ! why=$(bwrap "${root[@]}" --file 3 /sandbox/probe -- /bin/sh -c 'test -f /sandbox/probe' \
    3< /dev/null 2>&1); then
    echo "sandbox: cannot start here (it needs root, or user namespaces for an ordinary user):" \
      "${why:-the probe found no file}" >&2
    exit 1
  fi
  exit 0
fi

while [ "${1:-}" = --writable ]; do
  [ "$#" -ge 2 ] && [ -d "$2" ] || fail "--writable needs a folder: ${2:-}"
  dir=$(cd "$2" && pwd -P)
  root+=(--bind "$dir" "$dir")
  shift 2
done
if [ "$#" -lt 3 ]; then
  fail "usage: $0 [--writable DIR]... DEST SOURCE PROGRAM [ARGUMENTS...]"
fi
dest=$1 source=$2 program=$3
shift 3
case "$dest" in /*) ;; *) fail "DEST must be an absolute path: $dest" ;; esac

progdir=$(dirname "$(readlink -f "$program")")
program=$progdir/$(basename "$program")
root+=(--ro-bind "$progdir" "$progdir" --dir "$(dirname "$dest")")

# The placed file is a copy that bwrap reads from descriptor 3, and closes.
case "$source" in
  -none) ;;
  -dir) root+=(--dir "$dest") ;;
  -dangling) root+=(--symlink /nowhere/at/all "$dest") ;;
  -read-error) root+=(--symlink /proc/self/mem "$dest") ;;
  # With no capabilities, not even root may read a file that grants nobody anything.
  -unreadable)
    exec 3<<< "0 0 0"
    root+=(--perms 0000 --file 3 "$dest")
    ;;
  *)
    [ -f "$source" ] && [ -r "$source" ] || fail "cannot read $source"
    exec 3< "$source"
    root+=(--file 3 "$dest")
    ;;
esac

# bwrap runs as a job of its own process group (job control on only while it starts), so that
# SIGINT stays as the caller left it, and a signal that this script's group gets reaches the
# program only once, from forward below.
set -m
bwrap "${root[@]}" -- "$program" "$@" &
set +m
bwrap_pid=$!
exec 3<&-

# The program is the child of bwrap's child, the first process of the sandbox's own process
# namespace, which takes no signal it has no handler for. Shell built-ins only, so that the
# signal reaches the program at once.
forward() { # SIGNAL
  local pid=$bwrap_pid _
  for _ in 1 2; do
    # The list ends without a line feed, so read reports its end even when it reads a pid.
    { read -r pid _ < "/proc/$pid/task/$pid/children"; } 2> /dev/null || :
    [ -n "$pid" ] || return 0
  done
  kill -s "$1" "$pid" 2> /dev/null || true
}
for sig in INT TERM HUP; do
  trap "forward $sig" "$sig"
done

# A signal cuts a wait short; the program is waited for until it has ended.
status=0
wait "$bwrap_pid" || status=$?
while [ "$status" -gt 128 ] && kill -0 "$bwrap_pid" 2> /dev/null; do
  status=0
  wait "$bwrap_pid" || status=$?
done
if [ "$status" -gt 128 ]; then
  sig=$((status - 128))
  trap - INT TERM HUP
  kill -"$sig" "$$" 2> /dev/null || true
fi
exit "$status"
