#!/usr/bin/env bash
# Start-up benchmark: time from process start to the page's first painted
# frame, and memory with one window (the program plus its web processes),
# over several runs under Xvfb. Goal on this machine: <= 500 ms, <= 150 MB.
# Usage: bench/startup.sh [path/to/velmar] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${1:-$root/build/release/velmar}"
runs="${2:-7}"
[[ -x "$binary" ]] || { echo "build the program first (cmake --preset release && cmake --build --preset release)"; exit 1; }

work="$(mktemp -d)"
trap 'kill "${xvfb_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 0.5

# Resident and proportional memory of a process and all its descendants, in KiB.
tree_memory() {
  local pids=("$1") queue=("$1")
  while ((${#queue[@]})); do
    local p="${queue[0]}"; queue=("${queue[@]:1}")
    for c in $(pgrep -P "$p" || true); do pids+=("$c"); queue+=("$c"); done
  done
  local rss=0 pss=0
  for p in "${pids[@]}"; do
    [[ -r /proc/$p/smaps_rollup ]] || continue
    rss=$((rss + $(awk '/^Rss:/ {print $2}' "/proc/$p/smaps_rollup")))
    pss=$((pss + $(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup")))
  done
  echo "$rss $pss"
}

paints=(); rsss=(); psss=()
for ((i = 0; i <= runs; i++)); do
  home="$work/home$i"; mkdir -p "$home"
  log="$work/run$i.log"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" DISPLAY="$display" \
    VELMAR_STARTUP_PROBE=1 "$binary" 2>"$log" &
  pid=$!
  for _ in $(seq 1 200); do grep -q 'first-paint-ms' "$log" && break; sleep 0.05; done
  sleep 1  # let the page settle before reading memory
  paint=$(grep -o 'first-paint-ms [0-9]*' "$log" | awk '{print $2}')
  read -r rss pss < <(tree_memory "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  ((i == 0)) && continue  # the first run warms the caches
  paints+=("$paint"); rsss+=("$rss"); psss+=("$pss")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "first paint: median $(median "${paints[@]}") ms over $runs runs (${paints[*]})"
echo "memory, one window: RSS median $(( $(median "${rsss[@]}") / 1024 )) MB, PSS median $(( $(median "${psss[@]}") / 1024 )) MB"
