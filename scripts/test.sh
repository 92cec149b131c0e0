#!/usr/bin/env bash
# Builds the console as the run command uses it (build/, with the benchmarks so that they keep
# building: about one CPU minute more), then the test build of its own (build-asan/: clang with
# AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer targets), and runs there, headless,
# every suite and a bounded run of each fuzz target. Any sanitizer report that the files in
# tests/sanitizers/ do not name fails its suite. Two runs go in build/ without the sanitizers (when
# no arguments are given): the live-burst soak, whose stall and memory figures mean nothing under
# them, and the picture of every screen (`screens`, as scripts/screens.sh writes them, into
# build/screens/), which would take several times as long there and only has to keep working.
# Arguments go to the sanitizer build's ctest (e.g. `-R pages_tests`, `-L fuzz`, `-LE fuzz`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
plain_suites=(soak_tests screens)
plain_pattern="^($(IFS="|"; echo "${plain_suites[*]}"))\$"
bash "$root/scripts/build.sh" command-center bench/all "${plain_suites[@]}"

asan="$root/build-asan"
if [ ! -f "$asan/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCC_BUILD_FUZZ=ON -DCC_BUILD_BENCH=OFF
fi
cmake --build "$asan" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "$asan" --output-on-failure -j"$(nproc)" -E "$plain_pattern" "$@" || status=$?
if (($# == 0)); then
  ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" -R "$plain_pattern" || status=$?
fi
exit "$status"
