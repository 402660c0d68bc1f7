#!/usr/bin/env bash
# Scrolling a 10,000-entry server folder in the explorer of the real window (debug or release build), against the
# loopback test sshd. Goal: no frame over 25 ms (60 Hz without drops). Needs root (the test sshd).
# Usage: bench/explorer_scroll.sh [path/to/velmar]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/real_window.sh"
real_window_bench explorer_scroll.mjs "${1:-}"
