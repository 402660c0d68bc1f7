#!/usr/bin/env bash
# FTP transfer benchmark: a file down and up with our transfer commands (ftp_transfer_client), curl, lftp (`get`,
# `pget -n 4`, `put`) and rclone (`copyto`, and `--multi-thread-streams 4` down) on the same loopback vsftpd of
# tests/servers/ftp.sh, plain and with explicit TLS, data on a tmpfs, a warm-up run of each thrown away, runs
# alternating the clients. Prints one table per server: medians (MiB/s, connect included for all), the ratio
# against the best peer beside its goal with "met" / "not met", and our peak resident memory at this size and at
# 256 MiB (it must not grow with the size).
# curl runs with --ssl-reqd --cacert CA on TLS; its TLS uploads with --tls-max 1.2 (curl 7.88 loses TLS 1.3
# uploads to vsftpd). lftp requires TLS on both connections with the same CA; rclone uses explicit TLS with it, at
# most TLS 1.2.
# Goals: >= 1.0x the best peer in each direction, plain and TLS; memory a few MiB of buffers.
# Needs root (the test user), curl, lftp and rclone; build first:
#   cmake --build BUILD --target ftp_transfer_client   (a Release build)
# Usage: bench/ftp_transfer.sh [build-dir] [runs] [size-MiB]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-5}"
size_mib="${3:-1024}"
client="$build/bench/ftp_transfer_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target ftp_transfer_client"; exit 1; }
for tool in curl lftp rclone; do command -v "$tool" >/dev/null || { echo "$tool is needed"; exit 1; }; done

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

source "$root/bench/lib/peer_race.sh"
peer_setup "$local_dir"
rss_log="$local_dir/rss"
rclone_password="$(rclone obscure "$VELMAR_FTP_PASSWORD")"

ours() {  # ours up|down PORT plain|tls → seconds; logs its peak resident memory in rss_log
  local out
  if [[ "$1" == up ]]; then
    out="$("$client" 127.0.0.1 "$2" "$VELMAR_FTP_USER" "$VELMAR_FTP_PASSWORD" "$3" up "$local_dir/src.bin" /bench/bench-up.bin)"
  else
    out="$("$client" 127.0.0.1 "$2" "$VELMAR_FTP_USER" "$VELMAR_FTP_PASSWORD" "$3" down "$local_dir/down.bin" /bench/bench-src.bin)"
  fi
  read -r _ seconds rss <<<"$out"
  echo "$rss" >>"$rss_log"
  echo "$seconds"
}
peak_rss() { sort -n "$rss_log" | tail -1; }

# The same server for every client of a row: lftp with TLS required on the control and data connections (the test
# CA), refused on the plain server; rclone with explicit TLS and the test CA, at most TLS 1.2 (Go's TLS 1.3
# handshake with vsftpd ends in "tls: illegal parameter").
lftp_ftp() {  # lftp_ftp COMMANDS
  local settings="set xfer:clobber on; set cmd:fail-exit yes; set net:max-retries 1"
  if [[ "$kind" == tls ]]; then
    settings+="; set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:ca-file $VELMAR_FTP_CA_FILE"
  else
    settings+="; set ftp:ssl-allow false"
  fi
  lftp_in -- -u "$VELMAR_FTP_USER,$VELMAR_FTP_PASSWORD" -e "$settings; $1; bye" "ftp://127.0.0.1:$port"
}
rclone_ftp() {  # rclone_ftp RCLONE_ARGS... with REMOTE: standing for the server
  local remote=":ftp,host=127.0.0.1,port=$port,user=$VELMAR_FTP_USER,pass=$rclone_password" extra=()
  [[ "$kind" == tls ]] && { remote+=",explicit_tls=true,disable_tls13=true"; extra=(--ca-cert "$VELMAR_FTP_CA_FILE"); }
  rclone_in -- "${extra[@]}" "${@//REMOTE:/$remote:}"
}

