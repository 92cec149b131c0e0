#!/usr/bin/env bash
# Builds the console optimised (Release, under build-release/, apart from the tests' debug build in
# build/) and starts it. Unless MORVIK_API_BASE_URL (or --api-base) points it at another backend, the
# local demo backend (devbackend/) is started first and the console talks to it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build-release.sh" command-center

backend_pid=""
cleanup() { [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true; }
trap cleanup EXIT

uses_other_backend=false
[ -n "${MORVIK_API_BASE_URL:-}" ] && uses_other_backend=true
for a in "$@"; do case "$a" in --api-base*) uses_other_backend=true ;; esac; done

if ! $uses_other_backend && [ -f "$root/devbackend/server.js" ]; then
  node "$root/devbackend/server.js" &
  backend_pid=$!
  # Wait (at most 10 s) until it listens on the console's default address.
  for _ in $(seq 100); do
    if ! kill -0 "$backend_pid" 2>/dev/null; then
      echo "The demo backend did not start (is port 8787 or 8788 taken?); starting the console anyway." >&2
      backend_pid=""
      break
    fi
    (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null && break
    sleep 0.1
  done
fi
"$root/build-release/command-center" "$@"
