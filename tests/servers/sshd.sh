#!/usr/bin/env bash
# Runs a command next to a private OpenSSH sshd on 127.0.0.1 (a free port) with
# its own config, host keys, client keys and throw-away test users, plus a second
# instance on another port that allows one session per connection, then stops
# both and removes everything it created, also on failure or interrupt.
#
#   tests/servers/sshd.sh tests/servers/secret_service.sh ctest --preset debug -L integration
#
# Creating users needs root; without root the command runs without the server
# (VELMAR_TEST_SSHD unset) and the server tests skip themselves.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

skip_server() {
  echo "[sshd] $1: the SSH server tests will be skipped" >&2
  shift
  unset VELMAR_TEST_SSHD
  exec "$@"
}
if [[ $(id -u) -ne 0 ]]; then skip_server "not running as root" "$@"; fi
for tool in /usr/sbin/sshd ssh-keygen useradd userdel usermod chpasswd visudo; do
  command -v "$tool" >/dev/null || skip_server "$tool is not installed" "$@"
done

source "$(dirname "${BASH_SOURCE[0]}")/accounts.sh"

log() { printf '[sshd] %s\n' "$*" >&2; }

# Unique per run, so parallel or crashed runs never share users.
tag="vt$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')"
# A root-owned folder outside /tmp: sshd's ownership checks (chroot, homes)
# refuse components under a 1777 folder.
scratch="$(mktemp -d /run/velmar-sshd.XXXXXX)"
chmod 755 "$scratch"
sudoers_file="/etc/sudoers.d/velmar-test-$tag"
users=()
listeners=()

