#!/usr/bin/env bash
# Keystroke to painted colouring in the preview of the real window (release build, Xvfb, loopback test sshd): a
# 20,000-line TypeScript file and a JSON file of about 200,000 characters, each typed into key by key. Prints the
# median and 95th percentile beside the goals (≤ 50 ms, ≤ 80 ms). Needs root (the test sshd).
# Usage: bench/preview_typing.sh [path/to/velmar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${1:-$root/build/release/velmar}"
[[ -x "$binary" ]] || { echo "build the program first (cmake --preset release && cmake --build --preset release)"; exit 1; }
[[ -d "$root/tests/e2e/node_modules" ]] || (cd "$root/tests/e2e" && npm ci --silent)
cd "$root/tests/e2e"
VELMAR_BINARY="$binary" ../servers/sshd.sh node "$root/bench/preview_typing.mjs"
