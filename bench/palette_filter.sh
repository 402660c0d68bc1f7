#!/usr/bin/env bash
# Filtering the command palette over a 10,000-entry server folder in the real window (debug or release build), against
# the loopback test sshd. Goal: keystroke to drawn list ≤ 50 ms (median of 20). Needs root (the test sshd).
# Usage: bench/palette_filter.sh [path/to/velmar]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/real_window.sh"
real_window_bench palette_filter.mjs "${1:-}"
