#!/usr/bin/env bash
# Filtering the command palette over a 10,000-entry server folder in the real window (debug or release build), against
# the loopback test sshd. Goal: keystroke to drawn list ≤ 50 ms (median of 20). Needs root (the test sshd).
# Usage: bench/palette_filter.sh [path/to/velmar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${1:-$root/build/release/velmar}"
[[ -x "$binary" ]] || { echo "build the program first (cmake --preset release && cmake --build --preset release)"; exit 1; }
[[ -d "$root/tests/e2e/node_modules" ]] || (cd "$root/tests/e2e" && npm ci --silent)
cd "$root/tests/e2e"
VELMAR_BINARY="$binary" ../servers/sshd.sh node "$root/bench/palette_filter.mjs"
