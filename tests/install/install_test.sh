#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a
# packager rely on. Usage: install_test.sh BUILD_FOLDER VERSION
set -euo pipefail
build="$1"
version="$2"
id=io.github.ondulix.Ondulix
prefix="$(mktemp -d "${TMPDIR:-/tmp}/ondulix-install-XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/ondulix bin/ondulix-render bin/ondulix-thumbnailer; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/ondulix/Ondulix.chm share/ondulix/index.html share/ondulix/style.css \
         share/applications/$id.desktop share/mime/packages/$id.xml share/metainfo/$id.metainfo.xml \
         share/thumbnailers/$id.thumbnailer \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/man/man1/ondulix-render.1 share/man/man1/ondulix.1; do
  [ -s "$prefix/$f" ] || fail "$f is missing"
done
for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  if [ "$(od -An -tx1 -j16 -N8 "$png" 2>/dev/null | tr -d ' \n')" != "$(printf '%08x%08x' "$size" "$size")" ]; then
    fail "the ${size}x$size icon is missing or not $size pixels square"
  fi
done
# Every page the guide links to is installed beside it.
for page in $(grep -o 'href="[^"#:]*\.html' "$prefix/share/ondulix/index.html" | sed 's/href="//' | sort -u); do
  [ -f "$prefix/share/ondulix/$page" ] || fail "the guide links to $page, which is not installed"
done

desktop="$prefix/share/applications/$id.desktop"
grep -qx 'Exec=ondulix %f' "$desktop" || fail "the desktop entry does not start 'ondulix %f'"
grep -qx 'Icon='"$id" "$desktop" || fail "the desktop entry's icon is not $id"
grep -qx 'Categories=Graphics;2DGraphics;' "$desktop" || fail "the desktop entry's categories"
grep -q '^MimeType=.*application/x-ondulix-settings;' "$desktop" || fail "the desktop entry does not open .onx files"
grep -q '^MimeType=.*application/x-ondulix-project;' "$desktop" || fail "the desktop entry does not open projects"
grep -q 'type="application/x-ondulix-settings"' "$prefix/share/mime/packages/$id.xml" &&
  grep -q 'pattern="\*\.onx"' "$prefix/share/mime/packages/$id.xml" || fail "the file type of .onx"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
else
  echo "desktop-file-validate not found; the desktop entry is not validated"
fi
grep -q 'type="application/x-ondulix-project"' "$prefix/share/mime/packages/$id.xml" &&
  grep -q 'pattern="\*\.ondulix"' "$prefix/share/mime/packages/$id.xml" || fail "the file type of .ondulix"
grep -qx 'MimeType=application/x-ondulix-project;' "$prefix/share/thumbnailers/$id.thumbnailer" ||
  fail "the thumbnailer entry does not name the project type"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not the desktop entry's"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo's launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
if command -v appstreamcli >/dev/null; then
  # --no-net: the screenshot's address is checked for its form, not fetched.
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli refuses the metainfo"
else
  echo "appstreamcli not found; the metainfo is not validated"
fi
if command -v man >/dev/null; then
  for page in ondulix-render ondulix; do
    warnings="$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null || true)"
    [ -z "$warnings" ] || fail "the manual page $page.1: $warnings"
  done
fi

# The installed programs, run from the prefix.
[ "$("$prefix/bin/ondulix-render" --version)" = "ondulix-render $version" ] || fail "ondulix-render --version"
[ "$("$prefix/bin/ondulix" --version)" = "ondulix $version" ] || fail "ondulix --version"
mkdir "$prefix/frames"
"$prefix/bin/ondulix-render" --frames 3 --out "$prefix/frames/f%d.bmp" || fail "a render from the installed copy"
[ "$(ls "$prefix/frames" | wc -l)" = 3 ] || fail "the render did not write 3 frames: $(ls "$prefix/frames")"
for f in "$prefix"/frames/*.bmp; do
  [ "$(head -c2 "$f")" = BM ] || fail "$f is no BMP file"
done
# The installed window finds its help in ../share/ondulix/; the one in the
# build tree in its Help folder.
"$prefix/bin/ondulix" --help | grep -qxF "Help: $prefix/share/ondulix/" ||
  fail "the installed ondulix does not find its help: $("$prefix/bin/ondulix" --help | tail -1)"
"$build/src/app/ondulix" --help | grep -qxF "Help: $build/src/app/Help/" ||
  fail "ondulix in the build tree does not find its help: $("$build/src/app/ondulix" --help | tail -1)"

[ "$failures" -eq 0 ] && echo "Installed and checked in $prefix"
exit $((failures > 0))
