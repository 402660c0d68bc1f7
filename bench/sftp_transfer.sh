#!/usr/bin/env bash
# Transfer benchmark: a file down and up with our transfer commands and with
# OpenSSH's `sftp` on the same sshd, one cipher pinned at a time, the server's
# files on a tmpfs mounted for the run (one row with them on the home's disk),
# a warm-up round thrown away, runs alternating the clients. Prints one
# table: medians (MiB/s, connect included for both), each ratio beside its
# goal with "met" / "not met", our peak resident memory and the transport
# ceiling (`ssh -c CIPHER host 'head -c SIZE /dev/zero'`).
# Then the same over a 20 ms and a 50 ms round trip (the delay line of
# ../shared/tools beside the checkout, two network namespaces), and the server-to-server copy
# (two sessions to the server) against our own download and upload, with its
# peak resident memory at two sizes (it must not grow with the size).
# Goals: loopback download >= 1.2x sftp and >= 0.85x the ceiling, upload >= 1.0x;
# 20 ms download >= 1.3x, upload >= 1.0x; copy >= the slower of our download
# and upload, memory flat.
# Needs root (the test sshd, the namespaces); build first:
#   cmake --build BUILD --target sftp_transfer_client   (a Release build)
# Usage: bench/sftp_transfer.sh [build-dir] [runs] [size-MiB] [delayed-size-MiB]
# DELAY_LINE=/path/to/delayline.c (default ../shared/tools/delayline.c beside the checkout);
# NO_DELAY=1 skips the delayed rows; ONLY_DELAY=1 runs only them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-5}"
size_mib="${3:-1024}"
delayed_mib="${4:-$(( size_mib / 4 > 32 ? size_mib / 4 : 32 ))}"
client="$build/bench/sftp_transfer_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target sftp_transfer_client"; exit 1; }

if [[ "${VELMAR_TEST_SSHD:-}" != 1 ]]; then
  exec "$root/tests/servers/sshd.sh" "$0" "$@"
fi

scratch="$(dirname "$VELMAR_SSHD_KNOWN_HOSTS")"
user="$VELMAR_SSH_KEY_USER"
key="$VELMAR_SSH_KEY_KEY"
home="$(getent passwd "$user" | cut -d: -f6)"
source "$root/bench/lib/bench_data.sh"
# The server's files on a tmpfs (source, upload, copy), so that the disk is out of the figures; one row below runs
# with them on the disk of the home.
tmpfs_data="$home/bench-tmpfs"
mount_bench_data "$tmpfs_data" "$user" $(( 3 * size_mib + 64 ))
data="$tmpfs_data"
local_dir="$(mktemp -d /dev/shm/velmar-bench.XXXXXX)"
bench_pid=""
delay_pid=""
netns_made=""
ns_cli="velbench$$c"
ns_srv="velbench$$s"
stop_sshd() {
  [[ -n "$bench_pid" ]] || return 0
  kill "$bench_pid" 2>/dev/null || true
  wait "$bench_pid" 2>/dev/null || true
  bench_pid=""
}
stop_delay() {
  stop_sshd
  [[ -n "$delay_pid" ]] && { kill "$delay_pid" 2>/dev/null || true; wait "$delay_pid" 2>/dev/null || true; }
  delay_pid=""
  if [[ -n "$netns_made" ]]; then
    ip netns del "$ns_cli" 2>/dev/null || true
    ip netns del "$ns_srv" 2>/dev/null || true
    netns_made=""
  fi
}
cleanup() {
  stop_delay
  unmount_bench_data "$tmpfs_data"
  rm -rf "$local_dir" "$home"/bench-* "$scratch/bench.config" "$scratch/bench.pid" "$scratch/known_hosts_bench"
}
trap cleanup EXIT

make_source() {  # make_source MiB: the same file here and on the server
  head -c "$(($1 * 1024 * 1024))" /dev/urandom >"$local_dir/src.bin"
  cp "$local_dir/src.bin" "$data/bench-src.bin"
  chown "$user" "$data/bench-src.bin"
  current_mib="$1"
}

