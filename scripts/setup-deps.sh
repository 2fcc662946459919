#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Idempotent and quick
# when everything is already present (one dpkg query for the whole list, nothing printed).
# On a machine without them it says which packages it installs and installs them through apt-get
# (with sudo when not run as root); when the package tool refuses, it says which command failed,
# for which packages, and what to do, and exits non-zero.
set -uo pipefail

packages=(
    build-essential cmake pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-multimedia-dev
    qt6-translations-l10n
    libgl1-mesa-dev libxlsxwriter-dev libfreexl-dev libzip-dev zlib1g-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev libpq-dev libsqlite3-dev
    postgresql postgresql-contrib
    fonts-noto-cjk poppler-utils unzip gnumeric
    espeak-ng sox
)

fail() {
    echo "setup-deps: $*" >&2
    exit 1
}

# Prints the packages of the list that are not installed. dpkg-query exits 1 as soon as one of
# them is unknown to it, which is the normal case on a fresh machine: only its output counts.
missing_packages() {
    local installed p
    installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null)" || true
    installed="$(awk '/ install ok installed$/ {print $1}' <<<"$installed")"
    for p in "${packages[@]}"; do
        grep -qxF -- "$p" <<<"$installed" || echo "$p"
    done
}

command -v dpkg-query >/dev/null 2>&1 ||
    fail "没有找到 dpkg-query：本脚本需要 Debian 或其衍生系统 (apt/dpkg)。请手工安装以下软件包：${packages[*]}"

mapfile -t missing < <(missing_packages)
((${#missing[@]})) || exit 0

echo "正在安装缺少的软件包 (installing): ${missing[*]}"
sudo=()
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null 2>&1 ||
        fail "缺少软件包 ${missing[*]}，安装需要管理员权限，但没有找到 sudo。请以 root 身份运行：apt-get install ${missing[*]}"
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

if ! "${sudo[@]}" apt-get update -qq; then
    fail "命令 \"${sudo[*]}${sudo:+ }apt-get update\" 失败，软件包 ${missing[*]} 没有安装。请检查网络和 /etc/apt/sources.list 中的软件源，然后重新运行本脚本。"
fi
if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    fail "命令 \"${sudo[*]}${sudo:+ }apt-get install ${missing[*]}\" 失败（见上面 apt-get 的输出）。请确认这些软件包在软件源中可用、没有其他安装程序正在运行，然后重新运行本脚本。"
fi

mapfile -t still < <(missing_packages)
if ((${#still[@]})); then
    fail "apt-get 已结束，但以下软件包仍未安装：${still[*]}。请手工运行 apt-get install ${still[*]} 查看原因。"
fi
echo "软件包已安装 (installed): ${missing[*]}"
