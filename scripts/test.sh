#!/usr/bin/env bash
# Installs what is missing, builds Velkora with the sanitizers and runs every
# test against a real SQLite file and a private PostgreSQL server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build-test -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=ON -DVELKORA_BENCH=OFF

pgdir=$(mktemp -d /tmp/velkora-pg.XXXXXX)
trap '"$root/scripts/postgres.sh" stop "$pgdir"' EXIT
VELKORA_TEST_PG=$("$root/scripts/postgres.sh" start "$pgdir")
export VELKORA_TEST_PG

cd "$root/build-test"
ctest --output-on-failure -j "$(nproc)" </dev/null
