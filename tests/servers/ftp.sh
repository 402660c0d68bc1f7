#!/usr/bin/env bash
# Runs a command next to private FTP servers on 127.0.0.1 (free ports): vsftpd plain, plain held to 4 MiB/s, with
# explicit TLS and a certificate of a test CA for localhost and 127.0.0.1, with a certificate naming another host and
# with a self-signed certificate; ProFTPD with explicit TLS; and the scriptable fake. All serve one throw-away user
# chrooted in its home. Then stops them and removes everything it created, also on failure or interrupt.
#
#   tests/servers/ftp.sh tests/servers/sshd.sh ctest --preset ci -L integration
#
# Creating the user needs root; without root the command runs without the servers (VELMAR_TEST_FTP unset) and the
# FTP server tests skip themselves.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

skip_server() {
  echo "[ftp] $1: the FTP server tests will be skipped" >&2
  shift
  unset VELMAR_TEST_FTP
  exec "$@"
}
if [[ $(id -u) -ne 0 ]]; then skip_server "not running as root" "$@"; fi
for tool in /usr/sbin/vsftpd openssl useradd userdel chpasswd; do
  command -v "$tool" >/dev/null || skip_server "$tool is not installed" "$@"
done

source "$(dirname "${BASH_SOURCE[0]}")/accounts.sh"

log() { printf '[ftp] %s\n' "$*" >&2; }

tag="vf$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')"
# Root-owned, outside /tmp: the chroot of the user lies below it.
scratch="$(mktemp -d /run/velmar-ftp.XXXXXX)"
chmod 755 "$scratch"
user="$tag"
user_created=0
servers=()

