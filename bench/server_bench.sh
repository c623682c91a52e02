#!/usr/bin/env bash
# Leaderboard server throughput, measured with wrk over 100,000 stored scores
# on one board: retrieving the top ten, and submitting scores that are each a
# new best, first with SQLite, then with a private PostgreSQL cluster made for
# the run, then through nginx in front of two servers on PostgreSQL (the
# stack of server/deploy/local_stack.sh).
#   bench/server_bench.sh [build-dir]          (default: build)
# DURATION (default 10s) and CONNECTIONS (default "50 500", each a run) tune
# the wrk runs; BOARD_CACHE_MS sets the servers' --board-cache-ms (0 reads
# every board from the database, as before the servers kept boards in memory).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
server_program="$build/server/marblo-leaderboard"
duration=${DURATION:-10s}
connections=${CONNECTIONS:-50 500}
scores=100000
# Several keys a connection, so that a key comes round again only after its
# previous submission was answered and every submission is a new best.
submit_users=2000
wrk_threads=2
pg_bin=/usr/lib/postgresql/15/bin
cache_flags=()
[ -n "${BOARD_CACHE_MS:-}" ] && cache_flags=(--board-cache-ms "$BOARD_CACHE_MS")

[ -x "$server_program" ] || { echo "build the server first: scripts/setup.sh build"; exit 1; }

work=$(mktemp -d /tmp/marblo-bench.XXXXXX)
# The postgres user must reach the cluster folder inside it.
chmod 711 "$work"
server_pid=
pg_running=
stack_running=
cleanup() {
  stop_server
  if [ -n "$stack_running" ]; then "$root/server/deploy/local_stack.sh" stop "$work/stack" || true; fi
  if [ -n "$pg_running" ]; then as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

as_postgres() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}

# Starts the server on a free port; sets $port.
start_server() {
  : >"$work/server.out"
  # Every connection of wrk comes from one address: no cap per address.
  "$server_program" --listen 127.0.0.1:0 --db "$1" --rate-limit 0 --max-connections-per-address 0 --quiet \
    "${cache_flags[@]}" \
    >"$work/server.out" &
  server_pid=$!
  for _ in $(seq 1 100); do
    grep -q listening "$work/server.out" && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] || { echo "the server did not start"; exit 1; }
}

# 100,000 users, each with one genuine score on the normal board. Works in
# both SQLite and PostgreSQL.
seed_sql() {
  cat <<SQL
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $scores)
INSERT INTO users (key_digest, name) SELECT 'seed-' || i, 'Player ' || i FROM s;
INSERT INTO scores (user_id, game, version, mode, mode_option, score, extra, time)
SELECT id, 'marblo', '1.0', 'normal', 'none', 9157 + 37 * ((id * 7919) % 1000000), '' || (id % 50 + 1), id
FROM users WHERE key_digest LIKE 'seed-%';
SQL
}

# New users made through the server, over one kept-alive connection.
make_submit_keys() {
  python3 - "$port" "$submit_users" >"$work/keys.txt" <<'PY'
import http.client, sys
connection = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]))
for _ in range(int(sys.argv[2])):
    connection.request("GET", "/scripts/leaderboards/get_user_key.php?user_name=bench")
    for line in connection.getresponse().read().decode().split("\r\n"):
        if line.startswith(" user_key: "):
            print(line[11:])
PY
}

run_wrk() {
  local label=$1 count=$2
  shift 2
  echo "--- $label, $count connections"
  wrk -t"$wrk_threads" -c"$count" -d"$duration" --latency "$@" |
    grep -E 'Requests/sec|Latency  |^ +(50|90|99)%|Non-2xx|errors' || true
}

measure() {
  local label=$1
  echo "=== $label: $(curl -s "http://127.0.0.1:$port/scripts/leaderboards/query.php?game=marblo&version=1.0&mode=normal&mode_option=none&limit=1" | grep -c score) top row present, $scores seeded scores"
  make_submit_keys
  local count
  for count in $connections; do
    run_wrk "$label retrieve top ten" "$count" \
      "http://127.0.0.1:$port/scripts/leaderboards/query.php?game=marblo&version=1.0&mode=normal&mode_option=none&limit=10"
    run_wrk "$label submit, each a new best" "$count" -s "$root/bench/server_submit.lua" "http://127.0.0.1:$port" \
      -- "$work/keys.txt" "$wrk_threads"
  done
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"

# SQLite
start_server "$work/bench.db"
seed_sql | sqlite3 "$work/bench.db"
measure SQLite
stop_server

# PostgreSQL, a private cluster on a Unix socket in the work folder
mkdir -p "$work/pg"
[ "$(id -u)" -eq 0 ] && chown postgres "$work/pg"
as_postgres "$pg_bin/initdb" -D "$work/pg/data" -A trust -U marblo >/dev/null
# Commits do not wait for the disk, as server/README.md suggests for a leaderboard.
as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -o "-k $work/pg -p 5432 -c listen_addresses='' -c synchronous_commit=off" \
  -l "$work/pg/log" -w start >/dev/null
pg_running=1
start_server "postgresql://marblo@/postgres?host=$work/pg&port=5432"
seed_sql | psql -q -h "$work/pg" -p 5432 -U marblo postgres
psql -q -h "$work/pg" -p 5432 -U marblo postgres -c 'ANALYZE'
measure PostgreSQL
stop_server

# nginx in front of two servers on one PostgreSQL, with nginx's per-address
# limits raised out of wrk's way (its other limits stay). The burst too:
# nginx counts the requests of one millisecond against it whatever the rate,
# and hundreds of connections from one address send more than 40 in one.
"$root/server/deploy/local_stack.sh" start "$work/stack" --servers 2 --rate 100000000 --burst 100000 \
  --connections 60000 --program "$server_program" "${cache_flags[@]}"
stack_running=1
stack_database=$(cat "$work/stack/database")
psql -q "$stack_database" -c 'ALTER SYSTEM SET synchronous_commit = off' -c 'SELECT pg_reload_conf()' >/dev/null
seed_sql | psql -q "$stack_database"
psql -q "$stack_database" -c 'ANALYZE'
port=$(cat "$work/stack/port")
measure "nginx, 2 servers, PostgreSQL"

echo "machine: load average $(cut -d' ' -f1-3 /proc/loadavg) after the run"
