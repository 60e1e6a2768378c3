#!/usr/bin/env bash
# Makes the Debian package of the build, as scripts/make_deb.sh does, and
# hands it to lintian, Debian's policy checker: any error fails, warnings are
# listed. Without lintian (it is no build dependency) the test is skipped.
# Usage: lintian_test.sh CPACK BUILD_FOLDER
set -euo pipefail
cpack="$1"
build="$2"
if ! command -v lintian >/dev/null; then
  echo "lintian not found; the package is not checked"
  exit 77
fi
out="$(mktemp -d "${TMPDIR:-/tmp}/ondulix-deb-XXXXXX")"
trap 'rm -rf "$out"' EXIT

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "FAILED: cpack made no package" >&2
  exit 1
fi
deb="$(ls "$out"/*.deb)"

# Only lintian's own defaults: no user's configuration or LINTIAN_* settings.
status=0
report="$(lintian --no-cfg --ignore-lintian-env --tag-display-limit 0 "$deb" 2>&1)" || status=$?
report="$(grep -v '^running with root privileges' <<<"$report" || true)"
[ -z "$report" ] || echo "$report"
errors="$(grep -c '^E: ' <<<"$report" || true)"
warnings="$(grep -c '^W: ' <<<"$report" || true)"
if [ "$errors" -gt 0 ] || [ "$status" -ne 0 ]; then
  echo "FAILED: lintian finds $errors errors in $(basename "$deb") (exit status $status)" >&2
  exit 1
fi
echo "lintian accepts $(basename "$deb"): no errors, $warnings warnings"
