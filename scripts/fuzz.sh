#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, in a build folder of their own) and runs each,
# starting from its seed corpus fuzz/corpus/<target>, for a bounded time.
# Usage: scripts/fuzz.sh [--seconds N] [target...]
#   --seconds N   how long each target runs (default 5, the bounded run of scripts/test.sh;
#                 give minutes or hours for a long run)
#   target        only these targets (default: every one)
# A target works on a copy of its corpus: the tree's corpus changes only by hand (copy a finding
# there once it is mended). An input that crashes a target is kept in
# <build>/fuzz-findings/<target>/ and the script exits 1. FUZZ_BUILD_DIR chooses the build folder
# (default build-fuzz), FUZZ_JOBS how many targets run at a time (default: one per core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
seconds=5
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for folder in "$here"/fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

"$here/scripts/setup.sh" --fuzz "$build"

# The shared checking runtime is loaded after the C library here; leaks count as crashes.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1
# Each target runs on one core (libFuzzer is single-threaded): as many at a time as there are
# cores (FUZZ_JOBS), each writing its line to a file of its own, shown in the targets' order.
jobs=${FUZZ_JOBS:-$(nproc)}
run_target() {
  local target=$1
  local work=$build/fuzz-work/$target findings=$build/fuzz-findings/$target
  local log=$build/fuzz-work/$target.log status=0
  rm -rf "$work" "$build/fuzz-work/$target.result"
  mkdir -p "$work" "$findings"
  cp "$here/fuzz/corpus/$target/"* "$work/"
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" "$work" >"$log" 2>&1 || status=$?
  local runs edges inputs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  inputs=$(find "$work" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $target: ${runs:-0} runs in ${seconds} s, ${edges:-0} edges covered, $inputs inputs, no crash"
  else
    echo "fuzz: $target: CRASH after ${runs:-?} runs; the input is in $findings, the report in $log"
    grep -m1 -E '^==[0-9]+==ERROR|runtime error|deadly signal|out-of-memory|timeout' "$log" || true
  fi >"$build/fuzz-work/$target.result"
  return "$status"
}
mkdir -p "$build/fuzz-work"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true
passed=0
failed=0
for target in "${targets[@]}"; do
  result=$build/fuzz-work/$target.result
  [ -s "$result" ] || echo "fuzz: $target: ended without a result; the report in $build/fuzz-work/$target.log" >"$result"
  cat "$result"
  if ! grep -q ', no crash$' "$result"; then
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
