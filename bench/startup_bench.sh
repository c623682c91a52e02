#!/usr/bin/env bash
# Time from launch to the title: starts "marblo" RUNS times in a private
# virtual screen and HOME with the timing marks on (Q7F_TIMING), waits for
# the first frame the main loop shows, then ends it. Prints, for each mark,
# the median wall-clock time since the launch and the median processor time
# the game's main thread had used by then, each with the step from the
# mark before, and the machine's load: on a busy machine the processor time
# is the steadier figure.
# The first set of runs starts every time with an empty cache folder (a
# player's first start, or one after the fonts changed); the second keeps
# what the first start put there (every later start).
# With a second build folder (for instance an older revision) the two are
# started in turn, start by start, so that both see the same load.
#   [RUNS=9] bench/startup_bench.sh [build-dir [other-build-dir]]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
builds=("${1:-$root/build}")
if [ -n "${2:-}" ]; then builds+=("$2"); fi
runs=${RUNS:-9}
work=$(mktemp -d /tmp/startup-bench.XXXXXX)
xvfb_pid=
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/scripts/private_display.sh"
start_private_display "$work"
export HOME="$work/home" TMPDIR="$work/tmp" ALSOFT_DRIVERS=null
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME/Q7 Games/Marblo/config" "$XDG_DATA_HOME/Q7 Games/Marblo/data"
printf '[audio]\ndriver = openal\n' >"$HOME/.allegro5rc"
printf '[Q7F]\nforce_window=true\n' >"$XDG_CONFIG_HOME/Q7 Games/Marblo/config/settings.ini"
printf '[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=true\nGame Mode=0\n' \
  >"$XDG_DATA_HOME/Q7 Games/Marblo/data/user_data.ini"

# One start of the game in a build folder: the launch time, then the
# game's marks, into a log.
start_once() {
  local build=$1 log=$2
  date +%s.%N >"$log"
  (cd "$build" && Q7F_TIMING=1 exec ./marblo >>"$log") &
  game_pid=$!
  local _
  for _ in $(seq 1 400); do
    grep -q ' first frame shown$' "$log" && break
    sleep 0.025
  done
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

# The median of each mark's time since launch; a mark that appears several
# times in a run (one per font) is numbered.
summarise() {
  python3 - "$@" <<'PY'
import statistics, sys
marks, order = {}, []
for path in sys.argv[1:]:
    lines = open(path).read().split('\n')
    launch = float(lines[0])
    seen = {}
    for line in lines[1:]:
        if not line.startswith('timing '):
            continue
        _, wall, cpu, what = line.split(' ', 3)
        seen[what] = seen.get(what, 0) + 1
        name = what if seen[what] == 1 else f'{what} {seen[what]}'
        if name not in marks:
            marks[name] = []
            order.append(name)
        marks[name].append((float(wall) - launch, float(cpu)))
print('   wall ms  (step)    cpu ms  (step)   mark')
last_wall = last_cpu = 0.0
for name in order:
    wall = statistics.median(m[0] for m in marks[name])
    cpu = statistics.median(m[1] for m in marks[name])
    print(f'  {wall * 1000:7.1f} ({(wall - last_wall) * 1000:6.1f})  {cpu * 1000:7.1f} ({(cpu - last_cpu) * 1000:6.1f})  {name}')
    last_wall, last_cpu = wall, cpu
PY
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq 1 "$runs"); do
  for k in "${!builds[@]}"; do
    rm -rf "$XDG_CACHE_HOME"
    start_once "${builds[$k]}" "$work/empty.$k.$i"
  done
done
# Each build's own cache, filled by one start that is not counted: two
# builds may draw their sheets differently.
for k in "${!builds[@]}"; do
  XDG_CACHE_HOME="$HOME/.cache-$k" start_once "${builds[$k]}" "$work/filling.$k"
done
for i in $(seq 1 "$runs"); do
  for k in "${!builds[@]}"; do
    XDG_CACHE_HOME="$HOME/.cache-$k" start_once "${builds[$k]}" "$work/kept.$k.$i"
  done
done
for k in "${!builds[@]}"; do
  echo "== ${builds[$k]}"
  echo "empty cache folder, median of $runs starts:"
  summarise "$work"/empty."$k".*
  echo "cache kept from an earlier start, median of $runs starts:"
  summarise "$work"/kept."$k".*
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
