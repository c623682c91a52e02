#!/usr/bin/env bash
# Capture time of a 60-second demo: runs "marblo --capture_demo" on a demo of
# 3,600 ticks (the title, a press, "Play", then a game: a click in the
# field's middle every five seconds starts it and every life after a loss,
# and between them the pointer sweeps the field) in a private virtual screen
# and HOME, and prints the capture's own per-step
# times as ratios to the demo's length, the CPU time a frame costs (the
# program's and the encoder's; the X server's is not counted), the video's
# size and the machine's load. With a second build folder (for instance an older revision that
# still saved every frame as a PNG) both are run one after the other on the
# same demo, for a side-by-side figure.
# CAPTURE_KEEP=FOLDER keeps each run's video there, to look at.
#   [CAPTURE_TICKS=3600] [CAPTURE_KEEP=FOLDER] bench/capture_bench.sh [build-dir [other-build-dir]]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
other=${2:-}
ticks=${CAPTURE_TICKS:-3600}
work=$(mktemp -d /tmp/capture-bench.XXXXXX)
xvfb_pid=
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
source "$root/scripts/private_display.sh"
start_private_display "$work"
export HOME="$work/home" TMPDIR="$work/tmp" ALSOFT_DRIVERS=null
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME/Q7 Games/Marblo/config" "$XDG_DATA_HOME/Q7 Games/Marblo/data"
printf '[audio]\ndriver = openal\n' >"$HOME/.allegro5rc"
printf '[Q7F]\nforce_window=true\n' >"$XDG_CONFIG_HOME/Q7 Games/Marblo/config/settings.ini"
printf '[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=true\nGame Mode=0\n' \
  >"$XDG_DATA_HOME/Q7 Games/Marblo/data/user_data.ini"
python3 - "$work/d.dem" "$ticks" <<'PY'
import math, struct, sys
path, ticks = sys.argv[1], int(sys.argv[2])
out = struct.pack('<I', 20261216)
for t in range(ticks):
    if t < 60:
        x, y, down = 270, 300, t in (5, 30)
        if t >= 30: y = 380
    else:
        s = t - 60
        x, y, down = 270 + 240 * math.sin(s * 0.045), 220 + 190 * math.sin(s * 0.031), False
        if s % 300 == 60: x, y, down = 270, 220, True
    out += struct.pack('<BBhh', 1, int(down), int(x), int(y))
open(path, 'wb').write(out + b'\0')
PY
run_capture() {
  rm -rf "$HOME/Videos"
  local load line video
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  line=$(cd "$1" && ./marblo --capture_demo "$work/d.dem" | grep '^Capture of')
  video=$(find "$HOME/Videos" -name '*.mp4' | head -n 1)
  echo "$1: $line"
  if [ -n "${CAPTURE_KEEP:-}" ]; then cp "$video" "$CAPTURE_KEEP/$(realpath "$1" | tr / _).mp4"; fi
  echo "video $(stat -c %s "$video") bytes; load average before: $load, after: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$line" "$ticks" <<'PY'
import re, sys
line, ticks = sys.argv[1], int(sys.argv[2])
n = [float(v) for v in re.findall(r'[\d.]+(?= s)', line)]
total, frames, sound, enc = n[0], n[1], n[2], n[3]
length = ticks / 60
print(f"ratio to the demo's {length:.0f} s: total {total/length:.2f}, frame pass {frames/length:.2f}, "
      f"audio pass {sound/length:.2f}, encoding {enc/length:.2f}")
# CPU a frame says what the frame pass costs whatever else the machine runs.
cpu = [float(v) for v in re.findall(r'([\d.]+) ms', line)]
if len(cpu) == 2:
    print(f"frame pass CPU a frame: {cpu[0] + cpu[1]:.1f} ms (game {cpu[0]:.1f}, encoder {cpu[1]:.1f}); "
          f"60 frames/s needs {(cpu[0] + cpu[1]) * 60 / 1000:.2f} cores")
PY
}
run_capture "$build"
if [ -n "$other" ]; then run_capture "$other"; fi
