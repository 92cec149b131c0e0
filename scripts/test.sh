#!/usr/bin/env bash
# Builds the console as the run command uses it (build/, with the benchmarks so that they keep
# building), then the test build of its own (build-asan/: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and the libFuzzer targets), and runs there, headless, every suite and a
# bounded run of each fuzz target. Any sanitizer report that the files in tests/sanitizers/ do not
# name fails its suite. Arguments go to ctest (e.g. `-R pages_tests`, `-L fuzz`, `-LE fuzz`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" command-center bench/all

asan="$root/build-asan"
if [ ! -f "$asan/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCC_BUILD_FUZZ=ON -DCC_BUILD_BENCH=OFF
fi
cmake --build "$asan" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$asan" --output-on-failure -j"$(nproc)" "$@"
