#!/usr/bin/env bash
# Runs data/deb_docs.cmake, the step that finishes the Debian package's tree,
# on a tree of its own, as CPack runs it, and checks what the package gets
# from it; and that data/copyright names only files the sources hold. Needs
# no Debian tools, so it runs where the package cannot be made.
# Usage: debian_files_test.sh CMAKE SOURCE_FOLDER VERSION LICENCE
set -euo pipefail
cmake="$1"
src="$2"
version="$3"
licence="$4"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/ondulix-debfiles-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# $1: the stage; the rest: -D settings over the project's own.
finish() {
  local stage="$1"; shift
  mkdir -p "$stage/usr/share/man/man1"
  cp "$src"/data/*.1 "$stage/usr/share/man/man1/"
  "$cmake" -DCPACK_GENERATOR=DEB -DCPACK_TEMPORARY_DIRECTORY="$stage" -DCPACK_PACKAGING_INSTALL_PREFIX=/usr \
    -DCPACK_PACKAGE_NAME=ondulix -DCPACK_PACKAGE_VERSION="$version" -DCPACK_ONDULIX_LICENSE="$licence" \
    "$@" -P "$src/data/deb_docs.cmake"
}

# gzip -n: no file name (flag bit 3) and no time stamp (bytes 4 to 7) in the header.
gzip_without_name_or_time() {
  [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n')" = 0000000000 ]
}

stage="$tmp/stage"
if finish "$stage" >"$tmp/log" 2>&1; then
  doc="$stage/usr/share/doc/ondulix"
  cmp -s "$doc/copyright" "$src/data/copyright" || fail "the package's copyright file is not data/copyright"
  zcat "$doc/changelog.gz" 2>/dev/null | cmp -s - "$src/data/changelog" ||
    fail "the package's changelog.gz does not hold data/changelog"
  for page in "$src"/data/*.1; do
    gz="$stage/usr/share/man/man1/$(basename "$page").gz"
    zcat "$gz" 2>/dev/null | cmp -s - "$page" || fail "$(basename "$page") is not in the package as $(basename "$gz")"
  done
  for gz in "$doc/changelog.gz" "$stage"/usr/share/man/man1/*.gz; do
    gzip_without_name_or_time "$gz" || fail "$gz holds a file name or time stamp"
  done
  plain="$(find "$stage/usr/share/man" -type f ! -name '*.gz')"
  [ -z "$plain" ] || fail "uncompressed manual pages: $plain"
else
  cat "$tmp/log" >&2
  fail "the project's own changelog, copyright file and version do not make a package"
fi

# A changelog without an entry for the version, or a copyright file under
# another licence than the project's, makes no package.
while IFS='|' read -r setting refusal; do
  if finish "$tmp/refused" "$setting" >"$tmp/log" 2>&1; then
    fail "a package is made with $setting"
  # CMake wraps its messages: compare with the lines joined.
  elif ! tr -s '\n ' '  ' <"$tmp/log" | grep -qF "$refusal"; then
    fail "with $setting, the refusal does not say '$refusal': $(cat "$tmp/log")"
  fi
  rm -rf "$tmp/refused"
done <<EOT
-DCPACK_PACKAGE_VERSION=$version.1|add an entry for $version.1
-DCPACK_ONDULIX_LICENSE=GPL-2.0-only|the sources are under $licence, the project under GPL-2.0-only
EOT

# Every "Files:" pattern but "*" names files the sources hold.
# DEP-5: a Files field is a list of patterns, over one or more lines.
patterns="$(awk '/^Files:/ { f = 1; sub(/^Files:/, ""); print; next }
                 /^[ \t]/ && f { print; next }
                 { f = 0 }' "$src/data/copyright")"
while read -r pattern; do
  if [ -n "$pattern" ] && [ "$pattern" != '*' ] && ! (cd "$src" && compgen -G "$pattern" >/dev/null); then
    fail "data/copyright names '$pattern', which matches no file"
  fi
done < <(tr -s ' \t' '\n' <<<"$patterns")

[ "$failures" -eq 0 ] && echo "The package's copyright file, changelog and manual pages are as the sources have them"
exit $((failures > 0))
