#!/usr/bin/env bash
# Installs what is missing, builds, and starts Ondulix.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ondulix_install_deps
ondulix_configure_and_build build
exec ./build/src/app/ondulix "$@"