# A server of our own from the harness's config: only that cipher, quiet logs
# (DEBUG3 logs every SFTP request), its own port; in the server namespace when
# one is given. Sets bench_host, bench_port, known_hosts_bench.
start_bench_sshd() {  # start_bench_sshd CIPHER [NAMESPACE HOST]
  local cipher="$1" namespace="${2:-}" host="${3:-127.0.0.1}"
  stop_sshd
  bench_port=$((20000 + RANDOM % 40000))
  bench_host="$host"
  {
    echo "Port $bench_port"
    echo "ListenAddress $host"
    echo "Ciphers $cipher"
    echo "LogLevel ERROR"
    echo "PidFile $scratch/bench.pid"
    grep -v -E '^(Port|PidFile|LogLevel|ListenAddress) ' "$scratch/sshd.config"
  } >"$scratch/bench.config"
  rm -f "$scratch/bench.pid"
  if [[ -n "$namespace" ]]; then
    ip netns exec "$namespace" /usr/sbin/sshd -D -f "$scratch/bench.config" -E "$scratch/bench.log" &
  else
    /usr/sbin/sshd -D -f "$scratch/bench.config" -E "$scratch/bench.log" &
  fi
  bench_pid=$!
  for _ in $(seq 100); do [[ -s "$scratch/bench.pid" ]] && break; sleep 0.05; done
  [[ -s "$scratch/bench.pid" ]] || { cat "$scratch/bench.log"; exit 1; }
  sed "s/^\[127.0.0.1\]:$VELMAR_SSHD_PORT /[$host]:$bench_port /" "$VELMAR_SSHD_KNOWN_HOSTS" \
    >"$scratch/known_hosts_bench"
}

# Two namespaces joined by the delay line, `delay_us` each way. Sets in_client.
start_delay() {  # start_delay ONE_WAY_US
  local source="${DELAY_LINE:-$root/../shared/tools/delayline.c}"
  [[ -x "$local_dir/delayline" ]] || gcc -O2 -Wall -pthread -o "$local_dir/delayline" "$source"
  ip netns add "$ns_cli"; ip netns add "$ns_srv"; netns_made=1
  ip -n "$ns_cli" link set lo up; ip -n "$ns_srv" link set lo up
  ip -n "$ns_cli" tuntap add dev vbt0 mode tun; ip -n "$ns_srv" tuntap add dev vbt1 mode tun
  ip -n "$ns_cli" addr add 10.231.7.1/30 dev vbt0; ip -n "$ns_srv" addr add 10.231.7.2/30 dev vbt1
  ip -n "$ns_cli" link set vbt0 mtu 1500 txqueuelen 10000 up
  ip -n "$ns_srv" link set vbt1 mtu 1500 txqueuelen 10000 up
  "$local_dir/delayline" "$ns_cli" vbt0 "$ns_srv" vbt1 "$1" >/dev/null 2>&1 &
  delay_pid=$!
  in_client=(ip netns exec "$ns_cli")
}

now_ns() { date +%s%N; }
elapsed() { awk -v d=$(( $(now_ns) - $1 )) 'BEGIN { printf "%.4f\n", d / 1e9 }'; }
ssh_opts() { echo -i "$key" -o UserKnownHostsFile="$scratch/known_hosts_bench" -o Ciphers="$1" -o BatchMode=yes; }
in_client=()

ours() {  # ours up|down|copy → seconds; keeps the peak resident memory in peak_rss
  local out
  case "$1" in
    up) out="$("${in_client[@]}" "$client" "$bench_host" "$bench_port" "$user" "$key" "$scratch/known_hosts_bench" \
          up "$local_dir/src.bin" "$data/bench-up.bin" 2>/dev/null)" ;;
    down) out="$("${in_client[@]}" "$client" "$bench_host" "$bench_port" "$user" "$key" "$scratch/known_hosts_bench" \
          down "$local_dir/down.bin" "$data/bench-src.bin" 2>/dev/null)" ;;
    copy) out="$("${in_client[@]}" "$client" "$bench_host" "$bench_port" "$user" "$key" "$scratch/known_hosts_bench" \
          copy "$data/bench-copy.bin" "$data/bench-src.bin" 2>/dev/null)" ;;
  esac
  read -r _ seconds rss <<<"$out"
  (( rss > peak_rss )) && peak_rss=$rss
  echo "$seconds"
}

