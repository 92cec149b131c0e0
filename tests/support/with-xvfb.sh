#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb on a free display, no window manager), with Qt on
# the xcb platform: what the operator's hands do reaches the console as it does on a desktop.
set -uo pipefail
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xpid=$!
read -r -t 60 display <"$fifo"
rm -f "$fifo"
if [ -z "${display:-}" ]; then
  echo "with-xvfb: Xvfb gave no display" >&2
  kill "$xpid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# The suite's widgets paint in software, so its own process leaves the GL stack unloaded: Mesa's
# software driver, set up for the global share context, leaks a block on some processors and is
# unloaded before LeakSanitizer reports it, where no suppression can name it. (The page viewer's
# process composites with GL; its test gives it GL back.)
export QT_XCB_GL_INTEGRATION=none
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