# shellcheck disable=SC2317  # run by the EXIT trap
stop_everything() {
  local status=$?
  trap - EXIT INT TERM
  set +e
  local listener
  for listener in "${listeners[@]}"; do
    # Each connection has a monitor process under the listener; it survives the listener.
    local children=()
    mapfile -t children < <(pgrep -P "$listener")
    kill -TERM "$listener" "${children[@]}" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$listener" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$listener" "${children[@]}" 2>/dev/null
    wait "$listener" 2>/dev/null
  done
  local user
  for user in "${users[@]}"; do
    # Sessions and what they started outlive the listener; userdel refuses a logged-in user.
    for _ in $(seq 50); do
      pkill -KILL -u "$user" 2>/dev/null || break
      sleep 0.1
    done
    # A crontab outlives its user otherwise (cron keeps it under the name).
    if command -v crontab >/dev/null; then crontab -r -u "$user" 2>/dev/null; fi
    account_change userdel -r "$user" 2>/dev/null || account_change userdel -f -r "$user" >/dev/null 2>&1 || log "could not remove user $user"
  done
  rm -f "$sudoers_file"
  if ((status != 0)); then
    local name
    for name in sshd sshd-limited sshd-ecdsa; do
      [[ -s "$scratch/$name.log" ]] || continue
      local kept="${TMPDIR:-/tmp}/velmar-$name-$tag.log"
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

# Host keys and client keys, in parallel: the RSA ones take a second each.
mkdir -m 700 "$scratch/host" "$scratch/client"
passphrase="$(random_secret)"
keygens=()
for type in ed25519 ecdsa rsa; do
  ssh-keygen -q -t "$type" -N '' -C "velmar-test-host" -f "$scratch/host/ssh_host_${type}_key" &
  keygens+=($!)
done
ssh-keygen -q -t ed25519 -N '' -C "velmar-test" -f "$scratch/client/id_ed25519" &
keygens+=($!)
ssh-keygen -q -t ed25519 -N "$passphrase" -C "velmar-test" -f "$scratch/client/id_ed25519_passphrase" &
keygens+=($!)
ssh-keygen -q -t rsa -b 3072 -m PEM -N "$passphrase" -C "velmar-test" -f "$scratch/client/id_rsa_pem_passphrase" &
keygens+=($!)
ssh-keygen -q -t rsa -b 3072 -N '' -C "velmar-test" -f "$scratch/client/id_rsa" &
keygens+=($!)
ssh-keygen -q -t ecdsa -N '' -C "velmar-test" -f "$scratch/client/id_ecdsa" &
keygens+=($!)
ssh-keygen -q -t ecdsa -N "$passphrase" -C "velmar-test" -f "$scratch/client/id_ecdsa_passphrase" &
keygens+=($!)
for keygen in "${keygens[@]}"; do wait "$keygen"; done

# Test users: name, password (empty for key-only), authorized key files.
mkdir -m 755 "$scratch/homes"
make_user() {
  local user="$1" password="$2"
  shift 2
  users+=("$user")
  account_change useradd -m -d "$scratch/homes/$user" -s /bin/bash -K UMASK=022 "$user"
  if [[ -n "$password" ]]; then
    printf '%s:%s\n' "$user" "$password" | account_change chpasswd
  else
    # useradd leaves "!" in /etc/shadow, which sshd without PAM takes for a locked account.
    account_change usermod -p '*' "$user"
  fi
  local ssh_dir="$scratch/homes/$user/.ssh"
  mkdir -m 700 "$ssh_dir"
  local key
  for key in "$@"; do cat "$key.pub" >>"$ssh_dir/authorized_keys"; done
  touch "$ssh_dir/authorized_keys"
  chmod 600 "$ssh_dir/authorized_keys"
  chown -R "$user:" "$ssh_dir"
}

password_user="${tag}pw" password_user_password="$(random_secret)"
key_user="${tag}key"
sudo_user="${tag}sudo" sudo_user_password="$(random_secret)"
sftponly_user="${tag}sftp" sftponly_user_password="$(random_secret)"
keypass_user="${tag}kp" keypass_user_password="$(random_secret)"
noshell_user="${tag}nosh" noshell_user_password="$(random_secret)"
forcesh_user="${tag}fsh" forcesh_user_password="$(random_secret)"
slowsh_user="${tag}slow" slowsh_user_password="$(random_secret)"
dashsh_user="${tag}dash" dashsh_user_password="$(random_secret)"
zsh_user="${tag}zsh" zsh_user_password="$(random_secret)"
mksh_user="${tag}mksh" mksh_user_password="$(random_secret)"
notty_user="${tag}notty" notty_user_password="$(random_secret)"
bare_user="${tag}bare" bare_user_password="$(random_secret)"
make_user "$password_user" "$password_user_password"
make_user "$key_user" "" "$scratch/client/id_ed25519" "$scratch/client/id_ed25519_passphrase" \
  "$scratch/client/id_rsa_pem_passphrase" "$scratch/client/id_rsa" "$scratch/client/id_ecdsa" \
  "$scratch/client/id_ecdsa_passphrase"
make_user "$sudo_user" "$sudo_user_password" "$scratch/client/id_ed25519_passphrase"
make_user "$sftponly_user" "$sftponly_user_password" "$scratch/client/id_rsa_pem_passphrase"
make_user "$keypass_user" "$keypass_user_password" "$scratch/client/id_ed25519"
make_user "$noshell_user" "$noshell_user_password"
account_change usermod -s /usr/sbin/nologin "$noshell_user"
make_user "$forcesh_user" "$forcesh_user_password"
make_user "$slowsh_user" "$slowsh_user_password"
# Login shells beside bash: dash as /bin/sh, zsh, and mksh (one the terminal has no integration for).
make_user "$dashsh_user" "$dashsh_user_password"
account_change usermod -s /bin/sh "$dashsh_user"
make_user "$zsh_user" "$zsh_user_password"
if command -v zsh >/dev/null; then account_change usermod -s "$(command -v zsh)" "$zsh_user"; else log "zsh is not installed"; fi
make_user "$mksh_user" "$mksh_user_password"
if command -v mksh >/dev/null; then account_change usermod -s "$(command -v mksh)" "$mksh_user"; else log "mksh is not installed"; fi
make_user "$notty_user" "$notty_user_password"
make_user "$bare_user" "$bare_user_password" "$scratch/client/id_ed25519"
account_change usermod -s /bin/sh "$bare_user"
# A server without git or grep: the bare user's commands see only these tools.
mkdir -m 755 "$scratch/bare-bin"
for tool in nice head find sed stat wc date xargs cat printf; do
  ln -s "$(type -P "$tool")" "$scratch/bare-bin/$tool"
done

# Owned by root and not writable by the test users.
install -d -m 755 -o root -g root "$scratch/rootonly"

if [[ -d /etc/sudoers.d ]] && command -v sudo >/dev/null; then
  # Only the sudo user gets rights; the others stay out of sudoers ("… is not in
  # the sudoers file."). Failed attempts would otherwise mail root when a mail
  # transport is installed.
  {
    printf '%s ALL=(ALL:ALL) ALL\n' "$sudo_user"
    for user in "${users[@]}"; do printf 'Defaults:%s !mail_badpass, !mail_no_user\n' "$user"; done
  } >"$scratch/sudoers"
  visudo -q -c -f "$scratch/sudoers" >/dev/null
  install -m 440 -o root -g root "$scratch/sudoers" "$sudoers_file"
else
  log "sudo is not installed: the sudo user has no sudo rights"
fi

# The forced command of the FORCESH user: SFTP as usual, any other command ignored and standard input run by
# /bin/sh, as an account whose shell reads its input would. A test may put sftp-server options (a -P list of
# refused requests) in ~/.sftp-server-flags, as a server whose mount refuses them would answer.
cat >"$scratch/forced-sh" <<'EOF'
#!/bin/sh
case "$SSH_ORIGINAL_COMMAND" in
  internal-sftp | */sftp-server)
    # shellcheck disable=SC2046 # one option per word
    exec /usr/lib/openssh/sftp-server $(cat "$HOME/.sftp-server-flags" 2>/dev/null) ;;
