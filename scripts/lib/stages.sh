# Stages of test.sh: each runs with its output kept in build/test-logs/, then one summary line with its time and
# counts. Sourced, not run.

STAGE_LOGS="$VELMAR_ROOT/build/test-logs"
STAGE_LINES=()
STAGE_FAILED=()
BACKGROUND_JOBS=()
TOTAL_PASSED=0
TOTAL_FAILED=0
RUN_STARTED=$SECONDS

mkdir -p "$STAGE_LOGS"

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# Prints "passed failed" read from a stage's log; the format is named by the stage.
counts_of() {
  local format="$1" log="$2" text
  text=$(sed 's/\x1b\[[0-9;]*m//g' "$log")
  case "$format" in
    ctest)
      # "100% tests passed, 0 tests failed out of 281"
      awk '/tests passed, [0-9]+ tests? failed out of/ {
             for (i = 1; i <= NF; i++) { if ($i == "failed") f = $(i - 2); if ($i == "of") t = $(i + 1) }
             printf "%d %d\n", t - f, f; found = 1 }
           END { if (!found) print "0 0" }' <<<"$text" | tail -n 1
      ;;
    gtest)
      # "[  PASSED  ] 12 tests." and "[  FAILED  ] 1 test, listed below:", summed over the runs of the log (one
      # per shard).
      awk '/^\[  PASSED  \] [0-9]+ tests?\./ { p += $4 }
           /^\[  FAILED  \] [0-9]+ tests?, listed below/ { f += $4 }
           END { printf "%d %d\n", p, f }' <<<"$text"
      ;;
    vitest)
      # "      Tests  3 failed | 851 passed (854)"
      local line
      line=$(grep -E '^ +Tests +[0-9]' <<<"$text" | tail -n 1 || true)
      echo "$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+' || echo 0)" \
        "$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
      ;;
    e2e)
      # "end-to-end counts: 40 passed, 0 failed, 0 skipped" from tests/e2e/harness/run.mjs
      local line
      line=$(grep -E '^end-to-end counts:' <<<"$text" | tail -n 1 || true)
      echo "$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+' || echo 0)" \
        "$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
      ;;
    fuzz)
      echo "$(grep -c '^fuzz target passed:' <<<"$text" || true)" "$(grep -c '^fuzz target failed:' <<<"$text" || true)"
      ;;
    *) echo "0 0" ;;
  esac
}

# run_stage ID TITLE COUNT-FORMAT FUNCTION [--needs STAGE-ID]
run_stage() {
  local id="$1" title="$2" format="$3" body="$4" needs=""
  [[ "${5:-}" == --needs ]] && needs="$6"
  local log="$STAGE_LOGS/$id.log" line
  if [[ -n "$needs" ]] && [[ " ${STAGE_FAILED[*]} " == *" $needs "* ]]; then
    line="[stage] $title: skipped, $needs failed"
    STAGE_LINES+=("$line")
    STAGE_FAILED+=("$id")
    printf '%s\n' "$line" >&2
    return
  fi
  printf '[stage] %s …\n' "$title" >&2
  local started=$SECONDS status
  # set -e stays in force inside the stage (a subshell whose status is not tested); its failure ends the stage,
  # not the run.
  set +e
  (
    set -e
    "$body"
  ) 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  local took=$((SECONDS - started)) passed failed
  read -r passed failed < <(counts_of "$format" "$log" || true) || true
  passed=${passed:-0}
  failed=${failed:-0}
  # A failed stage counts at least one failure, even when it failed before any test ran.
  if ((status != 0 && failed == 0)); then failed=1; fi
  TOTAL_PASSED=$((TOTAL_PASSED + passed))
  TOTAL_FAILED=$((TOTAL_FAILED + failed))
  local outcome=passed
  if ((status != 0)); then
    outcome="FAILED (exit $status, log: ${log#"$VELMAR_ROOT"/})"
    STAGE_FAILED+=("$id")
  fi
  line="[stage] $title: $outcome in $(minutes "$took")"
  [[ "$format" != none ]] && line+=", $passed passed, $failed failed"
  STAGE_LINES+=("$line")
  printf '%s\n' "$line" >&2
}

# start_in_background ID FUNCTION: runs FUNCTION at the lowest priority beside the stages that follow, so it takes
# only the cores they leave idle; its output goes to build/test-logs/ID.log and its status to ID.status.
start_in_background() {
  local id="$1" body="$2"
  rm -f "$STAGE_LOGS/$id.status"
  (
    set +e
    # Before anything starts, so that every process of the job inherits it.
    renice -n 19 -p "$BASHPID" >/dev/null
    local started=$SECONDS status
    (
      set -e
      "$body"
    ) >"$STAGE_LOGS/$id.log" 2>&1
    status=$?
    echo "[background] $id: exit $status after $(minutes $((SECONDS - started)))" >>"$STAGE_LOGS/$id.log"
    echo "$status" >"$STAGE_LOGS/$id.status.new"
    mv "$STAGE_LOGS/$id.status.new" "$STAGE_LOGS/$id.status"
  ) &
  BACKGROUND_JOBS+=("$!:$id")
  trap stop_background EXIT
}

# An interrupted run leaves no build behind.
stop_background() {
  local job
  for job in "${BACKGROUND_JOBS[@]}"; do
    [[ -e "$STAGE_LOGS/${job#*:}.status" ]] || kill_tree "${job%%:*}"
  done
}

kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

# background_done ID: waits until a job of start_in_background has ended.
background_done() {
  # Polled, since a stage runs in a subshell and cannot wait for its parent's children.
  while [[ ! -e "$STAGE_LOGS/$1.status" ]]; do sleep 2; done
}

# The pid of a job of start_in_background.
background_pid() {
  local job
  for job in "${BACKGROUND_JOBS[@]}"; do
    if [[ "${job#*:}" == "$1" ]]; then echo "${job%%:*}"; fi
  done
}

# Gives every process of a job (the ones started later inherit it) the normal priority back.
renice_tree() {
  local child
  renice -n 0 -p "$1" >/dev/null 2>&1 || true
  for child in $(pgrep -P "$1"); do renice_tree "$child"; done
}

# wait_for_background ID: waits for a job of start_in_background (from any subshell), shows its output and ends
# with its status. A job still running is waited for at the normal priority: on a machine busy with other work it
# would otherwise get only what that work leaves.
wait_for_background() {
  local id="$1" pid
  if [[ ! -e "$STAGE_LOGS/$id.status" ]]; then
    pid="$(background_pid "$id")"
    if [[ -n "$pid" ]]; then renice_tree "$pid"; fi
  fi
  background_done "$id"
  cat "$STAGE_LOGS/$id.log"
  return "$(cat "$STAGE_LOGS/$id.status")"
}

finish_stages() {
  printf '\n' >&2
  printf '%s\n' "${STAGE_LINES[@]}" >&2
  printf '[stage] whole run: %s\n' "$(minutes $((SECONDS - RUN_STARTED)))" >&2
  printf '%d passed, %d failed\n' "$TOTAL_PASSED" "$TOTAL_FAILED"
  ((${#STAGE_FAILED[@]} == 0))
}
