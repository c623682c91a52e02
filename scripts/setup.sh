#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: install the Debian packages the
# project needs when any is missing, then configure and build one tree.
#   scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev lld
  liballegro5-dev liballegro-image5-dev liballegro-ttf5-dev
  liballegro-audio5-dev liballegro-acodec5-dev liballegro-dialog5-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev libx11-dev
  xvfb openbox xdotool
  libebur128-dev faketime
  curl ffmpeg
  libmicrohttpd-dev libcpp-httplib-dev libsqlite3-dev libpq-dev libssl-dev postgresql sqlite3 chromium wrk nginx-light
  fonts-dotgothic16 fonts-pc
  desktop-file-utils appstream dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Marblo needs these Debian packages. Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=${1:-build}
shift || true
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# A tree is configured again when it is new or asked for with other
# arguments than last time, so that new options are never silently ignored.
arguments="$*"
recorded="$build/.setup-arguments"
if [ ! -f "$build/build.ninja" ] || [ ! -f "$recorded" ] || [ "$(cat "$recorded")" != "$arguments" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  printf '%s' "$arguments" >"$recorded"
fi
cmake --build "$build"
