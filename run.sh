#!/usr/bin/env bash
# Set up what is missing, build Marblo and its data, and start the game.
# Arguments go to the game, for example: ./run.sh --mobile
# When nothing listens on the game's default leaderboard address yet, a local
# leaderboard server is started for the game's lifetime, keeping its scores
# in the user's data folder, so that a fresh checkout has a working board.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh" build

host=127.0.0.1
port=8765
listening() { (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; }

server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}

if ! listening; then
  data="${XDG_DATA_HOME:-$HOME/.local/share}/Q7 Games/Marblo/data"
  mkdir -p "$data"
  "$root/build/server/marblo-leaderboard" --listen "$host:$port" --db "$data/leaderboard.db" \
    >/dev/null 2>>"$data/leaderboard.log" &
  server_pid=$!
  trap stop_server EXIT
  trap 'exit 130' INT TERM
  for _ in $(seq 1 50); do
    listening && break
    sleep 0.1
  done
fi

status=0
"$root/build/marblo" "$@" || status=$?
exit "$status"
