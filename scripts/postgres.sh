#!/usr/bin/env bash
# Starts or stops a private PostgreSQL cluster for the tests.
#   postgres.sh start <folder>   prints the ODBC connection string of the cluster
#   postgres.sh stop <folder>
#   postgres.sh down <folder>    stops the server and keeps its data (tests of a restart)
#   postgres.sh up <folder>      starts a server stopped by down again
set -euo pipefail
cmd=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
port=${VELKORA_PG_PORT:-54329}

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

up() {
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port -c fsync=off -c max_connections=200" \
        start >/dev/null
}

case "$cmd" in
start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    up
    echo "Driver={PostgreSQL Unicode};Servername=$dir;Port=$port;Database=postgres;Username=postgres"
    ;;
down)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
up)
    up
    ;;
stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac
