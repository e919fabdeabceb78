#!/usr/bin/env bash
# Installs what is missing, builds Velkora and starts it on the embedded
# database Velkora.db in the current folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_TESTS=OFF -DVELKORA_BENCH=OFF
exec "$root/build/velkora" "$@"
