#!/usr/bin/env bash
# Start-up of the real window (release build by default) under Xvfb, against the loopback test sshd: first paint
# (process start to the connect page's first painted frame) and PSS of the program and its web processes with one
# window and one connection, medians of RUNS (default 5) after a warm-up, each beside its goal (<= 500 ms,
# <= 150 MB). Needs root (the test sshd). On a shared machine the figures are indicative: run it pinned
# (taskset -c 2-5).
# Usage: bench/startup.sh [path/to/velmar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${1:-$root/build/release/velmar}"
[[ -x "$binary" ]] || { echo "build the program first (cmake --preset release && cmake --build --preset release)"; exit 1; }
[[ -d "$root/tests/e2e/node_modules" ]] || (cd "$root/tests/e2e" && npm ci --silent)
cd "$root/tests/e2e"
VELMAR_BINARY="$binary" ../servers/sshd.sh node "$root/bench/startup.mjs"
