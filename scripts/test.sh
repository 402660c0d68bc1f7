#!/usr/bin/env bash
# The same set-up as run.sh, then every test: C++ unit and integration tests,
# the page's tests, the end-to-end tests in the real window, and the C++ tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/lib/setup.sh"
install_debian_packages
build_interface
build_native debug

cd "$VELMAR_ROOT"
log "C++ unit tests"
ctest --preset debug -j "$(nproc)" -L unit
log "C++ tests that need a display (a real file drag, the password dialog, a held window close)"
xvfb-run -a build/debug/tests/velmar_unit_tests --gtest_filter='RealFileDrag.*:PasswordPromptTest.*:CloseGuardWindow.*'
log "C++ integration tests (private Secret Service)"
tests/servers/sshd.sh tests/servers/secret_service.sh ctest --preset debug -j "$(nproc)" -L integration

log "page tests"
(cd web && npm run --silent typecheck && npm test --silent)

if [[ -f tests/e2e/package.json ]]; then
  log "end-to-end tests"
  npm_install "$VELMAR_ROOT/tests/e2e"
  (cd tests/e2e && VELMAR_BINARY="$VELMAR_ROOT/build/debug/velmar" ../servers/sshd.sh ../servers/secret_service.sh npm test --silent)
fi

log "fuzz targets (short runs)"
CC=clang CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja >/dev/null
cmake --build build/fuzz -j "$(nproc)"
for target in build/fuzz/*_fuzz; do
  "$target" -max_total_time=15 -print_final_stats=0 >/dev/null 2>"build/fuzz/$(basename "$target").log" ||
    { cat "build/fuzz/$(basename "$target").log" >&2; exit 1; }
done

log "C++ tests under sanitizers"
build_native asan
ctest --preset asan -j "$(nproc)" -L unit
tests/servers/sshd.sh tests/servers/secret_service.sh ctest --preset asan -j "$(nproc)" -L integration
log "all tests passed"
