#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# $TAVU_ASAN_BUILD_DIR), starts a throwaway PostgreSQL server on loopback and runs every test on
# SQLite and PostgreSQL. Any report (memory error, leak of ours, undefined behaviour), also one from
# a program that a test starts, fails the run; the reports are kept in build-asan/sanitizer-logs/.
# Arguments go to ctest (for example -R fees); TAVU_JOBS sets build and test jobs, TAVU_PG_PORT the
# test server's port.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVU_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${TAVU_JOBS:-$(nproc)}"
"$root/scripts/setup-deps.sh"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVU_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTAVU_TEST_TIME_FACTOR=4 >/dev/null
cmake --build "$build" -j"$jobs"

# Every process writes its reports to a file of its own here, so that a report of a helper program
# whose failure a test expects is not lost in that test's output.
logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
supp="$root/scripts/sanitize-leaks.supp"
export ASAN_OPTIONS="log_path=$logs/asan:log_exe_name=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$logs/ubsan:log_exe_name=1:print_stacktrace=1:halt_on_error=1"

pg_env="$("$root/scripts/pg-test-server.sh" start)" || exit 1
eval "$pg_env"
trap '"$root/scripts/pg-test-server.sh" stop "$TAVU_PG_DIR"' EXIT
export TAVU_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
cd "$build"
status=0
ctest --output-on-failure -j"$jobs" "$@" || status=$?

shopt -s nullglob
reports=("$logs"/*)
if ((${#reports[@]})); then
    for f in "${reports[@]}"; do
        echo "==== $f"
        cat "$f"
    done
    echo "sanitize: ${#reports[@]} 份检查报告（见上，文件在 $logs）" >&2
    exit 1
fi
exit "$status"
