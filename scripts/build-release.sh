#!/usr/bin/env bash
# Installs what is missing, then configures and builds the optimised build under build-release/ (the
# console and the benchmarks, no tests): the targets named as arguments, or everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
if [ ! -f "$root/build-release/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCC_BUILD_TESTS=OFF
fi
targets=()
(($#)) && targets=(--target "$@")
cmake --build "$root/build-release" -j"$(nproc)" "${targets[@]}"
