#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
# Usage: scripts/test.sh [--asan | --tsan | --shuffle] [--repeat N]
#   (none)     every test (build/), the check that the tests left nothing in their temporary
#              folder, then each fuzz target briefly (scripts/fuzz.sh runs them longer)
#   --asan     every test, built with the address and undefined-behaviour sanitizers (build-asan/)
#   --tsan     the tests of the client library, the director, the session manager, the messaging
#              layer and the instance manager, built with the thread sanitizer (build-tsan/)
#   --shuffle  every test program whole, its cases shuffled, three times over (build/)
#   --repeat N the tests N times in a row (with any of the above), then every test that failed
#              in any run, with the runs it failed in; the fuzz targets still run once
# The plain build treats every compiler warning as an error (CI's too), so that the build stays
# free of them; CI's clone and a developer's build compile with the same options, so the one
# reuses what the compiler cache holds of the other.
# BUILD_DIR names another build folder; BUILD_JOBS and TEST_JOBS bound the parallel compiles
# (default: one per core) and tests (default: one per core, at least 6).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=
repeat=1
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "$0: --repeat needs a count of runs" >&2; exit 2; }
      repeat=$2; shift 2 ;;
    --asan | --tsan | --shuffle)
      [ -z "$mode" ] || { echo "$0: give one of --asan, --tsan, --shuffle" >&2; exit 2; }
      mode=$1; shift ;;
    *) echo "usage: $0 [--asan | --tsan | --shuffle] [--repeat N]" >&2; exit 2 ;;
  esac
done
# Most tests wait on processes they start: on a small machine six at a time still leave
# cores idle, and two at a time would take three times as long.
cores=$(nproc)
jobs=${TEST_JOBS:-$((cores > 6 ? cores : 6))}
ctest_options=(--output-on-failure --timeout 300)
folders=(.)
case "$mode" in
  "") build=${BUILD_DIR:-$here/build}; cmake_options=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON) ;;
  --asan)
    # Line tables only (-g1) in the product's code as in the tests': a report's stack needs no
    # more, and with full debug information the sanitized build took 21 GB of disk, not 16 GB.
    build=${BUILD_DIR:-$here/build-asan}
    cmake_options=(-DKELO_SANITIZE=address
                   "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
  --tsan)
    build=${BUILD_DIR:-$here/build-tsan}; cmake_options=(-DKELO_SANITIZE=thread)
    folders=(SDK/base servers/lum servers/ork messaging servers/tep/daemon) ;;
  --shuffle)
    build=${BUILD_DIR:-$here/build}; cmake_options=()
    # The shuffled runs are tests of their own that exist while this is set.
    export KELO_SHUFFLED_RUNS=1
    ctest_options=(--output-on-failure --timeout 1800 -L '^shuffled$') ;;
esac
"$here/scripts/setup.sh" "$build" "${cmake_options[@]}"

# Sanitizer reports of the tests and of every program they start land in one folder, so that
# a report of a daemon that a test stopped with a signal is not lost with its standard error.
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
supp=$here/scripts/sanitizers
# An allocation the sanitizer's allocator cannot serve gives null, as malloc does: tests check
# that the product refuses a request too large to be had. Each report's file names its program.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:log_path=$reports/asan:log_exe_name=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan:suppressions=$supp/ubsan.supp
export TSAN_OPTIONS=second_deadlock_stack=1:allocator_may_return_null=1:log_path=$reports/tsan:suppressions=$supp/tsan.supp

# The tests' own temporary folder (mode 1777 as /tmp is; GoogleTest's TempDir() follows
# TEST_TMPDIR): what remains in it afterwards was
# left behind by a test.
outer_tmpdir=${TMPDIR:-}
temp=$(mktemp -d /tmp/kelo-suite.XXXXXX)
chmod 1777 "$temp"
trap 'rm -rf "$temp"' EXIT
export TMPDIR=$temp TEST_TMPDIR=$temp

# The plain form's fuzz targets build in their own folder while the tests run, at idle priority
# (SCHED_IDLE): most tests wait on the processes they start and leave the cores idle much of
# the time, which the build takes without taking a core from a test that wants one.
fuzz_build=${FUZZ_BUILD_DIR:-$build-fuzz}
fuzz_build_log=$build/fuzz-build.log
fuzz_build_pid=
if [ -z "$mode" ]; then
  TMPDIR=$outer_tmpdir TEST_TMPDIR= chrt --idle 0 "$here/scripts/setup.sh" --fuzz "$fuzz_build" \
    >"$fuzz_build_log" 2>&1 &
  fuzz_build_pid=$!
fi

failed=0
# Each run's failed tests, as ctest lists them in the folder's Testing/Temporary/LastTestsFailed.log
# ("index:name"), gathered into "name run" lines.
failures=$build/repeat-failures
: >"$failures"
for run in $(seq "$repeat"); do
  [ "$repeat" -gt 1 ] && echo "test: run $run of $repeat"
  for folder in "${folders[@]}"; do
    list=$build/$folder/Testing/Temporary/LastTestsFailed.log
    rm -f "$list"
    (cd "$build/$folder" && ctest -j "$jobs" "${ctest_options[@]}") || failed=1
    [ -f "$list" ] && sed "s/^[0-9]*://; s/\$/ $run/" "$list" >>"$failures"
  done
done
if [ "$repeat" -gt 1 ] && [ -s "$failures" ]; then
  echo "test: tests that failed in any of the $repeat runs (name: the runs):" >&2
  sort -k1,1 -k2,2n "$failures" |
    awk '$1 != name { if (name != "") print "  " name ":" runs; name = $1; runs = "" } { runs = runs " " $2 }
         END { print "  " name ":" runs }' >&2
fi

if [ -n "$(ls -A "$reports")" ]; then
  echo "test: sanitizer reports (in $reports):" >&2
  cat "$reports"/* >&2
  failed=1
fi
leftovers=$(ls -A "$temp")
if [ -n "$leftovers" ]; then
  echo "test: the tests left these in their temporary folder:" >&2
  echo "$leftovers" | sed 's/^/  /' >&2
  # What they hold tells which kind of test left them.
  (cd "$temp" && find . -maxdepth 3 | sort | head -60 | sed 's/^/    /') >&2
  failed=1
fi

if [ -n "$fuzz_build_pid" ]; then
  # The fuzz targets, a few seconds each on their seed corpora, once their build is done.
  if wait "$fuzz_build_pid"; then
    TMPDIR=$outer_tmpdir TEST_TMPDIR= FUZZ_BUILD_DIR=$fuzz_build \
      "$here/scripts/fuzz.sh" --seconds "${FUZZ_SECONDS:-5}" || failed=1
  else
    echo "test: the fuzz targets' build failed ($fuzz_build_log):" >&2
    tail -50 "$fuzz_build_log" >&2
    failed=1
  fi
fi
exit "$failed"
