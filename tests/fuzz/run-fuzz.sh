#!/usr/bin/env bash
# Fuzzes one target for a bounded time: first every input of its corpus (the seeds and every input
# that once failed), then new ones. A crash, a hang, a leak or a sanitizer report fails the run, and
# the input that caused it joins the corpus, to be committed with the fix.
#   run-fuzz.sh FUZZER CORPUS_DIR WORK_DIR SECONDS [libFuzzer options...]
set -uo pipefail
fuzzer="$1" corpus="$2" work="$3" seconds="$4"
shift 4
mkdir -p "$work/found" "$work/artifacts"
rm -f "$work"/artifacts/*
# New inputs go to the first directory (the build's), so the committed corpus stays as it was.
"$fuzzer" -max_total_time="$seconds" -timeout="${CC_FUZZ_INPUT_TIMEOUT:-10}" -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" "$work/found" "$corpus"
rc=$?
if [ "$rc" -ne 0 ]; then
  for f in "$work"/artifacts/*; do
    [ -f "$f" ] || continue
    cp "$f" "$corpus/"
    echo "The failing input joins the corpus: $corpus/$(basename "$f")"
  done
fi
exit "$rc"
