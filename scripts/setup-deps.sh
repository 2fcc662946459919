#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Idempotent and quick
# when everything is already present.
set -euo pipefail
packages=(
    build-essential cmake pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-multimedia-dev
    libgl1-mesa-dev libxlsxwriter-dev libfreexl-dev libzip-dev zlib1g-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev libpq-dev
    postgresql postgresql-contrib
    fonts-noto-cjk poppler-utils unzip
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
