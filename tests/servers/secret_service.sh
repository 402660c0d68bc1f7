#!/usr/bin/env bash
# Runs a command inside a private Secret Service: its own session bus
# (dbus-run-session) with gnome-keyring's secrets component, unlocked, in a
# temporary HOME and XDG folders, so no real keyring is ever touched.
#
#   tests/servers/secret_service.sh ctest --preset debug -L integration
#
# The tests that need the store look for VELMAR_TEST_SECRET_SERVICE=1 and skip
# with a message when it is missing; when gnome-keyring or dbus is not
# installed the command still runs, without it.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "[secret_service] $tool is not installed: running without a Secret Service" >&2
    exec "$@"
  fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmar-secret-service.XXXXXX")"
# The desktop portal, started on this bus by a program that asks it for the colour scheme, starts the document
# portal, which mounts a file system on the runtime folder's "doc"; it may still be mounted when the bus ends.
clean_up() {
  local status=$? doc="$scratch/runtime/doc"
  if mountpoint -q "$doc" 2>/dev/null; then
    umount -l "$doc" 2>/dev/null || fusermount3 -uz "$doc" 2>/dev/null || fusermount -uz "$doc" 2>/dev/null || true
  fi
  rm -rf "$scratch" || echo "[secret_service] could not remove $scratch" >&2
  exit "$status"
}
trap clean_up EXIT
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/state" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

# Inside the private bus: start the keyring, wait until it owns the Secret
# Service name, run the command, stop the keyring.
inside_session='
  set -euo pipefail
  printf "%s" "velmar-test-keyring" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
  keyring=$!
  stop_keyring() { kill "$keyring" 2>/dev/null || true; wait "$keyring" 2>/dev/null || true; }
  trap stop_keyring EXIT
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
      export VELMAR_TEST_SECRET_SERVICE=1
      break
    fi
    kill -0 "$keyring" 2>/dev/null || break
    sleep 0.05
  done
  if [[ "${VELMAR_TEST_SECRET_SERVICE:-}" != 1 ]]; then
    echo "[secret_service] gnome-keyring did not come up on the private bus:" >&2
    cat "$HOME/keyring.log" >&2
    exit 1
  fi
  status=0
  "$@" || status=$?
  exit "$status"
'
# In a container dbus-daemon warns once that it cannot raise its file limit; harmless.
dbus-run-session -- bash -c "$inside_session" secret_service "$@"
