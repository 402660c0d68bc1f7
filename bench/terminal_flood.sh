#!/usr/bin/env bash
# A flood of base64 (head -c 75M /dev/urandom | base64, about 100 MB) in the terminal pane of the real window
# (release build, Xvfb, loopback test sshd), beside the same bytes written into the emulator alone from page memory
# and `ssh -tt` to /dev/null. Prints MB/s and ratios, the back end's peak unacknowledged bytes, the program's RSS at a
# quarter and at the full size, and the page's frame intervals, each beside its goal. Needs root (the test sshd).
# Usage: bench/terminal_flood.sh [path/to/velmar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[[ -d "$root/web/node_modules/@xterm/xterm" ]] || (cd "$root/web" && npm ci --silent)
source "$(dirname "${BASH_SOURCE[0]}")/lib/real_window.sh"
real_window_bench terminal_flood.mjs "${1:-}" VELMAR_TERMINAL_PROBE=1
