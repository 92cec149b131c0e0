#!/usr/bin/env bash
# Builds the console and starts it. Unless MORVIK_API_BASE_URL (or --api-base) points it at another
# backend, the local demo backend is started first and the console talks to it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"

backend_pid=""
cleanup() { [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true; }
trap cleanup EXIT

uses_other_backend=false
[ -n "${MORVIK_API_BASE_URL:-}" ] && uses_other_backend=true
for a in "$@"; do case "$a" in --api-base*) uses_other_backend=true ;; esac; done

if ! $uses_other_backend && [ -f "$root/devbackend/server.js" ]; then
  node "$root/devbackend/server.js" &
  backend_pid=$!
  sleep 1
fi
"$root/build/command-center" "$@"
