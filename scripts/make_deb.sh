#!/usr/bin/env bash
# Builds the Debian package of Ondulix: a Release build in build-deb/ with no
# tests or benchmarks, packaged by CPack, its dependencies found by
# dpkg-shlibdeps. Writes build-deb/ondulix_VERSION_ARCH.deb and prints its name.
#
# Install it with: sudo apt-get install ./build-deb/ondulix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# dpkg-shlibdeps (dpkg-dev) and file are CPack's tools for the dependencies.
ondulix_install_deps dpkg-dev file

dir=build-deb
ondulix_configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Release -DONDULIX_BENCH=OFF -DONDULIX_TEST_AREAS=
rm -f "$dir"/ondulix_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb="$(ls "$dir"/ondulix_*.deb)"
echo "$deb"
