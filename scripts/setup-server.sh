#!/usr/bin/env bash
# Server installation in one command: installs the Debian packages the build needs
# (scripts/setup-deps.sh), builds the setup tool and runs it. On the PostgreSQL server it creates the
# missing databases of the school (common system database with the account sets, standard and
# history databases with the administrator "admin", demonstration database with its data), brings
# older ones up to date without touching their data, and writes "DBConFig.Ini" (IsSQLServer=1) in
# the program folder ($TAVU_PROGRAM_DIR, default run/, the folder scripts/run.sh starts the program
# in). Usage:
#   bash scripts/setup-server.sh [--host HOST] [--port PORT] [--user USER] [--program-dir DIR]
# No password is taken: PostgreSQL finds it through PGPASSFILE, ~/.pgpass, peer or trust rules.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
build="${TAVU_BUILD_DIR:-$root/build}"
echo "正在编译服务器安装程序 TavuServerSetup ……"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${TAVU_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" --target TavuServerSetup -j"$(nproc)"
export TAVU_PROGRAM_DIR="${TAVU_PROGRAM_DIR:-$root/run}"
exec "$build/bin/TavuServerSetup" "$@"
