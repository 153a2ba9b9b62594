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