esac
exec /bin/sh
EOF
chmod 755 "$scratch/forced-sh"

# The login shell of the SLOWSH user: every command line starts two seconds late, so a deadline shorter than
# that always passes first, whatever the machine's load. SFTP (internal-sftp) does not go through it.
cat >"$scratch/slow-sh" <<'EOF'
#!/bin/sh
sleep 2
exec /bin/bash "$@"
EOF
chmod 755 "$scratch/slow-sh"
account_change usermod -s "$scratch/slow-sh" "$slowsh_user"

# privilege separation folder; /run is a tmpfs.
install -d -m 755 /run/sshd

# write_config NAME PORT [GLOBAL OPTION LINE...]: $scratch/NAME.config, checked.
write_config() {
  local name="$1" port="$2"
  shift 2
  {
    cat <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $scratch/host/ssh_host_ed25519_key
HostKey $scratch/host/ssh_host_ecdsa_key
HostKey $scratch/host/ssh_host_rsa_key
PidFile $scratch/$name.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
StrictModes no
AuthorizedKeysFile .ssh/authorized_keys
Subsystem sftp internal-sftp
LogLevel DEBUG3
PrintMotd no
# Tests run in parallel and some hold handshakes open on purpose; past the
# default of 10 unauthenticated connections sshd starts dropping new ones.
MaxStartups 100
EOF
    # Global options must come before the first Match block.
    printf '%s\n' "$@"
    cat <<EOF

Match User $sftponly_user
  ForceCommand internal-sftp
Match User $keypass_user
  AuthenticationMethods publickey,password
Match User $forcesh_user
  ForceCommand $scratch/forced-sh
Match User $notty_user
  PermitTTY no
Match User $bare_user
  SetEnv PATH=$scratch/bare-bin
EOF
  } >"$scratch/$name.config"
  /usr/sbin/sshd -t -f "$scratch/$name.config"
}

# start_sshd NAME [GLOBAL OPTION LINE...]: an instance on a free port, which it
# puts in $started_port. A free port: pick one at random and let sshd's own bind
# decide; retry when taken.
start_sshd() {
  local name="$1"
  shift
  local attempt candidate listener
  started_port=""
  for attempt in 1 2 3 4 5; do
    candidate=$((20000 + RANDOM % 40000))
    write_config "$name" "$candidate" "$@"
    rm -f "$scratch/$name.pid"
    : >"$scratch/$name.log"
    /usr/sbin/sshd -D -f "$scratch/$name.config" -E "$scratch/$name.log" &
    listener=$!
    listeners+=("$listener")
    # The pid file is written after listen(): its presence means ready.
    for _ in $(seq 100); do
      [[ -s "$scratch/$name.pid" ]] && break
      kill -0 "$listener" 2>/dev/null || break
      sleep 0.05
    done
    if [[ -s "$scratch/$name.pid" ]]; then
      started_port="$candidate"
      return
    fi
    if kill -0 "$listener" 2>/dev/null; then
      log "$name (pid $listener) did not write its pid file within 5 s"
      cat "$scratch/$name.log" >&2
      exit 1
    fi
    wait "$listener" 2>/dev/null || true
    unset 'listeners[-1]'
    if ! grep -q -i 'bind' "$scratch/$name.log"; then
      log "$name exited during start-up:"
      cat "$scratch/$name.log" >&2
      exit 1
    fi
    log "port $candidate is taken (attempt $attempt), trying another"
  done
  log "found no free port for $name"
  exit 1
}

