#!/usr/bin/env bash
# Transfer benchmark: a file down and up with our transfer commands, OpenSSH's `sftp`, lftp (`get`, `pget -n 4`,
# `put`) and rclone (`copyto`, and `--multi-thread-streams 4` down) on the same sshd, one cipher pinned at a time
# for every client, the server's files on a tmpfs mounted for the run (one row with them on the home's disk), a
# warm-up run of each thrown away, runs alternating the clients. Each row prints the medians (MiB/s, connect
# included for all), the ratio against the best peer beside its goal with "met" / "not met"; then our peak
# resident memory and the transport ceiling (`ssh -c CIPHER host 'head -c SIZE /dev/zero'`). A folder of 4 KiB
# files (FOLDER_FILES, 2,000) down and up, the page's way on our side (every file its own transfer, four at a time),
# against lftp `mirror -P 4` and rclone `copy --transfers 4`, in seconds; its upload again with the files on disk.
# Then the same over a 20 ms and a 50 ms round trip (the delay line of
# ../shared/tools beside the checkout, two network namespaces; at 20 ms also a folder of DELAYED_FOLDER_FILES, 500),
# and the server-to-server copy
# (two sessions to the server) against our own download and upload, with its
# peak resident memory at two sizes (it must not grow with the size).
# Goals: >= 1.0x the best peer everywhere, loopback download >= 0.95x the ceiling; copy >= the slower of our
# download and upload, memory flat.
# Needs root (the test sshd, the namespaces), lftp and rclone; build first:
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
for tool in lftp rclone; do command -v "$tool" >/dev/null || { echo "$tool is needed"; exit 1; }; done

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
mount_bench_data "$tmpfs_data" "$user" $(( 3 * size_mib + 96 ))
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

source "$root/bench/lib/peer_race.sh"
peer_setup "$local_dir"
ssh_opts() { echo -i "$key" -o UserKnownHostsFile="$scratch/known_hosts_bench" -o Ciphers="$1" -o BatchMode=yes; }
in_client=()
folder_files="${FOLDER_FILES:-2000}"
delayed_folder_files="${DELAYED_FOLDER_FILES:-500}"
rss_log="$local_dir/rss"

# Every client of a row gets the same server, which offers only the row's cipher: lftp through ssh with it pinned,
# rclone (Go's SSH, no cipher setting) by the server offering nothing else. rclone skips its remote hash commands
# (disable_hashcheck), as the others check nothing after a transfer.
lftp_sftp() {  # lftp_sftp COMMANDS
  # shellcheck disable=SC2046
  local settings
  settings="set sftp:connect-program \"ssh -a -x $(ssh_opts "$cipher")\"; set xfer:clobber on"
  lftp_in "${in_client[@]}" -- -u "$user," -e "$settings; set cmd:fail-exit yes; set net:max-retries 1; $1; bye" \
    "sftp://$bench_host:$bench_port"
}
sftp_batch() {  # sftp_batch COMMAND
  # shellcheck disable=SC2046
  echo "$1" | "${in_client[@]}" sftp -q $(ssh_opts "$cipher") -P "$bench_port" -b - "$user@$bench_host" >/dev/null
}
rclone_remote() {
  echo ":sftp,host=$bench_host,port=$bench_port,user=$user,key_file=$key,known_hosts_file=$scratch/known_hosts_bench,disable_hashcheck=true:"
}

ours() {  # ours up|down|copy|up-folder|down-files → seconds; logs its peak resident memory in rss_log
  local out arguments=("$bench_host" "$bench_port" "$user" "$key" "$scratch/known_hosts_bench")
  case "$1" in
    up) arguments+=(up "$local_dir/src.bin" "$data/bench-up.bin") ;;
    down) arguments+=(down "$local_dir/down.bin" "$data/bench-src.bin") ;;
    copy) arguments+=(copy "$data/bench-copy.bin" "$data/bench-src.bin") ;;
    up-folder) arguments+=(up-folder "$local_dir/tree-src" "$data/bench-tree-up") ;;
    down-files) mkdir -p "$local_dir/tree-down"; arguments+=(down-files "$local_dir/tree-down" "$data/bench-tree-src") ;;
  esac
  # Its log (a line per transfer) kept aside; the end of it shown when it fails.
  out="$("${in_client[@]}" "$client" "${arguments[@]}" 2>"$local_dir/velmar.log")" ||
    { echo "velmar $1 failed:" >&2; tail -5 "$local_dir/velmar.log" >&2; exit 1; }
  read -r _ seconds rss <<<"$out"
  echo "$rss" >>"$rss_log"
  echo "$seconds"
}
peak_rss() { sort -n "$rss_log" | tail -1; }

