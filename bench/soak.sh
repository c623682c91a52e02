#!/usr/bin/env bash
# Soak: plays one long synthetic demo (bench/soak_demo.cpp) under a private
# virtual screen and samples the game's resident memory and CPU time every
# few seconds, with the frames it drew per second over each interval (from
# its "--frame_log"), then prints the memory growth after the first minute
# and the lowest frame rate.
#   bench/soak.sh MINUTES [seconds between samples, default 10]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
minutes=${1:?usage: bench/soak.sh MINUTES [seconds between samples]}
interval=${2:-10}

# A configured tree needs only the game, its data and the demo writer.
if [ -f "$root/build/build.ninja" ]; then
  cmake --build "$root/build" --target marblo data soak_demo >/dev/null
else
  "$root/scripts/setup.sh" build >/dev/null
fi

work=$(mktemp -d /tmp/marblo-soak.XXXXXX)
xvfb_pid=
game_pid=
cleanup() {
  for pid in $game_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/scripts/private_display.sh"
start_private_display "$work"

# A fresh player who has finished the first-run set-up, with sound going to
# OpenAL Soft's silent backend so that the mixer runs as it would for real.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/Q7 Games/Marblo/data"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[audio]\ndriver = openal\n' >"$HOME/.allegro5rc"
printf '[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=true\nGame Mode=0\n' \
  >"$XDG_DATA_HOME/Q7 Games/Marblo/data/user_data.ini"
export ALSOFT_DRIVERS=null

# The demo lasts a minute longer than the soak, so that the game never
# reaches its end (which quits) while samples are taken.
"$root/build/bench/soak_demo" "$work/soak.demo" "$((minutes + 1))"
"$root/build/marblo" --play_demo "$work/soak.demo" --frame_log "$work/frames.log" >"$work/game.log" 2>&1 &
game_pid=$!

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$game_pid/status"; }
# "SECONDS FRAMES" of the game's last whole second.
frame_totals() { tail -n 1 "$work/frames.log" 2>/dev/null | awk '{print $1, $2}'; }

start=$(date +%s)
end=$((start + minutes * 60))
last_cpu=$(cpu_ticks)
last_time=$start
first_minute_rss=
lowest_fps=
read -r last_log_time last_frames <<<"$(frame_totals)"
printf '%8s %10s %8s %8s\n' seconds rss_kB cpu_% frames/s
while [ "$(date +%s)" -lt "$end" ]; do
  sleep "$interval"
  [ -d "/proc/$game_pid" ] || { echo "the game stopped early:" >&2; tail -n 20 "$work/game.log" >&2; exit 1; }
  now=$(date +%s)
  cpu=$(cpu_ticks)
  rss=$(rss_kb)
  percent=$(awk -v c=$((cpu - last_cpu)) -v t="$ticks" -v s=$((now - last_time)) 'BEGIN {printf "%.1f", 100 * c / t / s}')
  read -r log_time frames <<<"$(frame_totals)"
  fps=$(awk -v f=$((${frames:-0} - ${last_frames:-0})) -v a="${last_log_time:-0}" -v b="${log_time:-0}" \
    'BEGIN {if (b > a) printf "%.1f", f / (b - a); else print "-"}')
  printf '%8d %10d %8s %8s\n' $((now - start)) "$rss" "$percent" "$fps"
  if [ "$fps" != - ] && [ $((now - start)) -ge 60 ]; then
    lowest_fps=$(awk -v a="${lowest_fps:-$fps}" -v b="$fps" 'BEGIN {print (b < a ? b : a)}')
  fi
  last_log_time=$log_time
  last_frames=$frames
  [ -z "$first_minute_rss" ] && [ $((now - start)) -ge 60 ] && first_minute_rss=$rss
  last_cpu=$cpu
  last_time=$now
done
# Games that ended stored their best score: a sign the demo really played.
grep -E '^High Score' "$XDG_DATA_HOME/Q7 Games/Marblo/data/user_data.ini" || echo "no game ended during the soak"
if [ -n "$first_minute_rss" ]; then
  echo "resident memory after the first minute: $first_minute_rss kB; at the end: $rss kB;" \
    "growth $((rss - first_minute_rss)) kB"
fi
[ -n "$lowest_fps" ] && echo "lowest frame rate after the first minute: $lowest_fps frames/s"
exit 0
