#!/usr/bin/env bash
# Installs what is missing, builds Velkora for release and makes its Debian
# package build-package/velkora_<version>_<architecture>.deb, whose
# dependencies come from the libraries the program links.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build-package -DCMAKE_BUILD_TYPE=Release -DVELKORA_TESTS=OFF \
    -DVELKORA_BENCH=OFF
cd "$root/build-package"
cpack -G DEB
for package in "$root"/build-package/*.deb; do
    dpkg-deb --field "$package" Package Version Depends Recommends
    echo "$package"
done
