#!/usr/bin/env bash
# Update download benchmark: a 200 MiB release served by the HTTPS test server (tests/servers/https.sh), fetched and
# installed by our updater (update_download_client: feed, streamed download while hashing, minisign verification,
# rename over a target file) against `curl -o` followed by `minisign -V` of the same file. Data on a tmpfs, a warm-up
# round thrown away, runs alternating the two. Prints the medians, the ratio beside its goal (<= 1.3x curl and
# minisign) and our resident memory growth (goal: under 32 MiB), each with "met" / "not met".
# Build first (a Release build):
#   cmake --build BUILD --target update_download_client
# Usage: bench/update_download.sh [build-dir] [runs] [size-MiB]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-5}"
size_mib="${3:-200}"
client="$build/bench/update_download_client"
[[ -x "$client" ]] || { echo "build first: cmake --build $build --target update_download_client"; exit 1; }
for tool in curl minisign; do command -v "$tool" >/dev/null || { echo "$tool is needed"; exit 1; }; done

if [[ "${VELMAR_TEST_HTTPS:-}" != 1 ]]; then
  exec "$root/tests/servers/https.sh" "$0" "$@"
fi

served="$VELMAR_HTTPS_ROOT/bench-update-$$"
local_dir="$(mktemp -d /dev/shm/velmar-update-bench.XXXXXX)"
trap 'rm -rf "$local_dir" "$served"' EXIT
mkdir -m 755 "$served"

# The release, its signature naming the version, and the feed that offers it.
minisign -G -W -f -p "$local_dir/release.pub" -s "$local_dir/release.key" >/dev/null
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$served/release.bin"
minisign -S -s "$local_dir/release.key" -m "$served/release.bin" -x "$local_dir/release.bin.minisig" \
  -t "version:2.0.0" >/dev/null
url="https://127.0.0.1:$VELMAR_HTTPS_PORT/$(basename "$served")"
printf '{"version":"2.0.0","notes":"","pub_date":"","platforms":{"linux-x86_64":{"url":"%s","signature":"%s"}}}' \
  "$url/release.bin" "$(base64 -w0 "$local_dir/release.bin.minisig")" >"$served/latest.json"
public_key="$(base64 -w0 "$local_dir/release.pub")"

now_ns() { date +%s%N; }
elapsed() { awk -v d=$(( $(now_ns) - $1 )) 'BEGIN { printf "%.4f\n", d / 1e9 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_growth=0
ours() {  # → seconds; keeps the largest memory growth in peak_growth (KiB)
  local out bytes seconds growth
  install -m 755 /dev/null "$local_dir/velmar"
  out="$("$client" "$url/latest.json" "$public_key" "$local_dir/velmar")"
  read -r bytes seconds growth <<<"$out"
  (( bytes == size_mib * 1024 * 1024 )) || { echo "our download got $bytes bytes"; exit 1; }
  (( growth > peak_growth )) && peak_growth=$growth
  echo "$seconds"
}

theirs() {  # → seconds
  local started
  started=$(now_ns)
  curl -s -S -o "$local_dir/curl.bin" "$url/release.bin"
  minisign -V -q -p "$local_dir/release.pub" -m "$local_dir/curl.bin" -x "$local_dir/release.bin.minisig"
  elapsed "$started"
}

ours >/dev/null
theirs >/dev/null
mine=() others=()
for i in $(seq "$runs"); do
  if (( i % 2 )); then
    mine+=("$(ours)"); others+=("$(theirs)")
  else
    others+=("$(theirs)"); mine+=("$(ours)")
  fi
done
cmp -s "$served/release.bin" "$local_dir/velmar" || { echo "the installed file differs from the release"; exit 1; }

echo "Machine shared with other jobs: figures are indicative. Medians of $runs runs after a warm-up; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)."
echo "Release of $size_mib MiB from the HTTPS test server on 127.0.0.1, data on a tmpfs"
awk -v o="$(printf '%s\n' "${mine[@]}" | median)" -v t="$(printf '%s\n' "${others[@]}" | median)" \
  -v g="$peak_growth" 'BEGIN {
    r = o / t
    printf "  velmar download and verify %.3f s   curl -o then minisign -V %.3f s\n", o, t
    printf "  ratio %.2f  goal <= 1.30  %s\n", r, (r <= 1.3) ? "met" : "not met"
    printf "  velmar resident memory growth %.1f MiB  goal < 32  %s\n", g / 1024, (g / 1024 < 32) ? "met" : "not met" }'
