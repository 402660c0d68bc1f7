#!/usr/bin/env bash
# Start-up of the real window (release build by default) under Xvfb, against the loopback test sshd: first paint
# (process start to the connect page's first painted frame) and PSS of the program and its web processes with one
# window and one connection, medians of RUNS (default 5) after a warm-up, each beside its goal (<= 500 ms,
# <= 150 MB). Needs root (the test sshd). On a shared machine the figures are indicative: run it pinned
# (taskset -c 2-5).
# Usage: bench/startup.sh [path/to/velmar]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/real_window.sh"
real_window_bench startup.mjs "${1:-}"
