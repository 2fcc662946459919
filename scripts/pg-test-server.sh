#!/usr/bin/env bash
# Starts a throwaway PostgreSQL 15 server on loopback in a temporary data folder, as the postgres
# user with trust authentication, and prints the environment the tests read. Usage:
#   eval "$(scripts/pg-test-server.sh start)"   ...   scripts/pg-test-server.sh stop <dir>
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
case "${1:-}" in
start)
    dir=$(mktemp -d /tmp/tavu-pg.XXXXXX)
    chown postgres:postgres "$dir" 2>/dev/null || true
    port=${TAVU_PG_PORT:-55432}
    as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
    as_pg "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null
    echo "export TAVU_TEST_PG_HOST=127.0.0.1 TAVU_TEST_PG_PORT=$port TAVU_TEST_PG_USER=postgres TAVU_PG_DIR=$dir"
    ;;
stop)
    dir="${2:?data folder}"
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    else
        "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start | stop <dir>" >&2
    exit 2
    ;;
esac
