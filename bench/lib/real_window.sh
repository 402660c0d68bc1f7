# The set-up every real-window benchmark shares: the program (release build by default), the driver's packages,
# then the benchmark's script beside the loopback test sshd. Sourced, not run.
#   real_window_bench SCRIPT.mjs [path/to/velmar] [VAR=value ...]
real_window_bench() {
  local script="$1" root binary
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  binary="${2:-$root/build/release/velmar}"
  shift $(($# < 2 ? $# : 2))
  [[ -x "$binary" ]] || { echo "build the program first (cmake --preset release && cmake --build --preset release)"; exit 1; }
  [[ -d "$root/tests/e2e/node_modules" ]] || (cd "$root/tests/e2e" && npm ci --silent)
  cd "$root/tests/e2e"
  env "$@" VELMAR_BINARY="$binary" ../servers/sshd.sh node "$root/bench/$script"
}
