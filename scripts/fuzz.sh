#!/usr/bin/env bash
# Long fuzz runs: builds the fuzz targets (clang, ASan, UBSan) in build-fuzz/
# and runs each for RUNS inputs, JOBS targets at a time.
#   scripts/fuzz.sh [RUNS] [TARGET...]      e.g. scripts/fuzz.sh 10000000 profile text
# Inputs found stay in build-fuzz/corpus/<target>/ for the next run; a failing
# input lands in build-fuzz/artifacts/<target>/, the run's log beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages

runs=${1:-10000000}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile text cookies request_headers http_date base64 codepage)
jobs=${JOBS:-1}
max_len=${MAX_LEN:-512}

build_fuzz_tree
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
done

run_one() {
  local t=$1 log=build-fuzz/artifacts/$1/log
  if build-fuzz/tests/fuzz/"$t"_fuzzer -runs="$runs" -max_len="$max_len" -timeout=60 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t/" \
       "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "$t: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') inputs, nothing found"
  else
    echo "$t: FAILED, see $log"
    return 1
  fi
}

status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
