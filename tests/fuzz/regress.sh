#!/bin/sh
# regress.sh FUZZER CORPUS RUNS: runs FUZZER for RUNS inputs from the seeds in
# CORPUS. New inputs go to a scratch directory, so the seeds stay as they are.
set -eu
fuzzer=$1 corpus=$2 runs=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A fixed seed makes a failure repeatable; the time limit only guards a hang.
"$fuzzer" -seed=1 -runs="$runs" -max_total_time=60 -max_len=512 -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch" "$corpus" 2>"$scratch/log" || {
  status=$?
  tail -n 60 "$scratch/log"
  for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
    [ -f "$crash" ] || continue
    echo "failing input ($crash):"
    od -A d -c "$crash" | head -n 20
  done
  exit "$status"
}
grep -E '^(stat::number_of_executed_units|Done)' "$scratch/log" || true
