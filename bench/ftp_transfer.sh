#!/usr/bin/env bash
# FTP transfer benchmark: a file down and up with our transfer commands (ftp_transfer_client) and with curl on the
# same loopback vsftpd of tests/servers/ftp.sh, plain and with explicit TLS, data on a tmpfs, a warm-up round thrown
# away, runs alternating the clients. Prints one table per server: medians (MiB/s, connect included for both), each
# ratio beside its goal with "met" / "not met", and our peak resident memory at this size and at 256 MiB (it must
# not grow with the size).
# curl runs with --ssl-reqd --cacert CA on TLS; its TLS uploads with --tls-max 1.2 (curl 7.88 loses TLS 1.3
# uploads to vsftpd).
# Goals: >= 1.0x curl in each direction, plain and TLS; memory a few MiB of buffers.
# Needs root (the test user); build first:
#   cmake --build BUILD --target ftp_transfer_client   (a Release build)
# Usage: bench/ftp_transfer.sh [build-dir] [runs] [size-MiB]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-5}"
size_mib="${3:-1024}"
client="$build/bench/ftp_transfer_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target ftp_transfer_client"; exit 1; }
command -v curl >/dev/null || { echo "curl is needed"; exit 1; }

if [[ "${VELMAR_TEST_FTP:-}" != 1 ]]; then
  exec "$root/tests/servers/ftp.sh" "$0" "$@"
fi

home="$VELMAR_FTP_ROOT"
source "$root/bench/lib/bench_data.sh"
# The server's files on a tmpfs, so that the disk is out of the figures.
data="$home/bench"
mount_bench_data "$data" "$VELMAR_FTP_USER" $(( 3 * (size_mib > 256 ? size_mib : 256) + 64 ))
local_dir="$(mktemp -d /dev/shm/velmar-ftp-bench.XXXXXX)"
trap 'unmount_bench_data "$data"; rm -rf "$local_dir" "$home"/bench-*' EXIT

make_source() {  # make_source MiB: the same file here and on the server
  head -c "$(($1 * 1024 * 1024))" /dev/urandom >"$local_dir/src.bin"
  cp "$local_dir/src.bin" "$data/bench-src.bin"
  chown "$VELMAR_FTP_USER" "$data/bench-src.bin"
  current_mib="$1"
}

now_ns() { date +%s%N; }
elapsed() { awk -v d=$(( $(now_ns) - $1 )) 'BEGIN { printf "%.4f\n", d / 1e9 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rate() { awk -v s="$1" -v m="$current_mib" 'BEGIN { printf "%.0f", m / s }'; }

ours() {  # ours up|down PORT plain|tls → seconds; keeps the peak resident memory in peak_rss
  local out
  if [[ "$1" == up ]]; then
    out="$("$client" 127.0.0.1 "$2" "$VELMAR_FTP_USER" "$VELMAR_FTP_PASSWORD" "$3" up "$local_dir/src.bin" /bench/bench-up.bin)"
  else
    out="$("$client" 127.0.0.1 "$2" "$VELMAR_FTP_USER" "$VELMAR_FTP_PASSWORD" "$3" down "$local_dir/down.bin" /bench/bench-src.bin)"
  fi
  read -r _ seconds rss <<<"$out"
  (( rss > peak_rss )) && peak_rss=$rss
  echo "$seconds"
}

theirs() {  # theirs up|down PORT plain|tls → seconds
  local started url="ftp://127.0.0.1:$2" options=(-s -S --user "$VELMAR_FTP_USER:$VELMAR_FTP_PASSWORD")
  [[ "$3" == tls ]] && options+=(--ssl-reqd --cacert "$VELMAR_FTP_CA_FILE")
  started=$(now_ns)
  if [[ "$1" == up ]]; then
    [[ "$3" == tls ]] && options+=(--tls-max 1.2)
    curl "${options[@]}" -T "$local_dir/src.bin" "$url/bench/bench-up-curl.bin"
  else
    curl "${options[@]}" -o "$local_dir/down-curl.bin" "$url/bench/bench-src.bin"
  fi
  elapsed "$started"
}

row() {  # row LABEL OURS THEIRS GOAL
  awk -v l="$1" -v o="$2" -v t="$3" -v g="$4" 'BEGIN {
    r = o / t
    printf "  %-12s velmar %5d  curl %5d  ratio %.2f  goal >= %.2f  %s\n", l, o, t, r, g, (r >= g) ? "met" : "not met" }'
}

verify() {
  for copy in "$local_dir/down.bin" "$data/bench-up.bin" "$local_dir/down-curl.bin" "$data/bench-up-curl.bin"; do
    cmp -s "$local_dir/src.bin" "$copy" || { echo "$copy differs from the source"; exit 1; }
  done
}

measure() {  # measure PORT plain|tls
  local port="$1" kind="$2"
  peak_rss=0
  ours down "$port" "$kind" >/dev/null; theirs down "$port" "$kind" >/dev/null
  ours up "$port" "$kind" >/dev/null; theirs up "$port" "$kind" >/dev/null
  local od=() td=() ou=() tu=()
  for i in $(seq "$runs"); do
    if (( i % 2 )); then
      od+=("$(ours down "$port" "$kind")"); td+=("$(theirs down "$port" "$kind")")
      ou+=("$(ours up "$port" "$kind")"); tu+=("$(theirs up "$port" "$kind")")
    else
      td+=("$(theirs down "$port" "$kind")"); od+=("$(ours down "$port" "$kind")")
      tu+=("$(theirs up "$port" "$kind")"); ou+=("$(ours up "$port" "$kind")")
    fi
  done
  verify
  row download "$(rate "$(printf '%s\n' "${od[@]}" | median)")" "$(rate "$(printf '%s\n' "${td[@]}" | median)")" 1.0
  row upload "$(rate "$(printf '%s\n' "${ou[@]}" | median)")" "$(rate "$(printf '%s\n' "${tu[@]}" | median)")" 1.0
  awk -v rss="$peak_rss" -v m="$current_mib" 'BEGIN { printf "  velmar peak RSS %.1f MiB at %d MiB\n", rss / 1024, m }'
}

# Our peak memory for one download and one upload of `MiB`.
memory_at() {  # memory_at MiB PORT plain|tls → KiB
  make_source "$1"
  peak_rss=0
  ours down "$2" "$3" >/dev/null
  ours up "$2" "$3" >/dev/null
  echo "$peak_rss"
}

echo "Machine shared with other jobs: figures are indicative. Medians of $runs runs after a warm-up."
for kind in plain tls; do
  if [[ "$kind" == plain ]]; then port="$VELMAR_FTP_PLAIN_PORT"; else port="$VELMAR_FTP_TLS_PORT"; fi
  small_rss=$(memory_at 256 "$port" "$kind")
  make_source "$size_mib"
  echo "vsftpd $kind, 127.0.0.1, $current_mib MiB (MiB/s, connect included)"
  measure "$port" "$kind"
  awk -v s="$small_rss" -v b="$peak_rss" 'BEGIN {
    grown = (b - s) / 1024
    printf "  velmar peak RSS %.1f MiB at 256 MiB, grows %.1f MiB  goal flat (< 16)  %s\n", s / 1024, grown,
      (grown < 16) ? "met" : "not met" }'
done
