#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in build-fuzz/ and runs
# each for the given number of seconds, one per processor at a time, starting
# from a scratch copy of its seed corpus (the repository is never written to).
#   scripts/fuzz.sh [seconds per harness, default 60] [harness names...]
#   MARBLO_FUZZ_SEED=N  fixes libFuzzer's random seed, for a repeatable run
#   MARBLO_FUZZ_RUNS=N  also ends a harness after N inputs, if that comes first
#   MARBLO_FUZZ_JOBS=N  runs N harnesses at a time (default: one per processor)
# Prints one line per harness: inputs executed, inputs per second and the
# coverage of libFuzzer's last report. Inputs that crash, leak, run out of
# memory or time out are kept in build-fuzz/findings/; the exit status is 1
# when there was any.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

seconds=${1:-60}
shift || true
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds] [harness...]" >&2; exit 2 ;; esac

# The other builds keep their compiler; this one is clang's, with libFuzzer.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
  "$root/scripts/setup.sh" build-fuzz -DMARBLO_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null

bin="$root/build-fuzz/fuzz"
findings="$root/build-fuzz/findings"
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for program in "$bin"/*_fuzz; do names+=("$(basename "${program%_fuzz}")"); done
fi

work=$(mktemp -d /tmp/marblo-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
libfuzzer_arguments=()
[ -n "${MARBLO_FUZZ_SEED:-}" ] && libfuzzer_arguments=(-seed="$MARBLO_FUZZ_SEED")
[ -n "${MARBLO_FUZZ_RUNS:-}" ] && libfuzzer_arguments+=(-runs="$MARBLO_FUZZ_RUNS")

# Runs one harness; its table row goes to $work/<name>.row, and the end of
# its log to $work/<name>.err when it found something.
run_harness() {
  local name=$1
  local program="$bin/${name}_fuzz"
  local row="$work/$name.row"
  if [ ! -x "$program" ]; then
    printf '%-18s %12s %10s %8s %8s  %s\n' "$name" - - - - "FAILED: no harness" >"$row"
    return
  fi
  local corpus="$work/corpus/$name"
  mkdir -p "$corpus" "$work/tmp/$name"
  [ -d "$root/fuzz/corpus/$name" ] && cp -R "$root/fuzz/corpus/$name/." "$corpus/"
  local log="$work/$name.log"
  local result=ok
  # A font definition renders all 256 glyphs in software on every input:
  # seconds each under the sanitizers, a minute or more on a busy machine.
  local timeout=10
  [ "$name" = font_definition ] && timeout=300
  # Readers of embedded images get inputs up to 1 MiB and must stay within
  # 512 MB: an image header that claims more than its bytes can carry is
  # refused before it is decoded. The reply parser gets replies as long as the
  # client's own cap and must keep its memory in proportion to them.
  local limits=(-rss_limit_mb=2048)
  case "$name" in
    animation | tileset | embedded_bitmap | q7net_reply) limits=(-max_len=1048576 -rss_limit_mb=512) ;;
  esac
  # Full unwinding only for the readers listed (see the list for why).
  local unwind=1
  grep -qx "$name" "$root/fuzz/full_unwind_readers.txt" && unwind=0
  # The harness keeps its scratch files under TMPDIR; its standard output
  # holds only what the readers print about bad files.
  if ! (cd "$work" && ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=$unwind" TMPDIR="$work/tmp/$name" "$program" -max_total_time="$seconds" "${libfuzzer_arguments[@]}" \
        -timeout="$timeout" "${limits[@]}" -print_final_stats=1 -artifact_prefix="$work/$name-" "$corpus" \
        >/dev/null 2>"$log"); then
    result=FAILED
    mkdir -p "$findings"
    local artifact
    for artifact in "$work/$name-"*; do
      [ -e "$artifact" ] && cp "$artifact" "$findings/" && result="FAILED: build-fuzz/findings/$(basename "$artifact")"
    done
    cp "$log" "$findings/$name.log"
    tail -n 40 "$log" >"$work/$name.err"
  fi
  local inputs rate coverage cov ft
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  coverage=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$coverage")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$coverage")
  printf '%-18s %12s %10s %8s %8s  %s\n' "$name" "${inputs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "$result" >"$row"
}

# Harnesses run side by side, one per processor unless MARBLO_FUZZ_JOBS
# says otherwise; the table keeps their order.
jobs=${MARBLO_FUZZ_JOBS:-$(nproc)}
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_harness "$name" &
done
wait

failed=0
printf '%-18s %12s %10s %8s %8s  %s\n' harness inputs inputs/s cov ft result
for name in "${names[@]}"; do
  cat "$work/$name.row"
  grep -q ' ok$' "$work/$name.row" || failed=1
  [ -f "$work/$name.err" ] && cat "$work/$name.err" >&2
done
exit "$failed"
