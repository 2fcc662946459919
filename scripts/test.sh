#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL server on loopback and runs every
# test on SQLite and PostgreSQL. A PostgreSQL server that cannot be started fails the run.
# Arguments go to ctest (for example -R fees); TAVU_JOBS sets build and test jobs, TAVU_PG_PORT the
# test server's port.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
build="${TAVU_BUILD_DIR:-$root/build}"
# A failed start must stop here: inside eval "$(...)" its exit status would be lost.
pg_env="$("$root/scripts/pg-test-server.sh" start)" || exit 1
eval "$pg_env"
trap '"$root/scripts/pg-test-server.sh" stop "$TAVU_PG_DIR"' EXIT
export TAVU_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"${TAVU_JOBS:-$(nproc)}" "$@"
