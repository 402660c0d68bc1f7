#!/usr/bin/env bash
# Installs what is missing, builds the interface and the program, starts it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/setup.sh"
install_debian_packages
build_interface
build_native release
exec "$VELMAR_ROOT/build/release/velmar" "$@"
