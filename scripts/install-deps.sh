#!/usr/bin/env bash
# Installs the Debian 12 packages Velkora needs: install-deps.sh --run for
# building and running only; without an argument also those for testing and
# packaging.
# Runs apt-get as root, or through sudo; does nothing when everything is present.
set -euo pipefail

# Building and running.
packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    unixodbc unixodbc-dev libsqliteodbc odbc-postgresql
    libsqlite3-dev sqlite3 libcurl4-openssl-dev libical-dev
    fonts-dejavu-core xdg-utils
    libreoffice-writer libreoffice-dev
)
# Testing, benchmarks and the package.
test_packages=(
    python3-icalendar libpq-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    postgresql clang-format
    poppler-utils xvfb xauth x11-utils xdotool
    desktop-file-utils appstream file dpkg-dev procps passwd util-linux
)
if [ "${1:-}" != --run ]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
