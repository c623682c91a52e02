#!/usr/bin/env bash
# The hosted leaderboard on this machine, for trying it and for tests: a
# private PostgreSQL, two or more marblo-leaderboard processes on it and
# nginx in front with the configuration of nginx/, all inside one folder.
#   server/deploy/local_stack.sh start FOLDER [options]
#     --servers N        leaderboard processes (default 2)
#     --rate PER_MINUTE  nginx's request rate per client address (default 120)
#     --burst N          requests above that rate nginx lets through at once (default 40)
#     --connections N    connections nginx lets one client address hold (default 32)
#     --program PATH     the marblo-leaderboard program (default build/server/marblo-leaderboard)
#     --board-cache-ms N the servers' --board-cache-ms (default theirs)
#   server/deploy/local_stack.sh stop FOLDER
# "start" returns once nginx answers. FOLDER (made if missing) then holds
# "port" (nginx's, on 127.0.0.1), "database" (the PostgreSQL address),
# "server-N.pid" and "server-N.port" for each server, and every log;
# PostgreSQL's own files are in a folder of /tmp named in "postgres-folder".
# "stop" ends all of them, removes the database and leaves FOLDER to read.
set -euo pipefail
deploy=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$deploy/../.." && pwd)

usage() {
  echo "usage: server/deploy/local_stack.sh start FOLDER [--servers N] [--rate PER_MINUTE] [--burst N]" >&2
  echo "                                             [--connections N] [--program PATH] [--board-cache-ms N]" >&2
  echo "       server/deploy/local_stack.sh stop FOLDER" >&2
  exit 2
}