start_sshd sshd
port="$started_port"
# Same users and host keys; for tests of a server that refuses a second channel.
start_sshd sshd-limited "MaxSessions 1"
limited_port="$started_port"
# Same users; offers only its ECDSA host key.
start_sshd sshd-ecdsa "HostKeyAlgorithms ecdsa-sha2-nistp256"
ecdsa_port="$started_port"

# known_hosts_for PORT: the three host keys as [127.0.0.1]:PORT.
known_hosts_for() {
  local type
  for type in ed25519 ecdsa rsa; do
    printf '[127.0.0.1]:%s %s\n' "$1" "$(cut -d' ' -f1,2 "$scratch/host/ssh_host_${type}_key.pub")"
  done
}
known_hosts_for "$port" >"$scratch/known_hosts"
known_hosts_for "$limited_port" >"$scratch/known_hosts_limited"
cp "$scratch/known_hosts" "$scratch/known_hosts_hashed"
# It warns on stderr that the backup it leaves holds plain names: that is the point of the copy.
if ! hashing="$(ssh-keygen -q -H -f "$scratch/known_hosts_hashed" 2>&1)"; then
  log "ssh-keygen -H failed: $hashing"
  exit 1
fi
rm -f "$scratch/known_hosts_hashed.old"

fingerprint() { ssh-keygen -l -E sha256 -f "$scratch/host/ssh_host_$1_key.pub" | cut -d' ' -f2; }

export VELMAR_TEST_SSHD=1
export VELMAR_SSHD_PORT="$port"
export VELMAR_SSHD_LIMITED_PORT="$limited_port"
export VELMAR_SSHD_ECDSA_PORT="$ecdsa_port"
export VELMAR_SSHD_KNOWN_HOSTS="$scratch/known_hosts"
export VELMAR_SSHD_KNOWN_HOSTS_HASHED="$scratch/known_hosts_hashed"
export VELMAR_SSHD_LIMITED_KNOWN_HOSTS="$scratch/known_hosts_limited"
export VELMAR_SSHD_LOG="$scratch/sshd.log"
export VELMAR_SSHD_LIMITED_LOG="$scratch/sshd-limited.log"
export VELMAR_SSHD_HOST_KEY_FINGERPRINT VELMAR_SSHD_HOST_KEY_FINGERPRINT_ED25519
export VELMAR_SSHD_HOST_KEY_FINGERPRINT_ECDSA VELMAR_SSHD_HOST_KEY_FINGERPRINT_RSA
VELMAR_SSHD_HOST_KEY_FINGERPRINT="$(fingerprint ed25519)"
VELMAR_SSHD_HOST_KEY_FINGERPRINT_ED25519="$VELMAR_SSHD_HOST_KEY_FINGERPRINT"
VELMAR_SSHD_HOST_KEY_FINGERPRINT_ECDSA="$(fingerprint ecdsa)"
VELMAR_SSHD_HOST_KEY_FINGERPRINT_RSA="$(fingerprint rsa)"
export VELMAR_SSHD_HOST_KEY_PUB_ED25519="$scratch/host/ssh_host_ed25519_key.pub"
export VELMAR_SSHD_HOST_KEY_PUB_ECDSA="$scratch/host/ssh_host_ecdsa_key.pub"
export VELMAR_SSHD_HOST_KEY_PUB_RSA="$scratch/host/ssh_host_rsa_key.pub"
export VELMAR_SSHD_ROOT_ONLY_DIR="$scratch/rootonly"
export VELMAR_SSHD_CLIENT_KEY_ED25519="$scratch/client/id_ed25519"
export VELMAR_SSHD_CLIENT_KEY_ED25519_PASSPHRASE="$scratch/client/id_ed25519_passphrase"
export VELMAR_SSHD_CLIENT_KEY_ECDSA="$scratch/client/id_ecdsa"
export VELMAR_SSHD_CLIENT_KEY_ECDSA_PASSPHRASE="$scratch/client/id_ecdsa_passphrase"
export VELMAR_SSHD_CLIENT_KEY_RSA="$scratch/client/id_rsa"
export VELMAR_SSHD_CLIENT_KEY_RSA_PEM_PASSPHRASE="$scratch/client/id_rsa_pem_passphrase"
export VELMAR_SSHD_CLIENT_KEY_PASSPHRASE="$passphrase"

