#!/usr/bin/env bash
# Text file benchmark: a 4 MiB text file read with our `sftp_read_text` and
# written back with `sftp_write_text`, against OpenSSH's `sftp -b` get and put
# of the same file, on the same loopback sshd (homes on tmpfs); medians and
# ratios. Goal: ratios <= 1.0. Needs root (the test sshd); build the release
# preset first. OpenSSH's times include its connect (about 210 ms here, see
# the last line); ours run on an open connection.
# Usage: bench/sftp_text.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-7}"
client="$build/bench/sftp_text_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target sftp_text_client"; exit 1; }

if [[ "${VELMAR_TEST_SSHD:-}" != 1 ]]; then
  exec "$root/tests/servers/sshd.sh" "$0" "$@"
fi

user="$VELMAR_SSH_KEY_USER"
home="$(getent passwd "$user" | cut -d: -f6)"
local_dir="$(mktemp -d /dev/shm/velmar-bench-text.XXXXXX)"
trap 'rm -rf "$local_dir"' EXIT
# 4 MiB of text lines.
head -c 4194304 < <(yes 'Lorem ipsum dolor sit amet, consectetur adipiscing elit — é à ü.') >"$home/text-4m.txt"
chown "$user" "$home/text-4m.txt"
cp "$home/text-4m.txt" "$local_dir/upload.txt"

ours="$("$client" 127.0.0.1 "$VELMAR_SSHD_PORT" "$user" "$VELMAR_SSH_KEY_KEY" "$VELMAR_SSHD_KNOWN_HOSTS" \
  "$home/text-4m.txt" "$home/text-4m-copy.txt" "$runs")"
cmp -s "$home/text-4m.txt" "$home/text-4m-copy.txt" || { echo "written copy differs"; exit 1; }

median_of() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
time_sftp() {  # one batch line; prints microseconds
  local started
  started=$(date +%s%N)
  printf '%s\n' "$1" | sftp -q -i "$VELMAR_SSH_KEY_KEY" -o UserKnownHostsFile="$VELMAR_SSHD_KNOWN_HOSTS" \
    -P "$VELMAR_SSHD_PORT" -b - "$user@127.0.0.1" >/dev/null
  echo $(( ($(date +%s%N) - started) / 1000 ))
}
gets=() puts=() connects=()
for _ in $(seq "$runs"); do
  gets+=("$(time_sftp "get $home/text-4m.txt $local_dir/download.txt")")
  puts+=("$(time_sftp "put $local_dir/upload.txt $home/text-4m-put.txt")")
  connects+=("$(time_sftp "pwd")")
done
get_us="$(printf '%s\n' "${gets[@]}" | median_of)"
put_us="$(printf '%s\n' "${puts[@]}" | median_of)"
connect_us="$(printf '%s\n' "${connects[@]}" | median_of)"
read -r bytes read_ms write_ms <<<"$ours"
awk -v b="$bytes" -v r="$read_ms" -v w="$write_ms" -v g="$get_us" -v p="$put_us" -v c="$connect_us" 'BEGIN {
  printf "text %d bytes\n", b
  printf "velmar sftp_read_text   %.1f ms (median, connection already open)\n", r
  printf "velmar sftp_write_text  %.1f ms (median)\n", w
  printf "sftp -b get             %.1f ms (median, connect included)\n", g / 1000
  printf "sftp -b put             %.1f ms (median, connect included)\n", p / 1000
  printf "ratio read/get %.2f\nratio write/put %.2f\n", r / (g / 1000), w / (p / 1000)
  printf "without connect (sftp -b pwd %.1f ms): read/get %.2f, write/put %.2f\n", c / 1000,
    r / ((g - c) / 1000), w / ((p - c) / 1000) }'
