#!/usr/bin/env bash
# Transfer benchmark: a 1 GiB file down and up with our transfer commands and
# with OpenSSH's `sftp` on the same loopback sshd, one cipher pinned at a time,
# data on a tmpfs, a warm-up round thrown away, runs alternating the clients.
# Prints medians (MiB/s, connect included for both), ratios, our peak resident
# memory and the transport ceiling (`ssh -c CIPHER host 'head -c 1G /dev/zero'`).
# Then the server-to-server copy (two sessions to the server, one reading, one
# writing) with its own peak resident memory, which must not grow with the size.
# Goals: download >= 1.2x sftp and >= 0.85x the ceiling; upload >= 1.0x sftp.
# Needs root (the test sshd); build first:
#   cmake --build BUILD --target sftp_transfer_client   (a Release build)
# Usage: bench/sftp_transfer.sh [build-dir] [runs] [size-MiB]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-5}"
size_mib="${3:-1024}"
client="$build/bench/sftp_transfer_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target sftp_transfer_client"; exit 1; }

if [[ "${VELMAR_TEST_SSHD:-}" != 1 ]]; then
  exec "$root/tests/servers/sshd.sh" "$0" "$@"
fi

scratch="$(dirname "$VELMAR_SSHD_KNOWN_HOSTS")"
user="$VELMAR_SSH_KEY_USER"
key="$VELMAR_SSH_KEY_KEY"
home="$(getent passwd "$user" | cut -d: -f6)"
[[ "$(stat -f -c %T "$home")" == tmpfs ]] || echo "note: $home is not on a tmpfs"
local_dir="$(mktemp -d /dev/shm/velmar-bench.XXXXXX)"
bench_pid=""
cleanup() {
  [[ -n "$bench_pid" ]] && kill "$bench_pid" 2>/dev/null && wait "$bench_pid" 2>/dev/null
  rm -rf "$local_dir" "$home/bench-src.bin" "$home/bench-up.bin" "$home/bench-up.bin.velmarpart" \
    "$home/bench-copy.bin" "$home/bench-copy.bin.velmarpart" \
    "$scratch/bench.config" "$scratch/bench.pid" "$scratch/known_hosts_bench"
}
trap cleanup EXIT

head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$local_dir/src.bin"
cp "$local_dir/src.bin" "$home/bench-src.bin"
chown "$user" "$home/bench-src.bin"

# A server of our own per cipher, from the harness's config: only that cipher,
# quiet logs (DEBUG3 logs every SFTP request), its own port.
start_bench_sshd() {
  local cipher="$1"
  [[ -n "$bench_pid" ]] && { kill "$bench_pid"; wait "$bench_pid" 2>/dev/null || true; }
  bench_port=$((20000 + RANDOM % 40000))
  {
    echo "Port $bench_port"
    echo "Ciphers $cipher"
    echo "LogLevel ERROR"
    echo "PidFile $scratch/bench.pid"
    grep -v -E '^(Port|PidFile|LogLevel) ' "$scratch/sshd.config"
  } >"$scratch/bench.config"
  rm -f "$scratch/bench.pid"
  /usr/sbin/sshd -D -f "$scratch/bench.config" -E "$scratch/bench.log" &
  bench_pid=$!
  for _ in $(seq 100); do [[ -s "$scratch/bench.pid" ]] && break; sleep 0.05; done
  [[ -s "$scratch/bench.pid" ]] || { cat "$scratch/bench.log"; exit 1; }
  sed "s/^\[127.0.0.1\]:$VELMAR_SSHD_PORT /[127.0.0.1]:$bench_port /" "$VELMAR_SSHD_KNOWN_HOSTS" \
    >"$scratch/known_hosts_bench"
}

now_ns() { date +%s%N; }
ssh_opts() { echo -i "$key" -o UserKnownHostsFile="$scratch/known_hosts_bench" -o Ciphers="$1" -o BatchMode=yes; }

ours() {  # ours up|down → seconds
  local out
  if [[ "$1" == up ]]; then
    out="$("$client" 127.0.0.1 "$bench_port" "$user" "$key" "$scratch/known_hosts_bench" up \
      "$local_dir/src.bin" "$home/bench-up.bin")"
  else
    out="$("$client" 127.0.0.1 "$bench_port" "$user" "$key" "$scratch/known_hosts_bench" down \
      "$local_dir/down.bin" "$home/bench-src.bin")"
  fi
  read -r _ seconds rss <<<"$out"
  (( rss > peak_rss )) && peak_rss=$rss
  echo "$seconds"
}

