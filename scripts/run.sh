#!/usr/bin/env bash
# Builds the program and its module libraries (not the tests or benchmarks: those are for
# scripts/test.sh) and starts the program on its embedded SQLite databases. On the first run the
# program creates them (standard, history, demonstration and the common system database) with the
# administrator "admin" and the demonstration data, and writes a default "DBConFig.Ini".
# A program that is already built and older than none of the sources starts at once: the package
# check and the build are skipped. TAVU_JOBS sets the number of build jobs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVU_RUN_BUILD_DIR:-$root/build-run}"
program="$build/bin/Orbalis"
targets=(Orbalis Prandel Sidrane Ovelti Noxtel Hulvane Tesmori Lumbrix Zentaro Fendrix Vardosi)
# Programs the main program starts from the program folder (TavuXlsRead reads .xls files for it).
programs=(Rasmelt TavuXlsRead)

up_to_date() {
    [ -x "$program" ] || return 1
    for t in "${targets[@]:1}"; do [ -e "$build/bin/lib$t.so" ] || return 1; done
    for p in "${programs[@]}"; do [ -x "$build/bin/$p" ] || return 1; done
    # Any source, resource or build file newer than the program means a build is due.
    [ -z "$(find "$root/CMakeLists.txt" "$root/common" "$root/main" "$root/modules" "$root/platform" \
        "$root/schema" "$root/tools" "$root/libs" -newer "$program" -type f -print -quit 2>/dev/null)" ]
}

if ! up_to_date; then
    "$root/scripts/setup-deps.sh"
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "configuring $build ..."
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${TAVU_BUILD_TYPE:-RelWithDebInfo}" \
            -DTAVU_BUILD_TESTS=OFF -DTAVU_BUILD_BENCH=OFF >/dev/null
    fi
    echo "building ${targets[*]} (progress below) ..."
    cmake --build "$build" -j"${TAVU_JOBS:-$(nproc)}" --target "${targets[@]}" "${programs[@]}"
    touch "$program" # the program is current even when only a module library changed
fi

export TAVU_PROGRAM_DIR="${TAVU_PROGRAM_DIR:-$root/run}"
mkdir -p "$TAVU_PROGRAM_DIR"
# The program loads its module libraries from the program folder.
for lib in "$build"/bin/lib*.so; do
    [ -e "$lib" ] && ln -sf "$lib" "$TAVU_PROGRAM_DIR/$(basename "$lib")"
done
for p in "${programs[@]}"; do
    ln -sf "$build/bin/$p" "$TAVU_PROGRAM_DIR/$p"
done
# The key sounds of "语音报分" and of the students window, in the folder "Sound" where it looks.
mkdir -p "$TAVU_PROGRAM_DIR/Sound"
for sound in "$build"/bin/Sound/*.wav; do
    [ -e "$sound" ] && ln -sf "$sound" "$TAVU_PROGRAM_DIR/Sound/$(basename "$sound")"
done
exec "$program" "$@"
