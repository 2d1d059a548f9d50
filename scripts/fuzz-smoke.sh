#!/bin/bash
# Builds the fuzz preset and runs every fuzz target for a bounded time from
# its seed corpus; fails on the first target that finds a crash, a memory
# error, undefined behaviour, a leak or an input that runs past the timeout.
# Usage: fuzz-smoke.sh [SECONDS_PER_TARGET] [BUILD_DIR] [TARGET ...]
# TARGET names a target without its fuzz_ prefix (default: every target).
# Findings are kept in BUILD_DIR/fuzz-findings/TARGET/ and the inputs found in
# BUILD_DIR/fuzz-corpus/TARGET/, which a later run goes on from: a longer
# campaign is this script with a large SECONDS, run again on the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
build=${2:-build/fuzz}
only=("${@:3}")

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

seeds=$build/fuzz-seeds
rm -rf "$seeds"
bash fuzz/make-corpus.sh "$seeds"

failed=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  kind=${name#fuzz_}
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $kind "* ]]; then continue; fi
  corpus=$build/fuzz-corpus/$kind
  findings=$build/fuzz-findings/$kind
  mkdir -p "$corpus" "$findings" "$seeds/$kind"
  echo "== $name (${seconds}s)"
  # New inputs go into the first folder, so the seeds stay as generated.
  if ! "$target" "$corpus" "$seeds/$kind" -dict=fuzz/zip.dict -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$findings/log.txt" 2>&1; then
    tail -n 40 "$findings/log.txt"
    failed+=("$name")
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov: .*ft:' "$findings/log.txt" |
    tail -n 3 || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz smoke: findings in ${failed[*]} (see $build/fuzz-findings)" >&2
  exit 1
fi
echo "fuzz smoke: no findings"
