#!/usr/bin/env bash
# Runs a test executable on a private session bus with an unlocked gnome-keyring Secret Service.
set -uo pipefail
if [ -z "${CC_IN_KEYRING_SESSION:-}" ]; then
  export CC_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
home="$(mktemp -d)"
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/keyrings" && chmod 700 "$XDG_RUNTIME_DIR"
# A login keyring created and unlocked with a throwaway password, so no prompt is ever needed (the
# tests that lock it unlock it again with the same password).
export CC_TEST_KEYRING_PASSWORD=test-keyring
printf '%s' "$CC_TEST_KEYRING_PASSWORD" | gnome-keyring-daemon --daemonize --login >/dev/null 2>&1
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
"$@"
rc=$?
rm -rf "$home"
exit $rc
