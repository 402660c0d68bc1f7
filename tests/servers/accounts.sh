# Account changes for the test servers, safe when several runs share the machine. Sourced, not run.
#
# useradd, usermod, chpasswd and userdel lock /etc/passwd and /etc/shadow and give up at once when another process
# holds them ("cannot lock /etc/passwd; try again later"). Our own runs take turns on one lock file; a lock held by
# something else is waited out by retrying, up to a time limit.

ACCOUNTS_LOCK=/run/velmar-test-accounts.lock
ACCOUNTS_LIMIT_SECONDS=${VELMAR_ACCOUNTS_LIMIT_SECONDS:-120}

# account_change COMMAND [ARG...]: runs COMMAND, again while the account files are locked, for at most the limit.
# Standard input is read once and given to every attempt (chpasswd).
account_change() {
  local input="" deadline=$((SECONDS + ACCOUNTS_LIMIT_SECONDS)) errors status
  if [[ "$1" == chpasswd ]]; then input="$(cat)"; fi
  while :; do
    status=0
    errors="$(printf '%s\n' "$input" | flock -w "$ACCOUNTS_LIMIT_SECONDS" "$ACCOUNTS_LOCK" "$@" 2>&1 >/dev/null)" || status=$?
    if ((status == 0)); then return 0; fi
    if [[ "$errors" != *"cannot lock"* && "$errors" != *"try again later"* ]] || ((SECONDS >= deadline)); then
      [[ -n "$errors" ]] && printf '%s\n' "$errors" >&2
      return "$status"
    fi
    sleep 0.2
  done
}
