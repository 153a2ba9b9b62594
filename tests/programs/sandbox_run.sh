#!/bin/sh
# Runs a test bench program with its test-vector file at the program's fixed absolute path,
# inside a private mount namespace: the machine's own /code is neither read nor changed.
#
#   sandbox_run.sh DEST SOURCE PROGRAM [ARGUMENTS...]
#
# DEST is the absolute path the program reads. SOURCE is a file to place there, or one of
#   -none      nothing at DEST
#   -dir       a directory at DEST
#   -dangling  a symbolic link at DEST that points nowhere
#   -unreadable  a file that the program may not read
#   -read-error  a file that opens but whose first read fails (a link to /proc/self/mem)
# Needs util-linux's unshare and setpriv, and root or, for an ordinary user, user namespaces
# (the user is then root inside a namespace of its own).
set -eu
if [ "$#" -lt 3 ]; then
  echo "usage: $0 DEST SOURCE PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
if [ -z "${SANDBOX_INSIDE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    SANDBOX_INSIDE=root exec unshare --mount --propagation private "$0" "$@"
  fi
  SANDBOX_INSIDE=user exec unshare --user --map-root-user --mount --propagation private "$0" "$@"
fi
dest=$1 source=$2 program=$3
shift 3
. "$(dirname "$0")/../../tools/system_root.sh"

progdir=$(dirname "$(readlink -f "$program")")
case "$source" in
  -none | -dir | -dangling | -unreadable | -read-error) source_path="" ;;
  *) source_path=$(readlink -f "$source") ;;
esac
# A new root on a tmpfs mounted over a directory that holds neither the program nor the file to
# place (which it would hide), and which only this namespace sees.
if ! root=$(root_mount_point "$progdir" "$source_path"); then
  echo "$0: found no directory to mount a private root over" >&2
  exit 2
fi
mount -t tmpfs sandbox "$root"
bind_system_dirs "$root" usr etc dev proc tmp
mkdir -p "$root$progdir"
mount --bind "$progdir" "$root$progdir"
program="$progdir/$(basename "$program")"

mkdir -p "$root$(dirname "$dest")"
run_as=""
case "$source" in
  -none) ;;
  -dir) mkdir "$root$dest" ;;
  -dangling) ln -s /nowhere/at/all "$root$dest" ;;
  -read-error) ln -s /proc/self/mem "$root$dest" ;;
  -unreadable)
    printf '0 0 0\n' > "$root$dest"
    if [ "$SANDBOX_INSIDE" = root ]; then
      # Only its owner, root, may read it; the program runs as nobody.
      chmod 600 "$root$dest"
      run_as="setpriv --reuid=65534 --regid=65534 --clear-groups --"
    else
      # A user namespace maps no user but its root, so the program runs as the file's owner:
      # the file grants the owner nothing, and the program has no capability to override that.
      chmod 000 "$root$dest"
      run_as="setpriv --inh-caps=-all --bounding-set=-all --"
    fi
    ;;
  *) cp "$source" "$root$dest" ;;
esac
exec chroot "$root" $run_as "$program" "$@"