theirs() {  # theirs up|down CIPHER → seconds
  local started command
  if [[ "$1" == up ]]; then command="put $local_dir/src.bin $data/bench-up.bin"; else
    command="get $data/bench-src.bin $local_dir/down.bin"; fi
  started=$(now_ns)
  # shellcheck disable=SC2046
  echo "$command" | "${in_client[@]}" sftp -q $(ssh_opts "$2") -P "$bench_port" -b - "$user@$bench_host" >/dev/null
  elapsed "$started"
}

ceiling() {  # ceiling CIPHER → seconds, median of 3
  local c=() started
  for _ in 1 2 3; do
    started=$(now_ns)
    # shellcheck disable=SC2046
    "${in_client[@]}" ssh $(ssh_opts "$1") -p "$bench_port" "$user@$bench_host" \
      "head -c ${current_mib}M /dev/zero" >/dev/null
    c+=("$(elapsed "$started")")
  done
  printf '%s\n' "${c[@]}" | median
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rate() { awk -v s="$1" -v m="$current_mib" 'BEGIN { printf "%.0f", m / s }'; }
# row LABEL OURS THEIRS GOAL: one line with the ratio and whether it meets its goal.
row() {
  awk -v l="$1" -v o="$2" -v t="$3" -v g="$4" 'BEGIN {
    r = o / t
    printf "  %-28s velmar %5d  sftp %5d  ratio %.2f  goal >= %.2f  %s\n", l, o, t, r, g, (r >= g) ? "met" : "not met" }'
}
verify() {
  cmp -s "$local_dir/src.bin" "$local_dir/down.bin" || { echo "download differs from the source"; exit 1; }
  cmp -s "$local_dir/src.bin" "$data/bench-up.bin" || { echo "upload differs from the source"; exit 1; }
}

# measure CIPHER DOWN_GOAL UP_GOAL [CEILING_GOAL]: warm-up, alternating runs,
# one table. Sets down_rate and up_rate.
measure() {
  local cipher="$1" down_goal="$2" up_goal="$3" ceiling_goal="${4:-}"
  peak_rss=0
  ours down >/dev/null; theirs down "$cipher" >/dev/null; ours up >/dev/null; theirs up "$cipher" >/dev/null
  local od=() td=() ou=() tu=()
  for i in $(seq "$runs"); do
    if (( i % 2 )); then
      od+=("$(ours down)"); td+=("$(theirs down "$cipher")"); ou+=("$(ours up)"); tu+=("$(theirs up "$cipher")")
    else
      td+=("$(theirs down "$cipher")"); od+=("$(ours down)"); tu+=("$(theirs up "$cipher")"); ou+=("$(ours up)")
    fi
  done
  verify
  down_rate=$(rate "$(printf '%s\n' "${od[@]}" | median)")
  up_rate=$(rate "$(printf '%s\n' "${ou[@]}" | median)")
  local td_r tu_r
  td_r=$(rate "$(printf '%s\n' "${td[@]}" | median)"); tu_r=$(rate "$(printf '%s\n' "${tu[@]}" | median)")
  row "download" "$down_rate" "$td_r" "$down_goal"
  row "upload" "$up_rate" "$tu_r" "$up_goal"
  if [[ -n "$ceiling_goal" ]]; then
    local ce_r
    ce_r=$(rate "$(ceiling "$cipher")")
    awk -v o="$down_rate" -v c="$ce_r" -v g="$ceiling_goal" -v ci="$cipher" -v m="$current_mib" 'BEGIN {
      r = o / c
      printf "  %-28s velmar %5d  ceil %5d  ratio %.2f  goal >= %.2f  %s\n", "download vs ceiling", o, c, r, g,
        (r >= g) ? "met" : "not met"
      printf "  (ceiling: ssh -c %s host head -c %dM /dev/zero)\n", ci, m }'
  fi
  awk -v rss="$peak_rss" 'BEGIN { printf "  velmar peak RSS %.1f MiB\n", rss / 1024 }'
}

