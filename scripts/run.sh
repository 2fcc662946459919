#!/usr/bin/env bash
# Builds the system and starts the program on its embedded SQLite databases. On the first run the
# program creates them (standard, history, demonstration and the common system database) with the
# administrator "admin" and the demonstration data, and writes a default "DBConFig.Ini".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
build="${TAVU_BUILD_DIR:-$root/build}"
export TAVU_PROGRAM_DIR="${TAVU_PROGRAM_DIR:-$root/run}"
mkdir -p "$TAVU_PROGRAM_DIR"
# The program loads its module libraries from the program folder.
for lib in "$build"/bin/lib*.so; do
    [ -e "$lib" ] && ln -sf "$lib" "$TAVU_PROGRAM_DIR/$(basename "$lib")"
done
exec "$build/bin/Orbalis" "$@"
