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

# ProFTPD for the FTP tests, unpacked rather than installed: Debian's package conflicts with vsftpd's (both are the
# system's FTP server). Its libraries come as ordinary packages (debian-packages.txt); tests/servers/ftp.sh runs it
# from here.
PROFTPD_ROOT="${VELMAR_PROFTPD_ROOT:-/opt/velmar-proftpd}"
unpack_proftpd() {
  if [[ -x "$PROFTPD_ROOT/usr/sbin/proftpd" && -e "$PROFTPD_ROOT/usr/lib/proftpd/mod_tls.so" ]]; then return; fi
  if [[ $(id -u) -ne 0 ]]; then
    log "not root: ProFTPD is not unpacked, its FTP tests will be skipped"
    return
  fi
  log "unpacking ProFTPD into $PROFTPD_ROOT"
  local scratch deb
  scratch="$(mktemp -d)"
  # apt fetches as its own user when it may write here.
  if id _apt >/dev/null 2>&1; then chown _apt "$scratch"; fi
  (cd "$scratch" && apt-get download -qq proftpd-core proftpd-mod-crypto 2>/dev/null) || {
    rm -rf "$scratch"
    log "could not download proftpd-core and proftpd-mod-crypto"
    exit 1
  }
  # Whole or not at all: a half-unpacked tree would pass the check above next time.
  rm -rf "$PROFTPD_ROOT.new"
  mkdir -p "$PROFTPD_ROOT.new"
  for deb in "$scratch"/*.deb; do dpkg-deb -x "$deb" "$PROFTPD_ROOT.new"; done
  rm -rf "$scratch" "$PROFTPD_ROOT"
  mv "$PROFTPD_ROOT.new" "$PROFTPD_ROOT"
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

# build_native PRESET [TARGET...]: the whole tree, or only the targets named.
build_native() {
  local preset="$1"
  shift
  log "building the native program ($preset${*:+: $*})"
  cmake --preset "$preset" >/dev/null
  local targets=()
  if (($# > 0)); then targets=(--target "$@"); fi
  cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
}
