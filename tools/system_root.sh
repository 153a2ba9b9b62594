# Sourced by the scripts that run a program under a root of their own (chroot) in a private
# mount namespace; POSIX sh, so that sh and bash scripts share it.

# bind_system_dirs ROOT DIR...: gives the new root ROOT the machine's system directories. Each
# DIR (usr, etc, ...) is bound at the same path below ROOT; /bin, /sbin and the library
# directories are bound too or, where the machine has them as links (a merged /usr), made the
# same links.
bind_system_dirs() {
  bsd_root=$1
  shift
  for bsd_dir in "$@"; do
    mkdir -p "$bsd_root/$bsd_dir"
    mount --rbind "/$bsd_dir" "$bsd_root/$bsd_dir"
  done
  for bsd_dir in bin sbin lib lib32 lib64 libx32; do
    if [ -L "/$bsd_dir" ]; then
      ln -s "$(readlink "/$bsd_dir")" "$bsd_root/$bsd_dir"
    elif [ -d "/$bsd_dir" ]; then
      mkdir -p "$bsd_root/$bsd_dir"
      mount --rbind "/$bsd_dir" "$bsd_root/$bsd_dir"
    fi
  done
}

# root_mount_point PATH...: prints a directory to mount a new root's tmpfs over, in a private
# mount namespace, that holds none of the PATHs (absolute, without links) that the root is made
# from: the first of /mnt, /media, /srv, /opt and /run that holds none of them. Fails when each
# holds one.
root_mount_point() {
  for rmp_dir in /mnt /media /srv /opt /run; do
    [ -d "$rmp_dir" ] && [ ! -L "$rmp_dir" ] || continue
    rmp_free=yes
    for rmp_path in "$@"; do
      case "$rmp_path/" in "$rmp_dir"/*) rmp_free="" ;; esac
    done
    if [ -n "$rmp_free" ]; then
      echo "$rmp_dir"
      return 0
    fi
  done
  return 1
}