# run_client CLIENT down|up → seconds (ours as it counts them, connect included; a peer's from start to exit),
# on the server of `port` and `kind`. Each run starts with its target gone and ends with it compared with the source.
run_client() {
  local started target seconds="" url="ftp://127.0.0.1:$port"
  local options=(-s -S --user "$VELMAR_FTP_USER:$VELMAR_FTP_PASSWORD")
  [[ "$kind" == tls ]] && options+=(--ssl-reqd --cacert "$VELMAR_FTP_CA_FILE")
  if [[ "$2" == up ]]; then target="$data/bench-up.bin"; else target="$local_dir/down.bin"; fi
  rm -f "$target"
  started=$(now_ns)
  case "$1:$2" in
    velmar:*) seconds=$(ours "$2" "$port" "$kind") ;;
    curl:down) curl "${options[@]}" -o "$target" "$url/bench/bench-src.bin" ;;
    curl:up) [[ "$kind" == tls ]] && options+=(--tls-max 1.2)
      curl "${options[@]}" -T "$local_dir/src.bin" "$url/bench/bench-up.bin" ;;
    lftp-get:down) lftp_ftp "get /bench/bench-src.bin -o $target" ;;
    lftp-pget4:down) lftp_ftp "pget -n 4 /bench/bench-src.bin -o $target" ;;
    lftp-put:up) lftp_ftp "put $local_dir/src.bin -o /bench/bench-up.bin" ;;
    rclone:down) rclone_ftp copyto REMOTE:/bench/bench-src.bin "$target" ;;
    rclone-mt4:down) rclone_ftp copyto --multi-thread-streams 4 --multi-thread-cutoff 1M REMOTE:/bench/bench-src.bin \
      "$target" ;;
    rclone:up) rclone_ftp copyto "$local_dir/src.bin" REMOTE:/bench/bench-up.bin ;;
    *) echo "no such client: $1 $2" >&2; exit 1 ;;
  esac || exit 1  # (run from an `if`: errexit is off here)
  [[ -n "$seconds" ]] || seconds=$(elapsed "$started")
  cmp -s "$local_dir/src.bin" "$target" || { echo "$1: $2 differs from the source" >&2; exit 1; }
  echo "$seconds"
}

down_clients=(velmar curl lftp-get lftp-pget4 rclone rclone-mt4)
up_clients=(velmar curl lftp-put rclone)

measure() {  # measure: every client each way on the server of `port` and `kind`, against the best peer
  : >"$rss_log"
  race down "${down_clients[@]}"
  rate_row download 1.0 "${down_clients[@]}"
  race up "${up_clients[@]}"
  rate_row upload 1.0 "${up_clients[@]}"
  peak_rss=$(peak_rss)
  awk -v rss="$peak_rss" -v m="$current_mib" 'BEGIN { printf "  velmar peak RSS %.1f MiB at %d MiB\n", rss / 1024, m }'
}

# Our peak memory for one download and one upload of `MiB`.
memory_at() {  # memory_at MiB PORT plain|tls → KiB
  make_source "$1"
  : >"$rss_log"
  ours down "$2" "$3" >/dev/null
  ours up "$2" "$3" >/dev/null
  peak_rss
}

echo "Machine shared with other jobs: figures are indicative. Medians of $runs runs after a warm-up."
for kind in plain tls; do
  if [[ "$kind" == plain ]]; then port="$VELMAR_FTP_PLAIN_PORT"; else port="$VELMAR_FTP_TLS_PORT"; fi
  small_rss=$(memory_at 256 "$port" "$kind")
  make_source "$size_mib"
  echo "vsftpd $kind, 127.0.0.1, $current_mib MiB (MiB/s, connect included)"
  measure
  awk -v s="$small_rss" -v b="$peak_rss" 'BEGIN {
    grown = (b - s) / 1024
    printf "  velmar peak RSS %.1f MiB at 256 MiB, grows %.1f MiB  goal flat (< 16)  %s\n", s / 1024, grown,
      (grown < 16) ? "met" : "not met" }'
done
