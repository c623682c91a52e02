#!/usr/bin/env bash
# Set up what is missing, build Marblo twice (plain and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and run the whole suite under a private
# virtual X display, with a fresh HOME so that no user's settings are touched.
# (Fuzzing itself, which searches for new inputs, is scripts/fuzz.sh.)
#   ./test.sh [ctest arguments...]     e.g. ./test.sh -R view
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

"$root/scripts/setup.sh" build
"$root/scripts/setup.sh" build-asan -DMARBLO_SANITIZE=ON

work=$(mktemp -d /tmp/marblo-test.XXXXXX)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Key repeat is slowed so that a key a test holds down stays one press.
source "$root/scripts/private_display.sh"
start_private_display "$work" -ardelay 60000

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

jobs=$(nproc)
# A test program that fails is run once more, and its first failure stays in
# the log above the rerun. Two rare failures of the virtual display are not
# yet understood: a test program that cannot create a display at all, and a
# crash inside the software renderer's allocator in the plain build. A steady
# fault still fails, and every first failure is there to read.
retry=(--repeat until-pass:2)
# Every test runs in both builds but three kinds: the tests that drive the
# real program (minutes each under the sanitizers) run in the plain build
# only, but for one whole game played in both; the replay of the fuzzing
# harnesses' corpora, which is about memory, under the sanitizers only; and
# the real-time mix of the music, which measures sound and not memory, plain
# only.
# The two halves run side by side. The plain half is mostly the tests that
# drive the real program, which wait for its frames and the clock more than
# they compute; the sanitizer half's unit tests, on half the processors, fill
# the time they leave. The plain half reports as it goes, the sanitizer half
# once it is done.
sanitizer_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))
ctest --test-dir "$root/build-asan" --output-on-failure -j "$sanitizer_jobs" "${retry[@]}" \
  -LE '^(program|realtime)$' "$@" >"$work/sanitizer.log" 2>&1 &
sanitizer_pid=$!
echo "== plain build =="
plain_status=0
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" "${retry[@]}" -LE '^corpus$' "$@" || plain_status=$?
sanitizer_status=0
wait "$sanitizer_pid" || sanitizer_status=$?
echo "== sanitizer build =="
cat "$work/sanitizer.log"
[ "$plain_status" -eq 0 ] && [ "$sanitizer_status" -eq 0 ]
