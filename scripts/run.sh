#!/usr/bin/env bash
# Installs what is missing, builds the interface and the program, starts it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/setup.sh"
install_debian_packages
build_interface
# Only the program: the tests and benchmarks are built by test.sh.
build_native release velmar
exec "$VELMAR_ROOT/build/release/velmar" "$@"
