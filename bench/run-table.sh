#!/usr/bin/env bash
# Runs the whole scale benchmark N times (3 unless told) under each platform, offscreen and xcb (on an
# Xvfb of its own), and prints one table: each figure's console/anchor ratio in every run (its growth,
# for the figures whose goal is how they grow), its target, and whether it held in every run.
#   taskset -c 5 bench/run-table.sh [N] [--quick] [figure ...]
#   CORES="6 7" bench/run-table.sh ...    (the two platforms at once, one processor each)
# The optimised build's benchmark is run (build-release/, or the build folder BUILD names). Each run's
# full print is kept in the folder the table names. --quick makes each run a short smoke pass; figures
# named run alone, as scale_bench takes them.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${BUILD:-$root/build-release}/bench/scale_bench"
runs=3
args=()
for a in "$@"; do
  if [[ "$a" =~ ^[0-9]+$ ]]; then runs="$a"; else args+=("$a"); fi
done
if [ ! -x "$bench" ]; then
  echo "run-table: no $bench (bash scripts/build-release.sh scale_bench)" >&2
  exit 1
fi
out="$(mktemp -d /tmp/scale-table-XXXXXX)"
start=$SECONDS
failed=0
# CORES="6 7" runs the two platforms side by side, each on a processor of its own; else one after the other.
read -r -a cores <<<"${CORES:-}"
runPlatform() {
  local platform="$1" r t0
  for ((r = 1; r <= runs; r++)); do
    t0=$SECONDS
    # Under xcb the benchmark starts an Xvfb of its own: no DISPLAY is passed on.
    if ! env -u DISPLAY ${2:+taskset -c "$2"} "$bench" --platform "$platform" "${args[@]}" >"$out/$platform-$r.txt" 2>"$out/$platform-$r.err"; then
      echo "run-table: the $platform run $r failed (see $out/$platform-$r.err)" >&2
      touch "$out/failed"
    fi
    echo "run-table: $platform run $r of $runs took $((SECONDS - t0)) s" >&2
  done
}
if ((${#cores[@]} >= 2)); then
  runPlatform offscreen "${cores[0]}" &
  runPlatform xcb "${cores[1]}" &
  wait
else
  runPlatform offscreen
  runPlatform xcb
fi
[ -e "$out/failed" ] && failed=1

# A figure's line: "<figure> console <n> <unit> anchor <n> <unit> ratio <r>  (target <t>)[  holds|  does not hold]",
# or for a growth: "<figure> console <n> x anchor <n> x growth <g>  (target <t>)  holds|does not hold".
awk -v runs="$runs" '
  function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
  FNR == 1 { split(FILENAME, parts, "/"); file = parts[length(parts)]; sub(/\.txt$/, "", file);
             platform = file; sub(/-[0-9]+$/, "", platform); run = file; sub(/^.*-/, "", run) }
  / console / && (/ ratio / || / growth /) && /\(target / {
    at = index($0, " console "); figure = trim(substr($0, 1, at))
    kind = (/ growth /) ? "growth" : "ratio"
    value = trim(substr($0, index($0, " " kind " ") + length(kind) + 2)); sub(/ .*/, "", value)
    target = substr($0, index($0, "(target ") + 8); verdict = target
    sub(/\)[^)]*$/, "", target)
    sub(/^.*\)/, "", verdict); verdict = trim(verdict)
    if (!(figure in seen)) { seen[figure] = 1; order[++n] = figure; targets[figure] = target }
    key = figure SUBSEP platform
    values[key] = values[key] (values[key] == "" ? "" : ", ") value
    if (verdict == "does not hold") missed[key] = 1
    else if (verdict == "holds") held[key] = 1
    count[key]++
  }
  function cell(figure, platform,   key) {
    key = figure SUBSEP platform
    return values[key] == "" ? "—" : values[key]
  }
  function kept(figure, platform,   key) {
    key = figure SUBSEP platform
    if (values[key] == "") return "—"
    if (missed[key]) return "no"
    if (!held[key]) return "—"
    return count[key] < runs ? "yes (" count[key] " of " runs " runs)" : "yes"
  }
  END {
    print "| figure | target | offscreen | held | xcb | held |"
    print "|---|---|---|---|---|---|"
    for (i = 1; i <= n; i++) {
      f = order[i]
      printf "| %s | %s | %s | %s | %s | %s |\n", f, targets[f], cell(f, "offscreen"), kept(f, "offscreen"), cell(f, "xcb"), kept(f, "xcb")
    }
  }' "$out"/offscreen-*.txt "$out"/xcb-*.txt
echo
echo "$((runs * 2)) runs in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s; each run's print is in $out"
exit $failed