# run_client CLIENT down|up|down-folder|up-folder → seconds (ours as it counts them, from its start, connect
# included; a peer's from its start to its exit). Each run starts with its target gone and ends with it compared
# with the source.
run_client() {
  local started target seconds=""
  case "$2" in
    down) target="$local_dir/down.bin"; rm -f "$target" ;;
    up) target="$data/bench-up.bin"; rm -f "$target" ;;
    down-folder) target="$local_dir/tree-down"; rm -rf "$target" ;;
    up-folder) target="$data/bench-tree-up"; rm -rf "$target" ;;
  esac
  started=$(now_ns)
  case "$1:$2" in
    velmar:down-folder) seconds=$(ours down-files) ;;
    velmar:*) seconds=$(ours "$2") ;;
    sftp:down) sftp_batch "get $data/bench-src.bin $target" ;;
    sftp:up) sftp_batch "put $local_dir/src.bin $target" ;;
    lftp-get:down) lftp_sftp "get $data/bench-src.bin -o $target" ;;
    lftp-pget4:down) lftp_sftp "pget -n 4 $data/bench-src.bin -o $target" ;;
    lftp-put:up) lftp_sftp "put $local_dir/src.bin -o $target" ;;
    lftp-mirror4:down-folder) lftp_sftp "mirror -P 4 $data/bench-tree-src $target" >/dev/null ;;
    lftp-mirror4:up-folder) lftp_sftp "mirror -R -P 4 $local_dir/tree-src $target" >/dev/null ;;
    rclone:down) rclone_in "${in_client[@]}" -- copyto "$(rclone_remote)$data/bench-src.bin" "$target" ;;
    rclone-mt4:down) rclone_in "${in_client[@]}" -- copyto --multi-thread-streams 4 --multi-thread-cutoff 1M \
      "$(rclone_remote)$data/bench-src.bin" "$target" ;;
    rclone:up) rclone_in "${in_client[@]}" -- copyto "$local_dir/src.bin" "$(rclone_remote)$target" ;;
    rclone-t4:down-folder) rclone_in "${in_client[@]}" -- copy --transfers 4 "$(rclone_remote)$data/bench-tree-src" \
      "$target" ;;
    rclone-t4:up-folder) rclone_in "${in_client[@]}" -- copy --transfers 4 "$local_dir/tree-src" \
      "$(rclone_remote)$target" ;;
    *) echo "no such client: $1 $2" >&2; exit 1 ;;
  esac || exit 1  # (run from an `if`: errexit is off here)
  [[ -n "$seconds" ]] || seconds=$(elapsed "$started")
  case "$2" in
    down|up) cmp -s "$local_dir/src.bin" "$target" || { echo "$1: $2 differs from the source" >&2; exit 1; } ;;
    down-folder) same_tree "$local_dir/tree-src" "$target" >&2 ;;
    up-folder) same_tree "$local_dir/tree-src" "$target" >&2 ;;
  esac
  echo "$seconds"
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

down_clients=(velmar sftp lftp-get lftp-pget4 rclone rclone-mt4)
up_clients=(velmar sftp lftp-put rclone)
folder_clients=(velmar lftp-mirror4 rclone-t4)

