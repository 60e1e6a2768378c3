#!/usr/bin/env bash
# Compiles the help guide (help/*.html) into help/Ondulix.chm.
#
# A maintainer's step, not part of building or running: the compiled file is
# kept in the repository and the build copies it beside the program as
# Help/Ondulix.chm. The compiler is chmcmd, which comes with the Free Pascal
# utilities (Debian package fp-utils); it is only needed here.
set -euo pipefail
cd "$(dirname "$0")/../help"

if ! command -v chmcmd >/dev/null 2>&1; then
  echo "make_help.sh: chmcmd not found; install the Free Pascal utilities (fp-utils)." >&2
  exit 1
fi

rm -f Ondulix.chm
chmcmd --verbosity 1 Ondulix.hhp
test -s Ondulix.chm
echo "Wrote help/Ondulix.chm ($(stat -c %s Ondulix.chm) bytes)"
