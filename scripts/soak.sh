#!/usr/bin/env bash
# The long soak: thousands of frames with every effect ticked on a 1920x1080
# picture. Usage: scripts/soak.sh [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ondulix_install_deps
ondulix_configure_and_build build
ONDULIX_SOAK_FRAMES="${1:-3000}" ONDULIX_SOAK_SIZE=1920x1080 ./build/tests/soak/soak_test
