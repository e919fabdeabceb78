#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds Velkora with the
# sanitizers and runs every test against a real SQLite file and a private
# PostgreSQL server. No office the tests started may outlive them, even one a
# crashed test program left.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build-test -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=ON -DVELKORA_BENCH=OFF

pgdir=$(mktemp -d /tmp/velkora-pg.XXXXXX)
trap '"$root/scripts/postgres.sh" stop "$pgdir"' EXIT
VELKORA_TEST_PG=$("$root/scripts/postgres.sh" start "$pgdir")
export VELKORA_TEST_PG

# Every process the tests start inherits this mark.
mark="VELKORA_TEST_RUN=$$-$(date +%s%N)"

# The office processes carrying the mark.
offices_left() {
    local environ pid exe
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        [[ $exe == */libreoffice/program/* ]] || continue
        tr '\0' '\n' <"$environ" 2>/dev/null | grep -qxF "$mark" && echo "$pid"
    done
    return 0
}

cd "$root/build-test"
status=0
env "$mark" ctest --output-on-failure -j "$(nproc)" </dev/null || status=$?

for _ in $(seq 1 30); do
    [[ -z $(offices_left) ]] && break
    sleep 0.5
done
left=$(offices_left)
if [[ -n $left ]]; then
    echo "Office processes left behind by the tests (now ended):"
    for pid in $left; do
        ps -o pid=,args= -p "$pid" | cut -c1-200 || true
        kill -KILL "$pid" 2>/dev/null || true
    done
    status=1
fi
exit $status