[ $# -ge 2 ] || usage
command=$1
folder=$2
shift 2
case "$folder" in /*) ;; *) folder="$PWD/$folder" ;; esac

postgres_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$postgres_bin" ] || { echo "PostgreSQL is missing: run scripts/setup.sh" >&2; exit 1; }

# PostgreSQL refuses to run as root: its tools then run as "postgres".
as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_stack() {
  local pid_file
  for pid_file in "$folder"/server-*.pid "$folder/nginx.pid"; do
    [ -s "$pid_file" ] && kill -TERM "$(cat "$pid_file")" 2>/dev/null || true
  done
  local postgres
  postgres=$(cat "$folder/postgres-folder" 2>/dev/null || true)
  case "$postgres" in
    /tmp/marblo-stack-postgres.*)
      as_postgres "$postgres_bin/pg_ctl" -D "$postgres/data" -m immediate -w stop >/dev/null 2>&1 || true
      rm -rf "$postgres"
      ;;
  esac
}

# Waits up to 10 s for a file to hold a line.
wait_for_line() {
  local _
  for _ in $(seq 1 200); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

if [ "$command" = stop ]; then
  stop_stack
  exit 0
fi
[ "$command" = start ] || usage

servers=2
rate=120
burst=40
connections=32
program="$root/build/server/marblo-leaderboard"
server_flags=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --servers) servers=$2 ;;
    --rate) rate=$2 ;;
    --burst) burst=$2 ;;
    --connections) connections=$2 ;;
    --program) program=$2 ;;
    --board-cache-ms)
      case "$2" in '' | *[!0-9]*) echo "--board-cache-ms takes a number" >&2; exit 2 ;; esac
      server_flags=(--board-cache-ms "$2")
      ;;
    *) usage ;;
  esac
  shift 2
done
case "$servers" in '' | *[!0-9]* | 0 | 1) echo "--servers takes a number of at least 2" >&2; exit 2 ;; esac
case "$rate" in '' | *[!0-9]* | 0) echo "--rate takes a positive number" >&2; exit 2 ;; esac
case "$burst" in '' | *[!0-9]*) echo "--burst takes a number" >&2; exit 2 ;; esac
case "$connections" in '' | *[!0-9]* | 0) echo "--connections takes a number from 1 to 65535" >&2; exit 2 ;; esac
[ "$connections" -lt 65536 ] || { echo "--connections takes a number from 1 to 65535" >&2; exit 2; }
[ -x "$program" ] || { echo "no program $program: build the project first" >&2; exit 1; }

mkdir -p "$folder"
# Whatever fails from here leaves nothing running.
trap 'status=$?; [ $status -eq 0 ] || stop_stack' EXIT

# PostgreSQL reached only through a socket in a folder of its own: a short
# path in /tmp (a socket's path is short), which the "postgres" user owns
# when this runs as root, whatever the permissions of FOLDER's parents.
# Its files are thrown away with the stack: nothing is flushed to disk.
postgres=$(mktemp -d /tmp/marblo-stack-postgres.XXXXXX)
echo "$postgres" >"$folder/postgres-folder"
[ "$(id -u)" -eq 0 ] && chown postgres: "$postgres"
as_postgres "$postgres_bin/initdb" -D "$postgres/data" -A trust -U marblo --no-sync >"$folder/postgres.log" 2>&1
as_postgres "$postgres_bin/pg_ctl" -D "$postgres/data" -l "$postgres/server.log" -w \
  -o "-k $postgres -p 5432 -c listen_addresses=''" start >>"$folder/postgres.log" 2>&1
"$postgres_bin/createdb" -h "$postgres" -p 5432 -U marblo marblo >>"$folder/postgres.log" 2>&1
database="postgresql://marblo@/marblo?host=$postgres&port=5432"
echo "$database" >"$folder/database"

# The servers pick free ports and name them on their first line. nginx
# keeps the per-address limits, so the servers keep none of their own.
upstreams=""
for n in $(seq 1 "$servers"); do
  "$program" --listen 127.0.0.1:0 --db "$database" --rate-limit 0 --max-connections-per-address 0 --quiet "${server_flags[@]}" \
    >"$folder/server-$n.log" 2>&1 &
  echo $! >"$folder/server-$n.pid"
  wait_for_line "$folder/server-$n.log" || { echo "server $n did not start: $folder/server-$n.log" >&2; exit 1; }
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$folder/server-$n.log" | head -n 1)
  [ -n "$port" ] || { echo "server $n did not start: $folder/server-$n.log" >&2; exit 1; }
  echo "$port" >"$folder/server-$n.port"
  upstreams+="        server 127.0.0.1:$port max_fails=1 fail_timeout=5s;"$'\n'
done

# nginx on a free port: the first of a few tried that it can bind.
mkdir -p "$folder/nginx"
sed "s/rate=120r\/m/rate=${rate}r\/m/" "$deploy/nginx/limits.conf" >"$folder/nginx/limits.conf"
sed -e "s/limit_conn marblo_connections 32;/limit_conn marblo_connections ${connections};/" \
  -e "s/burst=40 /burst=${burst} /" "$deploy/nginx/leaderboard.conf" >"$folder/nginx/leaderboard.conf"
for _ in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$folder/nginx/nginx.conf" <<EOF
worker_processes 2;
worker_rlimit_nofile 8192;
pid $folder/nginx.pid;
error_log $folder/nginx-error.log warn;
events {
    worker_connections 4096;
}
http {
    access_log off;
    client_body_temp_path $folder/nginx/client_body;
    proxy_temp_path $folder/nginx/proxy;
    fastcgi_temp_path $folder/nginx/fastcgi;
    uwsgi_temp_path $folder/nginx/uwsgi;
    scgi_temp_path $folder/nginx/scgi;
    include $folder/nginx/limits.conf;
    upstream marblo_leaderboard {
$upstreams        keepalive 32;
    }
    server {
        listen 127.0.0.1:$port;
        include $folder/nginx/leaderboard.conf;
    }
}
EOF
  nginx -p "$folder/nginx" -c "$folder/nginx/nginx.conf" -g 'daemon off;' >"$folder/nginx.log" 2>&1 &
  nginx_pid=$!
  for _ in $(seq 1 100); do
    curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/healthz" && break
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.05
  done
  if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/healthz"; then
    echo "$nginx_pid" >"$folder/nginx.pid"
    echo "$port" >"$folder/port"
    exit 0
  fi
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
done
echo "nginx did not start: see $folder/nginx.log and $folder/nginx-error.log" >&2
exit 1