# measure CIPHER DOWN_GOAL UP_GOAL [CEILING_GOAL]: every client of each direction, alternating, against the best
# peer. Sets down_rate and up_rate (ours).
measure() {
  cipher="$1"
  local down_goal="$2" up_goal="$3" ceiling_goal="${4:-}"
  : >"$rss_log"
  race down "${down_clients[@]}"
  rate_row "download" "$down_goal" "${down_clients[@]}"
  down_rate=$(rate "${med[velmar]}")
  race up "${up_clients[@]}"
  rate_row "upload" "$up_goal" "${up_clients[@]}"
  up_rate=$(rate "${med[velmar]}")
  if [[ -n "$ceiling_goal" ]]; then
    local ce_r
    ce_r=$(rate "$(ceiling "$cipher")")
    awk -v o="$down_rate" -v c="$ce_r" -v g="$ceiling_goal" -v ci="$cipher" -v m="$current_mib" 'BEGIN {
      r = o / c
      printf "  %-20s  velmar %d  ceiling %d  ratio %.2f  goal >= %.2f  %s\n", "download vs ceiling", o, c, r, g,
        (r >= g) ? "met" : "not met"
      printf "  (ceiling: ssh -c %s host head -c %dM /dev/zero)\n", ci, m }'
  fi
  awk -v rss="$(peak_rss)" 'BEGIN { printf "  velmar peak RSS %.1f MiB\n", rss / 1024 }'
}

# measure_folder CIPHER COUNT [up]: a folder of COUNT files of 4 KiB down (our download of every file, as the page
# sends them) and up (a folder upload), against lftp's mirror and rclone's copy, four at a time each.
measure_folder() {
  cipher="$1"
  make_tree "$local_dir/tree-src" "$2"
  rm -rf "$data/bench-tree-src"
  cp -r "$local_dir/tree-src" "$data/bench-tree-src"
  chown -R "$user" "$data/bench-tree-src"
  if [[ "${3:-}" != up ]]; then
    race down-folder "${folder_clients[@]}"
    time_row "$2 files down" 1.0 "${folder_clients[@]}"
  fi
  race up-folder "${folder_clients[@]}"
  time_row "$2 files up" 1.0 "${folder_clients[@]}"
  rm -rf "$data/bench-tree-src" "$data/bench-tree-up" "$local_dir/tree-down"
}

echo "Machine shared with other jobs: figures are indicative. Medians of $runs runs after a warm-up."
if [[ "${ONLY_DELAY:-}" != 1 ]]; then
make_source "$size_mib"
declare -A loop_down loop_up
for cipher in aes128-gcm@openssh.com chacha20-poly1305@openssh.com; do
  start_bench_sshd "$cipher"
  echo "loopback, $cipher, $current_mib MiB (MiB/s, connect included)"
  measure "$cipher" 1.0 1.0 0.95
  loop_down[$cipher]=$down_rate; loop_up[$cipher]=$up_rate
  if [[ "$cipher" == aes128-gcm@openssh.com ]]; then
    echo "loopback, $cipher, a folder of $folder_files files of 4 KiB (seconds, connect included)"
    measure_folder "$cipher" "$folder_files"
  fi
done

# The same on the disk of the home, the way most servers hold their files.
data="$home/bench-disk"
mkdir -p "$data"
chown "$user" "$data"
make_source "$size_mib"
start_bench_sshd aes128-gcm@openssh.com
echo "loopback, aes128-gcm@openssh.com, $current_mib MiB, the server's files on disk (MiB/s, connect included)"
measure aes128-gcm@openssh.com 1.0 1.0
echo "loopback, aes128-gcm@openssh.com, $folder_files files of 4 KiB up, the server's files on disk (seconds)"
measure_folder aes128-gcm@openssh.com "$folder_files" up
rm -rf "$data"
data="$tmpfs_data"
cipher=chacha20-poly1305@openssh.com
start_bench_sshd "$cipher"

# The server-to-server copy on the last cipher's loopback server, at this size
# and at a quarter of it: the memory must not follow the size.
copy_at() {  # copy_at MiB → "rate peak_kib"
  make_source "$1"
  : >"$rss_log"
  local c=()
  ours copy >/dev/null
  for _ in $(seq "$runs"); do c+=("$(ours copy)"); done
  cmp -s "$local_dir/src.bin" "$data/bench-copy.bin" || { echo "copy differs from the source"; exit 1; }
  echo "$(rate "$(printf '%s\n' "${c[@]}" | median)") $(peak_rss)"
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
  measure "$cipher" 1.0 1.0
  if (( one_way == 10000 )); then
    echo "round trip 20 ms (delay line), $cipher, a folder of $delayed_folder_files files of 4 KiB (seconds)"
    measure_folder "$cipher" "$delayed_folder_files"
  fi
done
