#!/usr/bin/env bash
# Remote search benchmark: a tree of 100,000 files (1,000 folders of 100 files of 1 KiB, on tmpfs, about 600 names
# and 600 lines matching) in the test sshd's KEY user's home, searched by name and by content through our
# `search_start` handler (`search_client`, connection already open), against the same command line run by OpenSSH's
# `ssh host '…'` (the connect time of `ssh host true` taken out) and by the shell directly; then the walk over SFTP
# of a server without grep (the BARE user), which has no goal. Warm cache, medians of RUNS runs.
# Goals: time to the end <= 1.1x the ssh command; first hit within 50 ms of OpenSSH's first line.
# Needs root (the test sshd, the tmpfs); build the release preset first.
# Usage: bench/search.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-7}"
client="$build/bench/search_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target search_client"; exit 1; }

if [[ "${VELMAR_TEST_SSHD:-}" != 1 ]]; then
  exec "$root/tests/servers/sshd.sh" "$0" "$@"
fi

user="$VELMAR_SSH_KEY_USER"
home="$(getent passwd "$user" | cut -d: -f6)"
tree="$home/bench-search"
mkdir -p "$tree"
mount -t tmpfs -o size=1g,mode=755 velmar-bench-search "$tree"
trap 'umount "$tree" 2>/dev/null || true' EXIT
# The BARE user walks the same tree.
chmod 755 "$home"

python3 - "$tree" <<'EOF'
import os, sys
tree = sys.argv[1]
filler = ("lorem ipsum dolor sit amet " * 3 + "\n") * 12
for f in range(1000):
    folder = os.path.join(tree, "d%04d" % f)
    os.mkdir(folder)
    for n in range(100):
        # About 600 of each: names holding "needle", and lines holding "needle" in other files.
        name = ("needle-%02d.txt" if (f * 100 + n) % 167 == 0 else "file-%02d.txt") % n
        body = filler if (f * 100 + n) % 167 != 83 else filler[:-80] + "a needle in the hay\n"
        with open(os.path.join(folder, name), "w") as out:
            out.write(body.ljust(1023)[:1023] + "\n")
EOF
chown -R "$user" "$tree"

ssh_to() {  # USER KEY COMMAND
  ssh -q -i "$2" -o UserKnownHostsFile="$VELMAR_SSHD_KNOWN_HOSTS" -o BatchMode=yes -p "$VELMAR_SSHD_PORT" \
    "$1@127.0.0.1" "$3"
}
now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

# The connect time OpenSSH spends before any command runs.
connects=()
for _ in $(seq "$runs"); do
  started=$(now_us); ssh_to "$user" "$VELMAR_SSH_KEY_KEY" true; connects+=($(( $(now_us) - started )))
done
connect_us="$(printf '%s\n' "${connects[@]}" | median)"

# Times of one command line: to its end and to its first line (microseconds), through ssh or the local shell.
time_line() {  # ssh|local LINE
  local started first end
  started=$(now_us)
  if [[ "$1" == ssh ]]; then
    first="$(ssh_to "$user" "$VELMAR_SSH_KEY_KEY" "$2" | { IFS= read -r _ && now_us; cat >/dev/null; })"
  else
    first="$(sh -c "$2" | { IFS= read -r _ && now_us; cat >/dev/null; })"
  fi
  end=$(now_us)
  echo "$(( end - started )) $(( ${first:-$end} - started ))"
}

for kind in names content; do
  line="$("$client" --line "$kind" needle "$tree")"
  sh -c "$line" >/dev/null  # warm the cache
  ours="$("$client" 127.0.0.1 "$VELMAR_SSHD_PORT" "$user" "$VELMAR_SSH_KEY_KEY" "$VELMAR_SSHD_KNOWN_HOSTS" "$tree" \
    "$kind" needle plain "$runs")"
  ssh_end=(); ssh_first=(); local_end=()
  for _ in $(seq "$runs"); do
    read -r end first <<<"$(time_line ssh "$line")"
    ssh_end+=("$end"); ssh_first+=("$first")
    read -r end _ <<<"$(time_line local "$line")"
    local_end+=("$end")
  done
  direct="$(if [[ "$kind" == names ]]; then echo "find $tree | grep needle"; else echo "grep -rn needle $tree"; fi)"
  direct_end=()
  for _ in $(seq "$runs"); do
    started=$(now_us); sh -c "$direct" >/dev/null; direct_end+=($(( $(now_us) - started )))
  done
  read -r done_ms first_ms total reason <<<"$ours"
  awk -v kind="$kind" -v d="$done_ms" -v f="$first_ms" -v n="$total" -v r="$reason" -v c="$connect_us" \
    -v se="$(printf '%s\n' "${ssh_end[@]}" | median)" -v sf="$(printf '%s\n' "${ssh_first[@]}" | median)" \
    -v le="$(printf '%s\n' "${local_end[@]}" | median)" -v de="$(printf '%s\n' "${direct_end[@]}" | median)" 'BEGIN {
    se = (se - c) / 1000; sf = (sf - c) / 1000
    printf "%s search: %d hits, %s\n", kind, n, r
    printf "  velmar to search:done     %8.1f ms (median, connection open)\n", d
    printf "  ssh host LINE to its end  %8.1f ms (median, connect %.1f ms taken out)\n", se, c / 1000
    printf "  the line in a local shell %8.1f ms\n", le / 1000
    printf "  %-25s %8.1f ms\n", (kind == "names" ? "find | grep directly" : "grep -rn directly"), de / 1000
    printf "  ratio velmar/ssh %.2f (goal <= 1.10, %s)\n", d / se, (d <= 1.1 * se ? "met" : "not met")
    printf "  first hit %.1f ms, OpenSSH first line %.1f ms: %+.1f ms (goal <= +50, %s)\n", f, sf, f - sf,
      (f - sf <= 50 ? "met" : "not met") }'
done

# A server without grep: the walk over SFTP, as the BARE user.
walk="$("$client" 127.0.0.1 "$VELMAR_SSHD_PORT" "$VELMAR_SSH_BARE_USER" "$VELMAR_SSH_BARE_KEY" \
  "$VELMAR_SSHD_KNOWN_HOSTS" "$tree" names needle plain "$runs")"
read -r done_ms first_ms total reason <<<"$walk"
printf 'sftp walk (no grep on the server): %d hits, %s, %.1f ms to search:done, first hit %.1f ms (no goal)\n' \
  "$total" "$reason" "$done_ms" "$first_ms"
