#!/usr/bin/env bash
# Installs what is missing, then configures and builds under build/: everything, or the targets named
# as arguments (e.g. `bash scripts/build.sh command-center`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
targets=()
(($#)) && targets=(--target "$@")
cmake --build "$root/build" -j"$(nproc)" "${targets[@]}"
