# The server-side files of a transfer bench on a tmpfs of their own: the test homes live on the root disk, whose
# writes would otherwise be part of the figures. Sourced, not run.

# mount_bench_data DIR OWNER MiB
mount_bench_data() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=${3}m,mode=755" velmar-bench "$1"
  chown "$2" "$1"
}

# unmount_bench_data DIR: also after a failure; lazily, should a server process still hold a file there.
unmount_bench_data() {
  mountpoint -q "$1" 2>/dev/null && umount -l "$1"
  rmdir "$1" 2>/dev/null || true
}
