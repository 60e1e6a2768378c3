#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors here), and tests in three stages: every test in a
# normal build, every test again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz
# targets briefly on their corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# appstream validates the software-centre file; the tests skip that without it.
ondulix_install_deps clang-14 libclang-rt-14-dev appstream

export QT_QPA_PLATFORM=offscreen
# Qt keeps a few process-lifetime allocations; leaks are not what these runs look for.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== Normal build"
ondulix_configure_and_build build -DONDULIX_WERROR=ON
(cd build && ctest --output-on-failure -j2)

echo "== AddressSanitizer + UBSan build"
ondulix_configure_and_build build-asan -DONDULIX_WERROR=ON -DONDULIX_SANITIZE=ON -DONDULIX_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j2)

echo "== Fuzz targets (clang, libFuzzer), 20 seconds each on their corpora"
scripts/fuzz.sh --check 20
