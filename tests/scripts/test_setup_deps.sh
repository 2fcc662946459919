#!/usr/bin/env bash
# Runs scripts/setup-deps.sh with stand-ins for dpkg-query, apt-get, sudo and id that only record
# their calls, so the outcome does not depend on what this machine has installed.
#   bash test_setup_deps.sh path/to/setup-deps.sh
set -u
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL [$case_name]: $*"
    echo "--- output:"; cat "$work/out" 2>/dev/null
    echo "--- calls:"; cat "$work/calls" 2>/dev/null
    failures=$((failures + 1))
}

# The package list of the script itself, so the test follows it.
mapfile -t all < <(sed -n '/^packages=(/,/^)/p' "$script" | sed '1d;$d' | tr -s ' \t' '\n' | sed '/^$/d')
((${#all[@]} > 10)) || { echo "FAIL: cannot read the package list of $script"; exit 1; }

# Stand-ins. State: $work/installed lists installed packages, one a line.
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# As the real one: a line per known package, a message on stderr and exit 1 for unknown ones.
echo "dpkg-query $*" >>"$STATE/calls"
shift 2 # -W -f=...
rc=0
for p in "$@"; do
    if grep -qxF -- "$p" "$STATE/installed" 2>/dev/null; then
        echo "$p install ok installed"
    else
        echo "dpkg-query: no packages found matching $p" >&2
        rc=1
    fi
done
exit $rc
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STATE/calls"
case " $* " in
*" update "*) [ -n "${FAIL_UPDATE:-}" ] && { echo "E: could not resolve deb.debian.org" >&2; exit 100; }; exit 0 ;;
*" install "*)
    [ -n "${FAIL_INSTALL:-}" ] && { echo "E: Unable to locate package qt6-base-dev" >&2; exit 100; }
    for a in "$@"; do case "$a" in -*|install) ;; *) [ -z "${INSTALL_NOTHING:-}" ] && echo "$a" >>"$STATE/installed" ;; esac; done
    exit 0 ;;
esac
exit 0
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $*" >>"$STATE/calls"
exec "$@"
STUB
cat >"$work/bin/id" <<'STUB'
#!/usr/bin/env bash
[ "${1:-}" = -u ] && { echo "${FAKE_UID:-1000}"; exit 0; }
exec /usr/bin/id "$@"
STUB
chmod +x "$work/bin/"*
# Only the plain tools the script needs, so the machine's own sudo or package tools never answer.
mkdir -p "$work/sys"
for t in bash awk grep sed cat env; do
    ln -s "$(command -v "$t")" "$work/sys/$t"
done

# run_case NAME [VAR=value ...]: runs the script with the stand-ins first on PATH.
run_case() {
    case_name="$1"; shift
    : >"$work/calls"
    env STATE="$work" PATH="$work/bin:$work/sys" "$@" bash "$script" >"$work/out" 2>&1
    rc=$?
}
installed_none() { : >"$work/installed"; }
installed_all_but() { printf '%s\n' "${all[@]}" | grep -vxF -e "$1" -e "$2" >"$work/installed"; }

# A fresh machine: nothing installed, an ordinary user.
installed_none
run_case fresh-user
[ "$rc" = 0 ] || fail "exit $rc, expected 0"
grep -qx "sudo apt-get update -qq" "$work/calls" || fail "no 'sudo apt-get update'"
grep -q "^sudo apt-get install .*${all[0]}" "$work/calls" || fail "no 'sudo apt-get install' of the missing packages"
for p in "${all[@]}"; do
    grep -q "^apt-get install .* $p\( \|$\)" "$work/calls" || fail "package $p was not asked for"
done
grep -q "${all[0]}" "$work/out" || fail "the packages installed are not named"

# Root needs no sudo; only the two missing packages are asked for.
installed_all_but fonts-noto-cjk libzip-dev
run_case root-two-missing FAKE_UID=0
[ "$rc" = 0 ] || fail "exit $rc, expected 0"
grep -q "^sudo" "$work/calls" && fail "sudo used as root"
grep -qx "apt-get install -y -qq --no-install-recommends libzip-dev fonts-noto-cjk" "$work/calls" ||
    fail "expected exactly the two missing packages to be installed"

# Everything present: silent, no package tool called beyond the query.
printf '%s\n' "${all[@]}" >"$work/installed"
run_case all-present
[ "$rc" = 0 ] || fail "exit $rc, expected 0"
[ -s "$work/out" ] && fail "printed something although nothing was missing"
grep -q apt-get "$work/calls" && fail "apt-get called although nothing was missing"

# The package tool refuses: non-zero exit with a message naming the command that failed.
for how in FAIL_INSTALL=1 FAIL_UPDATE=1 INSTALL_NOTHING=1; do
    installed_all_but qt6-base-dev gnumeric
    run_case "refused-$how" "$how"
    [ "$rc" != 0 ] || fail "exit 0 although apt-get failed"
    grep -q "setup-deps:" "$work/out" || fail "no message of our own"
    case "$how" in
    FAIL_INSTALL=1) grep -q "apt-get install qt6-base-dev gnumeric.*失败" "$work/out" || fail "message does not name the failed install" ;;
    FAIL_UPDATE=1) grep -q "apt-get update.*失败" "$work/out" || fail "message does not name the failed update" ;;
    INSTALL_NOTHING=1) grep -q "仍未安装：qt6-base-dev gnumeric" "$work/out" || fail "message does not name the packages still missing" ;;
    esac
done

# No sudo for an ordinary user: a clear refusal instead of a silent stop.
installed_none
rm "$work/bin/sudo"
run_case no-sudo
[ "$rc" != 0 ] || fail "exit 0 without sudo"
grep -q "没有找到 sudo" "$work/out" || fail "no message about sudo"

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "setup-deps: all cases passed"
