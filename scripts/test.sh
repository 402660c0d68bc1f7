#!/usr/bin/env bash
# The same set-up as run.sh, then every test: the page's tests, the C++ unit, display and integration tests and the
# end-to-end tests in the real window (all on one build, with AddressSanitizer and UndefinedBehaviorSanitizer), and
# short fuzz runs (their build made at the lowest priority beside the other stages). Every stage runs
# even when an earlier one failed (unless it needs what failed), prints one line with its time and counts, and the
# run ends with "N passed, N failed" over all stages; the exit status is non-zero on any failure.
source "$(dirname "${BASH_SOURCE[0]}")/lib/setup.sh"
source "$VELMAR_ROOT/scripts/lib/stages.sh"
cd "$VELMAR_ROOT"

# One tree, built once, serves every C++ test stage and is the program the end-to-end tests drive.
TREE=ci
BUILD="$VELMAR_ROOT/build/$TREE"
DISPLAY_TESTS='RealFileDrag.*:PasswordPromptTest.*:CloseGuardWindow.*:DesktopColorSchemeFollow.*'
# What the ctest preset sets, for the stages that start the sanitized programs themselves.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$VELMAR_ROOT/tests/sanitizers/ubsan.supp"

stage_setup() {
  install_debian_packages
  unpack_proftpd
  build_interface
  npm_install "$VELMAR_ROOT/tests/e2e"
}

stage_page() {
  (cd web && npm run --silent typecheck && npm run --silent lint && npm test --silent)
}

stage_build() {
  build_native "$TREE"
}

# In shards of one process each rather than a process per test: starting the sanitized test program costs more
# than most tests.
stage_unit() {
  local shards=$((2 * $(nproc))) i pids=() failed=0
  for ((i = 0; i < shards; i++)); do
    (cd "$BUILD/tests" && GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i timeout 1500 ./velmar_unit_tests \
      --gtest_filter="-$DISPLAY_TESTS" --gtest_brief=1) >"$STAGE_LOGS/unit-shard-$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    cat "$STAGE_LOGS/unit-shard-$i.log"
  done
  return "$failed"
}

stage_display() {
  xvfb-run -a "$BUILD/tests/velmar_unit_tests" --gtest_filter="$DISPLAY_TESTS"
}

# Both server stages end with a scan of their output, the sshd logs and the program logs for the test passwords.
stage_integration() {
  VELMAR_PASSWORD_SCAN_PATHS="$BUILD/Testing/Temporary/LastTest.log" tests/servers/https.sh tests/servers/ftp.sh tests/servers/sshd.sh \
    tests/servers/secret_service.sh tests/servers/password_scan.sh ctest --preset "$TREE" -j "$(nproc)" -L integration
}

build_fuzz_targets() {
  CC=clang CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja >/dev/null
  cmake --build build/fuzz -j "$(nproc)"
}

stage_e2e() {
  (cd tests/e2e && VELMAR_BINARY="$BUILD/velmar" ../servers/https.sh ../servers/ftp.sh ../servers/sshd.sh ../servers/secret_service.sh ../servers/password_scan.sh npm test --silent)
}

stage_fuzz() {
  wait_for_background fuzz-build
  # The targets run side by side, 15 s each; a failure shows its log.
  local target pids=() names=() failed=0 i
  for target in build/fuzz/*_fuzz; do
    "$target" -max_total_time=15 -print_final_stats=0 -artifact_prefix="$target-" >/dev/null 2>"$target.log" &
    pids+=($!)
    names+=("$target")
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "fuzz target passed: ${names[$i]##*/}"
    else
      echo "fuzz target failed: ${names[$i]##*/}"
      cat "${names[$i]}.log"
      failed=1
    fi
  done
  return "$failed"
}

run_stage setup "set-up (packages, the interface)" none stage_setup
# The fuzz targets build beside the stages below, on the cores they leave idle.
if [[ " ${STAGE_FAILED[*]} " != *" setup "* ]]; then
  start_in_background fuzz-build build_fuzz_targets
fi
run_stage page "page tests" vitest stage_page --needs setup
run_stage build "C++ build (sanitizers)" none stage_build --needs setup
run_stage unit "C++ unit tests" gtest stage_unit --needs build
run_stage display "C++ tests that need a display" gtest stage_display --needs build
run_stage integration "C++ integration tests" ctest stage_integration --needs build
run_stage e2e "end-to-end tests" e2e stage_e2e --needs build
run_stage fuzz "fuzz targets (short runs)" fuzz stage_fuzz --needs setup
finish_stages
