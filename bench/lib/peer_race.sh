# shellcheck shell=bash disable=SC2154
# What the transfer benches share: the timing, the alternating runs of every client of a row, the rows against the
# best peer, and the settings lftp and rclone run with (nothing read from or written to the user's home).
# Sourced, not run. The sourcing script defines `run_client CLIENT KIND` (the seconds of one run, its output checked)
# and sets `runs` and `current_mib`.

now_ns() { date +%s%N; }
elapsed() { awk -v d=$(( $(now_ns) - $1 )) 'BEGIN { printf "%.4f\n", d / 1e9 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rate() { awk -v s="$1" -v m="$current_mib" 'BEGIN { printf "%.0f", m / s }'; }

# A home of their own for lftp and rclone (history, caches, an absent rclone config): under `$1`.
peer_setup() {  # peer_setup SCRATCH_DIR
  peer_home="$1/peer-home"
  mkdir -p "$peer_home"
  rclone_options=(--config "$peer_home/rclone.conf" -q)
}
# lftp from a scratch home, its rc files skipped, failing on the first error.
lftp_in() {  # lftp_in PREFIX... -- LFTP_ARGS...: PREFIX runs it (a namespace), may be empty
  local prefix=()
  while [[ "$1" != -- ]]; do prefix+=("$1"); shift; done
  shift
  "${prefix[@]}" env HOME="$peer_home" lftp --norc "$@" </dev/null 2>"$peer_home/errors"
}
rclone_in() {  # rclone_in PREFIX... -- RCLONE_ARGS...
  local prefix=()
  while [[ "$1" != -- ]]; do prefix+=("$1"); shift; done
  shift
  "${prefix[@]}" env HOME="$peer_home" rclone "${rclone_options[@]}" "$@" </dev/null 2>"$peer_home/errors"
}

# One run of a client: its seconds. Ours failing ends the bench; a peer failing (an error, or a copy that differs
# from the source) is said once with its last error line and leaves "failed" for the row.
timed_run() {  # timed_run CLIENT KIND
  local seconds
  if seconds=$(run_client "$1" "$2"); then echo "$seconds"; return; fi
  [[ "$1" == velmar ]] && { echo "velmar $2 failed" >&2; exit 1; }
  echo "  ($1 $2 failed: $(grep -v '^[[:space:]]*$' "$peer_home/errors" 2>/dev/null | tail -1))" >&2
  echo failed
}

# race KIND CLIENT...: one warm-up run each, then `runs` rounds, every other one in the reverse order; leaves the
# median seconds in med[CLIENT], or "failed" when any of its runs failed.
declare -A med
race() {
  local direction="$1" c i
  shift
  local clients=("$@") order=()
  local -A all=()
  for c in "${clients[@]}"; do all[$c]="$(timed_run "$c" "$direction" | sed -n '/failed/p')"; done
  for i in $(seq "$runs"); do
    order=("${clients[@]}")
    (( i % 2 )) || mapfile -t order < <(printf '%s\n' "${clients[@]}" | tac)
    for c in "${order[@]}"; do all[$c]+=" $(timed_run "$c" "$direction")"; done
  done
  for c in "${clients[@]}"; do
    if [[ "${all[$c]}" == *failed* ]]; then med[$c]=failed; continue; fi
    # shellcheck disable=SC2086
    med[$c]=$(printf '%s\n' ${all[$c]} | median)
  done
}

# rate_row LABEL GOAL CLIENT...: the first client is ours; MiB/s from med[], the ratio against the best peer.
rate_row() { peer_row rate "$@"; }
# time_row LABEL GOAL CLIENT...: the same in seconds; the ratio is in speed (the best peer's time over ours).
time_row() { peer_row time "$@"; }
peer_row() {  # peer_row rate|time LABEL GOAL CLIENT...
  local unit="$1" label="$2" goal="$3" c figures=""
  shift 3
  for c in "$@"; do figures+="$c=${med[$c]} "; done
  awk -v u="$unit" -v m="$current_mib" -v l="$label" -v g="$goal" -v f="$figures" 'BEGIN {
    n = split(f, p, " "); best = -1
    for (i = 1; i <= n; i++) {
      split(p[i], kv, "=")
      if (kv[2] == "failed") { line = line sprintf("  %s failed", kv[1]); continue }
      speed = 1 / kv[2]
      line = line ((u == "rate") ? sprintf("  %s %.0f", kv[1], m * speed) : sprintf("  %s %.2f s", kv[1], kv[2]))
      if (i == 1) ours = speed; else if (speed > best) { best = speed; who = kv[1] }
    }
    r = (best > 0) ? ours / best : 0
    printf "  %-20s%s\n  %-20s  best peer %s  ratio %.2f%s  goal >= %.2f  %s\n", l, line, "", who, r,
      (u == "rate") ? "" : " in speed", g, (r >= g) ? "met" : "not met" }'
}

# A folder of `count` files of 4 KiB of random bytes.
make_tree() {  # make_tree DIR COUNT
  rm -rf "$1"
  mkdir -p "$1"
  head -c $(( $2 * 4096 )) /dev/urandom | split -a 5 -d -b 4096 - "$1/f"
}
same_tree() {  # same_tree A B: fails loudly when they differ
  diff -r -q "$1" "$2" >/dev/null || { echo "$2 differs from $1"; exit 1; }
}
