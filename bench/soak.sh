#!/usr/bin/env bash
# Soak: plays one long synthetic demo (bench/soak_demo.cpp) under a private
# virtual screen and samples the game's resident memory and CPU time every
# few seconds, with the frames it drew per second over each interval (from
# its "--frame_log"), then prints the memory growth after the first minute
# and the lowest frame rate, and judges them. Exit status 1 when resident
# memory grew by more than 1 MB after the first minute, when the frame rate
# fell under 58 frames/s outside the first minute (judged on an idle machine),
# or when the settings and user data the game leaves do not load.
#   bench/soak.sh MINUTES [seconds between samples, default 10]
#   SOAK_WARM_UP=S        seconds left unjudged at the start (default 60)
#   SOAK_MAX_GROWTH_KB=K  allowed growth after the warm-up (default 1024)
#   SOAK_MIN_FPS=F        lowest frame rate allowed after it (default 58)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
minutes=${1:?usage: bench/soak.sh MINUTES [seconds between samples]}
interval=${2:-10}
warm_up=${SOAK_WARM_UP:-60}
max_growth_kb=${SOAK_MAX_GROWTH_KB:-1024}
min_fps=${SOAK_MIN_FPS:-58}

# A configured tree needs only the game, its data and the demo writer.
if [ -f "$root/build/build.ninja" ]; then
  cmake --build "$root/build" --target marblo data soak_demo >/dev/null
else
  "$root/scripts/setup.sh" build >/dev/null
fi

work=$(mktemp -d /tmp/marblo-soak.XXXXXX)
xvfb_pid=
wm_pid=
game_pid=
cleanup() {
  for pid in $game_pid $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/scripts/private_display.sh"
start_private_display "$work"
# A window manager, so that the game can be closed as a player closes it.
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!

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
# A game that has ended stays a zombie until waited for.
running() { [ -r "/proc/$1/stat" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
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
  running "$game_pid" || { echo "the game stopped early:" >&2; tail -n 20 "$work/game.log" >&2; exit 1; }
  now=$(date +%s)
  cpu=$(cpu_ticks)
  rss=$(rss_kb)
  percent=$(awk -v c=$((cpu - last_cpu)) -v t="$ticks" -v s=$((now - last_time)) 'BEGIN {printf "%.1f", 100 * c / t / s}')
  read -r log_time frames <<<"$(frame_totals)"
  fps=$(awk -v f=$((${frames:-0} - ${last_frames:-0})) -v a="${last_log_time:-0}" -v b="${log_time:-0}" \
    'BEGIN {if (b > a) printf "%.1f", f / (b - a); else print "-"}')
  printf '%8d %10d %8s %8s\n' $((now - start)) "$rss" "$percent" "$fps"
  if [ "$fps" != - ] && [ $((now - start)) -ge "$warm_up" ]; then
    lowest_fps=$(awk -v a="${lowest_fps:-$fps}" -v b="$fps" 'BEGIN {print (b < a ? b : a)}')
  fi
  last_log_time=$log_time
  last_frames=$frames
  [ -z "$first_minute_rss" ] && [ $((now - start)) -ge "$warm_up" ] && first_minute_rss=$rss
  last_cpu=$cpu
  last_time=$now
done
failed=0
judge() {
  echo "FAILED: $*" >&2
  failed=1
}

# The game writes both files as it closes: close its window as a player
# would (alt+F4 through the window manager) and give it time to save.
window=$(xdotool search --pid "$game_pid" --name Marblo 2>/dev/null | head -n 1 || true)
[ -n "$window" ] && xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
for _ in $(seq 1 150); do
  running "$game_pid" || break
  sleep 0.1
done
if running "$game_pid"; then
  judge "the game did not close when its window was closed"
  kill "$game_pid" 2>/dev/null || true
fi
wait "$game_pid" 2>/dev/null || true
game_pid=
settings="$XDG_CONFIG_HOME/Q7 Games/Marblo/config/settings.ini"
user_data="$XDG_DATA_HOME/Q7 Games/Marblo/data/user_data.ini"
# A configuration file loads when every line is a section, a key with a
# value, a comment or empty, and it holds the keys the game always writes.
loads() {
  [ -s "$1" ] && awk '/^[ \t]*$/ || /^[ \t]*[#;]/ || /^\[[^]]*\][ \t]*$/ || /^[^=[]+=/ {next} {bad = 1} END {exit bad}' "$1" &&
    grep -q "^$2" "$1"
}
loads "$settings" "\[" || judge "settings.ini does not load: $settings"
loads "$user_data" "Setup Done" || judge "user_data.ini does not load: $user_data"

# Games that ended stored their best score: a sign the demo really played.
grep -E '^High Score' "$user_data" || echo "no game ended during the soak"
if [ -n "$first_minute_rss" ]; then
  growth=$((rss - first_minute_rss))
  echo "resident memory after the first $warm_up s: $first_minute_rss kB; at the end: $rss kB; growth $growth kB"
  [ "$growth" -le "$max_growth_kb" ] || judge "resident memory grew by $growth kB (at most $max_growth_kb kB allowed)"
else
  judge "the soak ended within its first $warm_up s: nothing to judge"
fi
if [ -n "$lowest_fps" ]; then
  echo "lowest frame rate after the first $warm_up s: $lowest_fps frames/s"
  awk -v f="$lowest_fps" -v m="$min_fps" 'BEGIN {exit !(f >= m)}' ||
    judge "the frame rate fell to $lowest_fps frames/s (at least $min_fps wanted)"
fi
exit "$failed"
