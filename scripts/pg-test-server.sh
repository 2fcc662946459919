#!/usr/bin/env bash
# Starts a throwaway PostgreSQL 15 server on loopback in a temporary data folder, as the postgres
# user with trust authentication, and prints the environment the tests read. Usage:
#   eval "$(scripts/pg-test-server.sh start)"   ...   scripts/pg-test-server.sh stop <dir>
set -euo pipefail
# The newest installed server; none is a clear stop, not a silent one.
bin=""
for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && bin="$d"
done
if [ -z "$bin" ]; then
    echo "pg-test-server: 没有找到 PostgreSQL 服务器程序 (/usr/lib/postgresql/<版本>/bin/initdb)。请运行 bash scripts/setup-deps.sh 安装 postgresql。" >&2
    exit 1
fi
case "${1:-}" in
start)
    dir=$(mktemp -d /tmp/tavu-pg.XXXXXX)
    chown postgres:postgres "$dir" 2>/dev/null || true
    port=${TAVU_PG_PORT:-55432}
    as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
    if ! as_pg "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
        echo "pg-test-server: initdb 失败：" >&2
        cat "$dir/initdb.log" >&2
        rm -rf "$dir"
        exit 1
    fi
    if ! as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null; then
        echo "pg-test-server: 测试用 PostgreSQL 服务器无法在端口 $port 启动（端口是否已被占用？可用 TAVU_PG_PORT 指定其他端口）：" >&2
        cat "$dir/server.log" >&2
        rm -rf "$dir"
        exit 1
    fi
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