# shellcheck disable=SC2317  # run by the EXIT trap
stop_everything() {
  local status=$?
  trap - EXIT INT TERM
  set +e
  local server
  for server in "${servers[@]}"; do
    # Each session is a child process (and its own child) of the listener; they outlive it.
    local children=()
    mapfile -t children < <(pgrep -P "$server")
    kill -TERM "$server" "${children[@]}" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server" "${children[@]}" 2>/dev/null
    wait "$server" 2>/dev/null
  done
  if ((user_created)); then
    for _ in $(seq 50); do
      pkill -KILL -u "$user" 2>/dev/null || break
      sleep 0.1
    done
    account_change userdel -r "$user" 2>/dev/null || account_change userdel -f -r "$user" >/dev/null 2>&1 || log "could not remove user $user"
  fi
  if ((status != 0)); then
    local name
    for name in plain tls proftpd proftpd-tls proftpd-system; do
      [[ -s "$scratch/$name.log" ]] || continue
      local kept="${TMPDIR:-/tmp}/velmar-ftpd-$name-$tag.log"
      cp "$scratch/$name.log" "$kept" && log "server log kept in $kept"
    done
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap stop_everything EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

random_secret() { od -An -N12 -tx1 /dev/urandom | tr -d ' \n'; }

# The test CA and its certificates: localhost and 127.0.0.1 (trusted), another name (trusted CA, wrong name), and
# a self-signed one for localhost (untrusted). RSA: vsftpd's default ciphers need it for TLS 1.2.
certs="$scratch/certs"
mkdir -m 700 "$certs"
openssl_quiet() { openssl "$@" 2>/dev/null; }
openssl_quiet req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velmar test CA $tag" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$certs/ca.key" -out "$certs/ca.pem"
# issue NAME SUBJECT_ALT_NAMES: NAME.key and NAME.pem signed by the CA.
issue() {
  local name="$1" alt="$2"
  openssl_quiet req -newkey rsa:2048 -nodes -subj "/CN=${alt#*:}" -keyout "$certs/$name.key" -out "$certs/$name.csr"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$alt" >"$certs/$name.ext"
  openssl_quiet x509 -req -in "$certs/$name.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
    -days 2 -extfile "$certs/$name.ext" -out "$certs/$name.pem"
}
issue localhost "DNS:localhost,IP:127.0.0.1"
issue other "DNS:other.invalid"
openssl_quiet req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout "$certs/self.key" -out "$certs/self.pem"
chmod 644 "$certs/ca.pem"
# What our program trusts here: the system's roots, as before, and the test CA.
system_roots="${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}"
{ [[ -r "$system_roots" ]] && cat "$system_roots"; cat "$certs/ca.pem"; } >"$certs/trusted.pem"
chmod 644 "$certs/trusted.pem"

# The user: a password, /bin/bash (PAM's pam_shells checks it), its home as its FTP root.
password="$(random_secret)"
install -d -m 755 "$scratch/homes"
account_change useradd -m -d "$scratch/homes/$user" -s /bin/bash -K UMASK=022 "$user"
user_created=1
printf '%s:%s\n' "$user" "$password" | account_change chpasswd
home="$scratch/homes/$user"
# useradd copies /etc/skel; the tests start from an empty root.
find "$home" -mindepth 1 -delete

# write_config NAME PORT [OPTION LINE...]: $scratch/NAME.conf.
write_config() {
  local name="$1" port="$2"
  shift 2
  {
    cat <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
chroot_local_user=YES
allow_writeable_chroot=YES
force_dot_files=YES
pasv_enable=YES
port_enable=NO
seccomp_sandbox=NO
pam_service_name=vsftpd
secure_chroot_dir=/var/run/vsftpd/empty
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file=$scratch/$name.log
max_per_ip=0
EOF
    printf '%s\n' "$@"
  } >"$scratch/$name.conf"
}

tls_options() {
  printf '%s\n' ssl_enable=YES "rsa_cert_file=$certs/$1.pem" "rsa_private_key_file=$certs/$1.key" \
    force_local_logins_ssl=YES force_local_data_ssl=YES require_ssl_reuse=YES ssl_ciphers=HIGH
}

# start_on_free_port NAME BUSY CONFIGURE COMMAND...: writes the configuration for a free port (`CONFIGURE PORT`),
# starts COMMAND and puts the port in $started_port. A port is free when the server listens on it; BUSY is what the
# server writes (on descriptor 0, 1 or 2) when the port is taken.
start_on_free_port() {
  local name="$1" busy="$2" configure="$3"
  shift 3
  local attempt candidate server
  for attempt in 1 2 3 4 5; do
    candidate=$((20000 + RANDOM % 40000))
    "$configure" "$candidate"
    : >"$scratch/$name.err"
    "$@" 0<>"$scratch/$name.err" >&0 2>&0 &
    server=$!
    servers+=("$server")
    for _ in $(seq 100); do
      # Listening: the kernel lists the socket.
      if ss -Hltn "sport = :$candidate" 2>/dev/null | grep -q .; then
        started_port="$candidate"
        return
      fi
      kill -0 "$server" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$server" 2>/dev/null; then
      log "$name (pid $server) did not listen within 5 s"
      exit 1
    fi
    wait "$server" 2>/dev/null || true
    unset 'servers[-1]'
    if ! grep -q -i "$busy" "$scratch/$name.err"; then
      log "$name exited during start-up: $(cat "$scratch/$name.err")"
      exit 1
    fi
    log "port $candidate is taken (attempt $attempt), trying another"
  done
  log "found no free port for $name"
  exit 1
}

# start_vsftpd NAME [OPTION LINE...]: an instance on a free port, put in $started_port. vsftpd writes "500 OOPS:
# could not bind" to descriptor 0 when the port is taken.
start_vsftpd() {
  local name="$1"
  shift
  install -d -m 755 /var/run/vsftpd/empty
  vsftpd_options=("$@")
  vsftpd_name="$name"
  start_on_free_port "$name" 'could not bind' configure_vsftpd /usr/sbin/vsftpd "$scratch/$name.conf"
}
configure_vsftpd() { write_config "$vsftpd_name" "$1" "${vsftpd_options[@]}"; }

start_vsftpd plain
plain_port="$started_port"
mapfile -t tls_lines < <(tls_options localhost)
start_vsftpd tls "${tls_lines[@]}"
tls_port="$started_port"
# Plain, with every session's data held to 4 MiB/s: transfers long enough to cancel or cut off, on any machine.
start_vsftpd slow local_max_rate=4194304
slow_port="$started_port"
mapfile -t tls_lines < <(tls_options other)
start_vsftpd tls-other "${tls_lines[@]}"
other_port="$started_port"
mapfile -t tls_lines < <(tls_options self)
start_vsftpd tls-self "${tls_lines[@]}"
self_port="$started_port"

# ProFTPD, unpacked by scripts/lib/setup.sh (its package conflicts with vsftpd's): explicit TLS required for the
# login and the data, the test CA's certificate for localhost and 127.0.0.1, every command and reply logged.
proftpd_root="${VELMAR_PROFTPD_ROOT:-/opt/velmar-proftpd}"
proftpd_port=""
# write_proftpd_config PORT: $scratch/proftpd.conf.
write_proftpd_config() {
  cat >"$scratch/proftpd.conf" <<EOF
ServerName "velmar test"
ServerType standalone
Port $1
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
User nobody
Group nogroup
PidFile $scratch/proftpd.pid
ScoreboardFile $scratch/proftpd.scoreboard
DelayTable $scratch/proftpd.delay
ModulePath $proftpd_root/usr/lib/proftpd
LoadModule mod_tls.c
WtmpLog off
UseReverseDNS off
AuthPAM off
AuthOrder mod_auth_unix.c
DefaultRoot ~
RequireValidShell on
UseFtpUsers off
AllowOverwrite on
# Uploads resume with REST before STOR, which ProFTPD refuses unless told.
AllowStoreRestart on
MaxInstances 100
ListOptions "-A"
TLSEngine on
TLSRequired on
TLSProtocol TLSv1.2 TLSv1.3
TLSRSACertificateFile $certs/localhost.pem
TLSRSACertificateKeyFile $certs/localhost.key
TLSTimeoutHandshake 10
TLSLog $scratch/proftpd-tls.log
SystemLog $scratch/proftpd-system.log
LogFormat protocol "%{iso8601} [%P] %m \"%r\" %s \"%S\""
ExtendedLog $scratch/proftpd.log ALL protocol
EOF
}
if [[ -x "$proftpd_root/usr/sbin/proftpd" ]]; then
  start_on_free_port proftpd 'address already in use' write_proftpd_config \
    "$proftpd_root/usr/sbin/proftpd" --nodaemon -c "$scratch/proftpd.conf"
  proftpd_port="$started_port"
else
  log "ProFTPD is not unpacked in $proftpd_root (scripts/lib/setup.sh does it): its FTP tests will be skipped"
fi

# The scriptable fake for what real servers will not do (tests/servers/fake_ftpd.py).
fake_port=""
if /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null; then
  install -d -m 755 "$scratch/fake-home"
  : >"$scratch/fake-trap.log"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fake_ftpd.py" "$scratch/fake-home" "$scratch/fake.port" \
    "$scratch/fake-trap.log" >"$scratch/fake.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 200); do
    [[ -s "$scratch/fake.port" ]] && break
    kill -0 "${servers[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -s "$scratch/fake.port" ]]; then
    # One line without its line break: read answers 1 at its end.
    read -r fake_port fake_late_port <"$scratch/fake.port" || true
    export VELMAR_FAKE_FTP_PORT="$fake_port" VELMAR_FAKE_FTP_LATE_PORT="$fake_late_port"
    export VELMAR_FAKE_FTP_TRAP_LOG="$scratch/fake-trap.log"
    export VELMAR_FAKE_FTP_ROOT="$scratch/fake-home"
  else
    log "the fake FTP server did not start: $(cat "$scratch/fake.log")"
    exit 1
  fi
