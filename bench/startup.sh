#!/usr/bin/env bash
# Start-up of the real window (release build by default) under Xvfb, against the loopback test sshd: first paint
# (process start to the connect page's first painted frame) and PSS of the program and its web processes with one
# window and one connection, medians of RUNS (default 5) after a warm-up, each beside its goal (<= 500 ms,
# <= 150 MB). Needs root (the test sshd). On a shared machine the figures are indicative: run it pinned
# (taskset -c 2-5).
# Runs under a session bus of its own (dbus-run-session) unless it has one, as on a desktop; NO_SESSION_BUS=1 starts
# the program without one, as the end-to-end tests do.
# Usage: bench/startup.sh [path/to/velmar]
set -euo pipefail
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" && "${NO_SESSION_BUS:-}" != 1 ]]; then
  exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib/real_window.sh"
real_window_bench startup.mjs "${1:-}"
