#!/usr/bin/env bash
# Runs a command next to a scriptable HTTPS server on 127.0.0.1 (https_fixture.py): a certificate of a test CA for
# 127.0.0.1 and localhost, trusted through SSL_CERT_FILE, SSL_CERT_DIR and CURL_CA_BUNDLE, and a second listener
# with a self-signed certificate nobody trusts. Then stops it and removes what it created, also on failure.
#
#   tests/servers/https.sh tests/servers/sshd.sh ctest --preset ci -L integration
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
skip_server() {
  echo "[https] $1: the HTTPS server tests will be skipped" >&2
  shift
  unset VELMAR_TEST_HTTPS
  exec "$@"
}
python=/usr/bin/python3
for tool in "$python" openssl; do
  command -v "$tool" >/dev/null || skip_server "$tool is not installed" "$@"
done
log() { printf '[https] %s\n' "$*" >&2; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmar-https.XXXXXX")"
chmod 755 "$scratch"
server_pid=""
# shellcheck disable=SC2317  # run by the EXIT trap
stop_everything() {
  local status=$?
  trap - EXIT INT TERM
  set +e
  if [[ -n "$server_pid" ]]; then
    kill -TERM "$server_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  if ((status != 0)) && [[ -s "$scratch/requests.log" ]]; then
    cp "$scratch/requests.log" "${TMPDIR:-/tmp}/velmar-https-requests.log" &&
      log "request log kept in ${TMPDIR:-/tmp}/velmar-https-requests.log"
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap stop_everything EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

certs="$scratch/certs"
mkdir -m 700 "$certs"
openssl_quiet() { openssl "$@" 2>/dev/null; }
openssl_quiet req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velmar HTTPS test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$certs/ca.key" -out "$certs/ca.pem"
openssl_quiet req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$certs/server.key" -out "$certs/server.csr"
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
  >"$certs/server.ext"
openssl_quiet x509 -req -in "$certs/server.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
  -days 2 -extfile "$certs/server.ext" -out "$certs/server.pem"
openssl_quiet req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -keyout "$certs/self.key" -out "$certs/self.pem"
# What our program trusts: the roots trusted so far (the system's, or an outer harness's bundle) and the test CA.
roots="${CURL_CA_BUNDLE:-${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}}"
{ [[ -r "$roots" ]] && cat "$roots"; cat "$certs/ca.pem"; } >"$certs/trusted.pem"
mkdir "$certs/dir"
cp "$certs/ca.pem" "$certs/dir/" && openssl rehash "$certs/dir" >/dev/null 2>&1 || true
chmod -R go+rX "$certs"
chmod 644 "$certs/trusted.pem" "$certs/ca.pem"

root="$scratch/root"
install -d -m 1777 "$root"
"$python" "$(dirname "$0")/https_fixture.py" --root "$root" --log "$scratch/requests.log" \
  --cert "$certs/server.pem" --key "$certs/server.key" --untrusted-cert "$certs/self.pem" \
  --untrusted-key "$certs/self.key" --port-file "$scratch/ports" 2>"$scratch/server.err" &
server_pid=$!
for _ in $(seq 200); do
  [[ -s "$scratch/ports" ]] && break
  kill -0 "$server_pid" 2>/dev/null || { log "the server did not start: $(cat "$scratch/server.err")"; exit 1; }
  sleep 0.05
done
[[ -s "$scratch/ports" ]] || { log "the server did not start in time"; exit 1; }
read -r port untrusted_port <"$scratch/ports"

export VELMAR_TEST_HTTPS=1
export VELMAR_HTTPS_PORT="$port" VELMAR_HTTPS_UNTRUSTED_PORT="$untrusted_port"
export VELMAR_HTTPS_ROOT="$root" VELMAR_HTTPS_LOG="$scratch/requests.log" VELMAR_HTTPS_CA_FILE="$certs/ca.pem"
export SSL_CERT_FILE="$certs/trusted.pem" CURL_CA_BUNDLE="$certs/trusted.pem" SSL_CERT_DIR="$certs/dir"

log "HTTPS on 127.0.0.1: trusted $port, self-signed $untrusted_port, root $root"
"$@" <&0 &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 143' TERM
status=0
wait "$command_pid" || status=$?
exit "$status"
