# Shared set-up for run.sh and test.sh: packages, the interface, the build.
# Sourced, not run.
set -euo pipefail

VELMAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export VELMAR_ROOT

log() { printf '[setup] %s\n' "$*" >&2; }

install_debian_packages() {
  local wanted missing=()
  mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$VELMAR_ROOT/scripts/lib/debian-packages.txt")
  for pkg in "${wanted[@]}"; do
    # node and npm may come from outside Debian; the commands are what matters.
    if [[ "$pkg" == nodejs ]] && command -v node >/dev/null; then continue; fi
    if [[ "$pkg" == npm ]] && command -v npm >/dev/null; then continue; fi
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  if ((${#missing[@]} == 0)); then return; fi
  log "installing: ${missing[*]}"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { log "need root (or sudo) to install: ${missing[*]}"; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# npm ci only when the lock file changed since the last install.
npm_install() {
  local dir="$1"
  local stamp="$dir/node_modules/.velmar-lock"
  if [[ -f "$stamp" ]] && cmp -s "$dir/package-lock.json" "$stamp"; then return; fi
  log "npm ci in ${dir#"$VELMAR_ROOT"/}"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$dir/package-lock.json" "$stamp"
}

build_interface() {
  npm_install "$VELMAR_ROOT/web"
  log "building the interface"
  (cd "$VELMAR_ROOT/web" && npm run --silent build >/dev/null)
}

build_native() {
  local preset="$1"
  log "building the native program ($preset)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}
