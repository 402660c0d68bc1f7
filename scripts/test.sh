#!/usr/bin/env bash
# The same set-up as run.sh, then every test: the page's tests, the C++ unit, display and integration tests (built
# once, with AddressSanitizer and UndefinedBehaviorSanitizer), the end-to-end tests in the real window (a debug
# build of the program, made at the lowest priority beside the earlier stages) and short fuzz runs. Every stage runs
# even when an earlier one failed (unless it needs what failed), prints one line with its time and counts, and the
# run ends with "N passed, N failed" over all stages; the exit status is non-zero on any failure.
source "$(dirname "${BASH_SOURCE[0]}")/lib/setup.sh"
source "$VELMAR_ROOT/scripts/lib/stages.sh"
cd "$VELMAR_ROOT"

# Each tree is built once. The sanitizer tree serves every C++ test stage; the end-to-end tests drive a debug
# build of the program alone (no tests, no benchmarks).
TREE=ci
BUILD="$VELMAR_ROOT/build/$TREE"
PROGRAM_TREE=ci-program
DISPLAY_TESTS='RealFileDrag.*:PasswordPromptTest.*:CloseGuardWindow.*:DesktopColorSchemeFollow.*'
# What the ctest preset sets, for the stages that start the sanitized programs themselves.
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1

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

build_program() {
  build_native "$PROGRAM_TREE"
}

build_fuzz_targets() {
  # After the program, which the end-to-end tests wait for.
  background_done program-build
  CC=clang CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja >/dev/null
  cmake --build build/fuzz -j "$(nproc)"
}

stage_program() {
  wait_for_background program-build
}

stage_e2e() {
  (cd tests/e2e && VELMAR_BINARY="$VELMAR_ROOT/build/$PROGRAM_TREE/velmar" ../servers/https.sh ../servers/ftp.sh ../servers/sshd.sh ../servers/secret_service.sh ../servers/password_scan.sh npm test --silent)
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
# The program for the real window and the fuzz targets build beside the stages below, on the cores they leave idle.
if [[ " ${STAGE_FAILED[*]} " != *" setup "* ]]; then
  start_in_background program-build build_program
  start_in_background fuzz-build build_fuzz_targets
fi
run_stage page "page tests" vitest stage_page --needs setup
run_stage build "C++ build (sanitizers)" none stage_build --needs setup
run_stage unit "C++ unit tests" gtest stage_unit --needs build
run_stage display "C++ tests that need a display" gtest stage_display --needs build
run_stage integration "C++ integration tests" ctest stage_integration --needs build
run_stage program "program build for the real window (debug, beside the tests)" none stage_program --needs setup
run_stage e2e "end-to-end tests" e2e stage_e2e --needs program
run_stage fuzz "fuzz targets (short runs)" fuzz stage_fuzz --needs setup
finish_stages
