#!/usr/bin/env bash
# Writes a picture of every screen and state of the console into DIR, headless: every tab of both
# shells, every page the settings hub opens, the dialogs and sheets, the sign-in page and the gate's
# linking states, each in its loading, empty, failure and full states where it has them, at
# 1280x800 and in the compact shell at 420x860 (DIR/desktop-1280x800/, DIR/compact-420x860/,
# DIR/desktop-420x860/). It starts local backends of its own on free ports (devbackend/, with the
# fixture data of devbackend/screens-data.js), so several runs may go at once. Installs and builds
# what is missing first (under build/, as scripts/build.sh does).
#   bash scripts/screens.sh DIR [--only REGEX]   (REGEX picks screens by name, e.g. '^settings-')
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if (($# < 1)) || [[ "$1" == -* ]]; then
  echo "usage: bash scripts/screens.sh DIR [--only REGEX]" >&2
  exit 2
fi
bash "$root/scripts/build.sh" screens
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' exec "$root/build/tests/screens" "$@"