echo "Machine shared with other jobs: figures are indicative. Medians of $runs runs after a warm-up."
if [[ "${ONLY_DELAY:-}" != 1 ]]; then
make_source "$size_mib"
declare -A loop_down loop_up
for cipher in aes128-gcm@openssh.com chacha20-poly1305@openssh.com; do
  start_bench_sshd "$cipher"
  echo "loopback, $cipher, $current_mib MiB (MiB/s, connect included)"
  measure "$cipher" 1.2 1.0 0.85
  loop_down[$cipher]=$down_rate; loop_up[$cipher]=$up_rate
done

# The same on the disk of the home, the way most servers hold their files.
data="$home/bench-disk"
mkdir -p "$data"
chown "$user" "$data"
make_source "$size_mib"
start_bench_sshd aes128-gcm@openssh.com
echo "loopback, aes128-gcm@openssh.com, $current_mib MiB, the server's files on disk (MiB/s, connect included)"
measure aes128-gcm@openssh.com 1.0 1.0
rm -rf "$data"
data="$tmpfs_data"
cipher=chacha20-poly1305@openssh.com
start_bench_sshd "$cipher"

# The server-to-server copy on the last cipher's loopback server, at this size
# and at a quarter of it: the memory must not follow the size.
copy_at() {  # copy_at MiB → "rate peak_kib"
  make_source "$1"
  peak_rss=0
  local c=()
  ours copy >/dev/null
  for _ in $(seq "$runs"); do c+=("$(ours copy)"); done
  cmp -s "$local_dir/src.bin" "$data/bench-copy.bin" || { echo "copy differs from the source"; exit 1; }
  echo "$(rate "$(printf '%s\n' "${c[@]}" | median)") $peak_rss"
}
small_mib=$(( size_mib / 4 > 16 ? size_mib / 4 : 16 ))
read -r small_rate small_rss <<<"$(copy_at "$small_mib")"
read -r copy_rate copy_rss <<<"$(copy_at "$size_mib")"
awk -v r="$copy_rate" -v d="${loop_down[$cipher]}" -v u="${loop_up[$cipher]}" -v rss="$copy_rss" -v srss="$small_rss" \
  -v m="$size_mib" -v sm="$small_mib" -v c="$cipher" 'BEGIN {
  slower = (d < u) ? d : u
  printf "server-to-server copy, %s, %d MiB (two sessions, same server)\n", c, m
  printf "  %-28s velmar %5d  slower of our down/up %5d  ratio %.2f  goal >= 1.00  %s\n", "copy", r, slower,
    r / slower, (r >= slower) ? "met" : "not met"
  grown = (rss - srss) / 1024
  printf "  %-28s %.1f MiB at %d MiB, %.1f MiB at %d MiB  grows %.1f MiB  goal flat (< 16)  %s\n", "peak RSS",
    srss / 1024, sm, rss / 1024, m, grown, (grown < 16) ? "met" : "not met" }'
fi

if [[ "${NO_DELAY:-}" == 1 ]]; then exit 0; fi
make_source "$delayed_mib"
cipher=aes128-gcm@openssh.com
for one_way in 10000 25000; do
  stop_delay
  start_delay "$one_way"
  start_bench_sshd "$cipher" "$ns_srv" 10.231.7.2
  echo "round trip $((one_way * 2 / 1000)) ms (delay line), $cipher, $current_mib MiB (MiB/s, connect included)"
  measure "$cipher" 1.3 1.0
done
