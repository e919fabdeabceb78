#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running, testing and packaging
# Velkora need.
# Runs apt-get as root, or through sudo; does nothing when everything is present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    unixodbc unixodbc-dev libsqliteodbc odbc-postgresql
    libsqlite3-dev sqlite3 libcurl4-openssl-dev libpq-dev libical-dev python3-icalendar
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    postgresql clang-format
    poppler-utils fonts-dejavu-core xdg-utils xvfb xauth x11-utils xdotool
    libreoffice-writer libreoffice-dev
    desktop-file-utils appstream file dpkg-dev procps passwd util-linux
)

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
