#!/usr/bin/env bash
# Listing benchmark: folders of 10,000 and 100,000 entries listed by our SFTP client, by our
# `sftp_list_dir` handler (listing, name filter, sort, JSON) and by OpenSSH's
# `sftp -b` (`ls -l`) on the same loopback sshd; medians and ratios.
# Goal: ratios <= 1.0. Needs root (the test sshd); build the release preset first.
# Usage: bench/sftp_list.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-7}"
client="$build/bench/sftp_list_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target sftp_list_client"; exit 1; }

if [[ "${VELMAR_TEST_SSHD:-}" != 1 ]]; then
  exec "$root/tests/servers/sshd.sh" "$0" "$@"
fi

user="$VELMAR_SSH_KEY_USER"
home="$(getent passwd "$user" | cut -d: -f6)"
for count in 10000 100000; do
  folder="$home/bench-$count"
  mkdir -p "$folder"
  (cd "$folder" && seq -f 'entry-%06g' 1 "$count" | xargs touch)
  chown -R "$user" "$folder"

  ours="$("$client" 127.0.0.1 "$VELMAR_SSHD_PORT" "$user" "$VELMAR_SSH_KEY_KEY" "$VELMAR_SSHD_KNOWN_HOSTS" "$folder" "$runs")"
  theirs=()
  for _ in $(seq "$runs"); do
    started=$(date +%s%N)
    printf 'ls -l %s\n' "$folder" | sftp -q -i "$VELMAR_SSH_KEY_KEY" -o UserKnownHostsFile="$VELMAR_SSHD_KNOWN_HOSTS" \
      -P "$VELMAR_SSHD_PORT" -b - "$user@127.0.0.1" >/dev/null
    theirs+=($(( ($(date +%s%N) - started) / 1000 )))
  done
  median_us="$(printf '%s\n' "${theirs[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")"
  read -r entries client_ms handler_ms <<<"$ours"
  awk -v e="$entries" -v o="$client_ms" -v h="$handler_ms" -v t="$median_us" 'BEGIN {
    printf "entries %d\n", e
    printf "velmar client listing  %.1f ms (median, connection already open)\n", o
    printf "velmar sftp_list_dir   %.1f ms (median, listing + filter + sort + JSON)\n", h
    printf "sftp -b ls -l          %.1f ms (median, connect included)\n", t / 1000
    printf "ratio client/sftp %.2f\nratio sftp_list_dir/sftp %.2f\n", o / (t / 1000), h / (t / 1000) }'
done
