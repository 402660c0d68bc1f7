#!/usr/bin/env bash
# Keystroke to painted colouring in the preview of the real window (release build, Xvfb, loopback test sshd): a
# 20,000-line TypeScript file and a JSON file of about 200,000 characters, each typed into key by key. Prints the
# median and 95th percentile beside the goals (≤ 50 ms, ≤ 80 ms). Needs root (the test sshd).
# Usage: bench/preview_typing.sh [path/to/velmar]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/real_window.sh"
real_window_bench preview_typing.mjs "${1:-}"
