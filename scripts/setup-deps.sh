#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Idempotent and quick
# when everything is already present (one dpkg query for the whole list).
set -euo pipefail
packages=(
    build-essential cmake pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-multimedia-dev
    qt6-translations-l10n
    libgl1-mesa-dev libxlsxwriter-dev libfreexl-dev libzip-dev zlib1g-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev libpq-dev libsqlite3-dev
    postgresql postgresql-contrib
    fonts-noto-cjk poppler-utils unzip gnumeric
)
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}')"
missing=()
for p in "${packages[@]}"; do
    grep -qx "$p" <<<"$installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