export VELMAR_SSH_PASSWORD_USER="$password_user" VELMAR_SSH_PASSWORD_PASSWORD="$password_user_password"
export VELMAR_SSH_PASSWORD_KEY="" VELMAR_SSH_PASSWORD_KEY_PASSPHRASE=""
export VELMAR_SSH_KEY_USER="$key_user" VELMAR_SSH_KEY_PASSWORD=""
export VELMAR_SSH_KEY_KEY="$scratch/client/id_ed25519" VELMAR_SSH_KEY_KEY_PASSPHRASE=""
export VELMAR_SSH_SUDO_USER="$sudo_user" VELMAR_SSH_SUDO_PASSWORD="$sudo_user_password"
export VELMAR_SSH_SUDO_KEY="$scratch/client/id_ed25519_passphrase" VELMAR_SSH_SUDO_KEY_PASSPHRASE="$passphrase"
export VELMAR_SSH_SFTPONLY_USER="$sftponly_user" VELMAR_SSH_SFTPONLY_PASSWORD="$sftponly_user_password"
export VELMAR_SSH_SFTPONLY_KEY="$scratch/client/id_rsa_pem_passphrase"
export VELMAR_SSH_SFTPONLY_KEY_PASSPHRASE="$passphrase"
export VELMAR_SSH_KEYPASS_USER="$keypass_user" VELMAR_SSH_KEYPASS_PASSWORD="$keypass_user_password"
export VELMAR_SSH_KEYPASS_KEY="$scratch/client/id_ed25519" VELMAR_SSH_KEYPASS_KEY_PASSPHRASE=""
export VELMAR_SSH_NOSHELL_USER="$noshell_user" VELMAR_SSH_NOSHELL_PASSWORD="$noshell_user_password"
export VELMAR_SSH_NOSHELL_KEY="" VELMAR_SSH_NOSHELL_KEY_PASSPHRASE=""
export VELMAR_SSH_FORCESH_USER="$forcesh_user" VELMAR_SSH_FORCESH_PASSWORD="$forcesh_user_password"
export VELMAR_SSH_FORCESH_KEY="" VELMAR_SSH_FORCESH_KEY_PASSPHRASE=""
export VELMAR_SSH_SLOWSH_USER="$slowsh_user" VELMAR_SSH_SLOWSH_PASSWORD="$slowsh_user_password"
export VELMAR_SSH_SLOWSH_KEY="" VELMAR_SSH_SLOWSH_KEY_PASSPHRASE=""
export VELMAR_SSH_DASHSH_USER="$dashsh_user" VELMAR_SSH_DASHSH_PASSWORD="$dashsh_user_password"
export VELMAR_SSH_DASHSH_KEY="" VELMAR_SSH_DASHSH_KEY_PASSPHRASE=""
export VELMAR_SSH_ZSH_USER="$zsh_user" VELMAR_SSH_ZSH_PASSWORD="$zsh_user_password"
export VELMAR_SSH_ZSH_KEY="" VELMAR_SSH_ZSH_KEY_PASSPHRASE=""
export VELMAR_SSH_MKSH_USER="$mksh_user" VELMAR_SSH_MKSH_PASSWORD="$mksh_user_password"
export VELMAR_SSH_MKSH_KEY="" VELMAR_SSH_MKSH_KEY_PASSPHRASE=""
export VELMAR_SSH_NOTTY_USER="$notty_user" VELMAR_SSH_NOTTY_PASSWORD="$notty_user_password"
export VELMAR_SSH_NOTTY_KEY="" VELMAR_SSH_NOTTY_KEY_PASSPHRASE=""
export VELMAR_SSH_BARE_USER="$bare_user" VELMAR_SSH_BARE_PASSWORD="$bare_user_password"
export VELMAR_SSH_BARE_KEY="$scratch/client/id_ed25519" VELMAR_SSH_BARE_KEY_PASSPHRASE=""

log "sshd listening on 127.0.0.1:$port, one session per connection on 127.0.0.1:$limited_port, ECDSA host key only on 127.0.0.1:$ecdsa_port (users ${tag}*)"
# In the background so that an interrupt reaches the trap at once instead of
# after the command; the explicit <&0 keeps its stdin (a background job would get
# /dev/null), and the command is told to stop since it ignores SIGINT as a job.
"$@" <&0 &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 143' TERM
status=0
wait "$command_pid" || status=$?
exit "$status"
