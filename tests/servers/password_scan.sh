#!/usr/bin/env bash
# Runs a command inside sshd.sh, then looks for the test passwords and the key passphrase in everything the run
# left to read: the command's own output, both sshd logs, the program logs the end-to-end harness keeps in
# VELMAR_E2E_LOG_DIR, and the files or folders named in VELMAR_PASSWORD_SCAN_PATHS (colon-separated). A secret
# found anywhere fails the run, naming the file and the secret's variable, never the secret.
#
#   tests/servers/sshd.sh tests/servers/password_scan.sh ctest --preset ci -L integration
set -uo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
if [[ "${VELMAR_TEST_SSHD:-}" != 1 ]]; then
  echo "[password scan] no test server: nothing to scan" >&2
  exec "$@"
fi

kept="$(mktemp -d "${TMPDIR:-/tmp}/velmar-scan.XXXXXX")"
trap 'rm -rf "$kept"' EXIT
export VELMAR_E2E_LOG_DIR="$kept/program-logs"
mkdir -p "$VELMAR_E2E_LOG_DIR"

# The command's output passes through as it comes and is kept for the scan.
"$@" 2>&1 | tee "$kept/output.log"
status=${PIPESTATUS[0]}

targets=("$kept/output.log" "$VELMAR_E2E_LOG_DIR")
for path in "${VELMAR_SSHD_LOG:-}" "${VELMAR_SSHD_LIMITED_LOG:-}"; do
  [[ -n "$path" && -e "$path" ]] && targets+=("$path")
done
IFS=: read -ra extra <<<"${VELMAR_PASSWORD_SCAN_PATHS:-}"
for path in "${extra[@]}"; do
  [[ -n "$path" && -e "$path" ]] && targets+=("$path")
done

leaks=0
for name in $(compgen -v | grep -E '^VELMAR_SSH_[A-Z]+_PASSWORD$|^VELMAR_FTP_PASSWORD$|^VELMAR_SSHD_CLIENT_KEY_PASSPHRASE$'); do
  secret="${!name}"
  [[ -z "$secret" ]] && continue
  while IFS= read -r file; do
    where="$file"
    [[ "$file" == "$kept/output.log" ]] && where="the command's output"
    [[ "$file" == "$VELMAR_E2E_LOG_DIR/"* ]] && where="the program log ${file#"$VELMAR_E2E_LOG_DIR/"}"
    echo "[password scan] $name appears in $where" >&2
    leaks=1
  done < <(grep -rlaF -- "$secret" "${targets[@]}" 2>/dev/null)
done
if ((leaks)); then
  echo "[password scan] FAILED: a test secret reached a log or an answer" >&2
  ((status == 0)) && status=1
else
  echo "[password scan] no test secret in ${#targets[@]} logs" >&2
fi
exit "$status"