else
  log "python3-pyftpdlib is not installed: the fake FTP server tests will be skipped"
fi

export VELMAR_TEST_FTP=1
export VELMAR_FTP_USER="$user" VELMAR_FTP_PASSWORD="$password"
export VELMAR_FTP_ROOT="$home"
export VELMAR_FTP_PLAIN_PORT="$plain_port" VELMAR_FTP_TLS_PORT="$tls_port" VELMAR_FTP_SLOW_PORT="$slow_port"
export VELMAR_FTP_TLS_OTHER_NAME_PORT="$other_port" VELMAR_FTP_TLS_SELF_SIGNED_PORT="$self_port"
export VELMAR_FTP_PLAIN_LOG="$scratch/plain.log" VELMAR_FTP_TLS_LOG="$scratch/tls.log" VELMAR_FTP_SLOW_LOG="$scratch/slow.log"
export VELMAR_FTP_CA_FILE="$certs/ca.pem"
if [[ -n "$proftpd_port" ]]; then
  export VELMAR_PROFTPD_PORT="$proftpd_port" VELMAR_PROFTPD_LOG="$scratch/proftpd.log"
fi
# Our program takes its roots from OpenSSL's default paths.
export SSL_CERT_FILE="$certs/trusted.pem"

log "vsftpd on 127.0.0.1: plain $plain_port, slow $slow_port, TLS $tls_port, TLS other name $other_port, TLS self-signed $self_port (user $user); ProFTPD TLS ${proftpd_port:-none}; fake ${fake_port:-none}"
"$@" <&0 &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 143' TERM
status=0
wait "$command_pid" || status=$?
exit "$status"
