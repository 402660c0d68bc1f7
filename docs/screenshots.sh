#!/usr/bin/env bash
# Makes docs/screenshot-fr.png and docs/screenshot-en.png from the real window against the test servers. Run by hand
# (root, for the test sshd's users) after the set-up of ./scripts/test.sh, with the program that build made or the
# one given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="$(realpath -m "${1:-$root/build/release/velmar}")"
[[ -x "$binary" ]] || { echo "no program at $binary: run ./scripts/run.sh (or give the path)" >&2; exit 1; }
cd "$root/tests/e2e"
VELMAR_BINARY="$binary" ../servers/sshd.sh node --test --test-concurrency=1 "$root/docs/screenshots.mjs"