theirs() {  # theirs up|down CIPHER → seconds
  local started command
  if [[ "$1" == up ]]; then command="put $local_dir/src.bin $home/bench-up.bin"; else
    command="get $home/bench-src.bin $local_dir/down.bin"; fi
  started=$(now_ns)
  # shellcheck disable=SC2046
  echo "$command" | sftp -q $(ssh_opts "$2") -P "$bench_port" -b - "$user@127.0.0.1" >/dev/null
  awk -v d=$(( $(now_ns) - started )) 'BEGIN { printf "%.4f\n", d / 1e9 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rate() { awk -v s="$1" -v m="$size_mib" 'BEGIN { printf "%.0f", m / s }'; }

for cipher in aes128-gcm@openssh.com chacha20-poly1305@openssh.com; do
  start_bench_sshd "$cipher"
  peak_rss=0
  ours down >/dev/null; theirs down "$cipher" >/dev/null; ours up >/dev/null; theirs up "$cipher" >/dev/null
  od=(); td=(); ou=(); tu=()
  for i in $(seq "$runs"); do
    if (( i % 2 )); then
      od+=("$(ours down)"); td+=("$(theirs down "$cipher")"); ou+=("$(ours up)"); tu+=("$(theirs up "$cipher")")
    else
      td+=("$(theirs down "$cipher")"); od+=("$(ours down)"); tu+=("$(theirs up "$cipher")"); ou+=("$(ours up)")
    fi
  done
  ceilings=()
  for _ in 1 2 3; do
    started=$(now_ns)
    # shellcheck disable=SC2046
    ssh $(ssh_opts "$cipher") -p "$bench_port" "$user@127.0.0.1" "head -c ${size_mib}M /dev/zero" >/dev/null
    ceilings+=("$(awk -v d=$(( $(now_ns) - started )) 'BEGIN { printf "%.4f\n", d / 1e9 }')")
  done
  cmp -s "$local_dir/src.bin" "$local_dir/down.bin" || { echo "download differs from the source"; exit 1; }
  cmp -s "$local_dir/src.bin" "$home/bench-up.bin" || { echo "upload differs from the source"; exit 1; }
  od_r=$(rate "$(printf '%s\n' "${od[@]}" | median)"); td_r=$(rate "$(printf '%s\n' "${td[@]}" | median)")
  ou_r=$(rate "$(printf '%s\n' "${ou[@]}" | median)"); tu_r=$(rate "$(printf '%s\n' "${tu[@]}" | median)")
  ceiling_r=$(rate "$(printf '%s\n' "${ceilings[@]}" | median)")
  awk -v c="$cipher" -v od="$od_r" -v td="$td_r" -v ou="$ou_r" -v tu="$tu_r" -v ce="$ceiling_r" -v rss="$peak_rss" \
    -v n="$runs" -v m="$size_mib" 'BEGIN {
    printf "%s, %d MiB, medians of %d runs (MiB/s, connect included)\n", c, m, n
    printf "  download  velmar %5d  sftp %5d  ratio %.2f  of ceiling %.2f\n", od, td, od / td, od / ce
    printf "  upload    velmar %5d  sftp %5d  ratio %.2f\n", ou, tu, ou / tu
    printf "  ceiling   %5d (ssh -c %s head -c %dM /dev/zero)\n", ce, c, m
    printf "  velmar peak RSS %.1f MiB\n", rss / 1024 }'
done

# The server-to-server copy, on the last cipher's server: its time and peak resident memory.
copies=(); copy_peak=0
for _ in $(seq "$runs"); do
  out="$("$client" 127.0.0.1 "$bench_port" "$user" "$key" "$scratch/known_hosts_bench" copy \
    "$home/bench-copy.bin" "$home/bench-src.bin")"
  read -r _ seconds rss <<<"$out"
  (( rss > copy_peak )) && copy_peak=$rss
  copies+=("$seconds")
done
cmp -s "$local_dir/src.bin" "$home/bench-copy.bin" || { echo "copy differs from the source"; exit 1; }
copy_r=$(rate "$(printf '%s\n' "${copies[@]}" | median)")
awk -v r="$copy_r" -v rss="$copy_peak" -v n="$runs" -v m="$size_mib" 'BEGIN {
  printf "server-to-server copy, %d MiB, median of %d runs: %d MiB/s, velmar peak RSS %.1f MiB\n", m, n, r, rss / 1024 }'
