#!/usr/bin/env bash
# Runs a test executable on a private session bus with an unlocked gnome-keyring Secret Service.
set -uo pipefail
if [ -z "${CC_IN_KEYRING_SESSION:-}" ]; then
  export CC_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
export HOME="$(mktemp -d)"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_RUNTIME_DIR="$HOME/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
"$@"
rc=$?
rm -rf "$HOME"
exit $rc
