#!/usr/bin/env bash
# Installs what building and running need (no test tools), builds Velkora and
# starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --run
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_TESTS=OFF -DVELKORA_BENCH=OFF
exec "$root/build/velkora" "$@"
