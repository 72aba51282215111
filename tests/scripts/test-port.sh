#!/usr/bin/env bash
# scripts/test starts its PostgreSQL server on the port FERROW_TEST_PG_PORT names, and on the
# next free one when that port is taken. It runs here on a build folder of one test that
# records the connection string it was given and whether the server listens there.
# Its own servers listen on ports above FERROW_TEST_PG_PORT + 1 when that is set (the suite's
# server is on that port, the restart tests' on the next), else on ports chosen at random.
#   tests/scripts/test-port.sh SOURCE_DIR
set -euo pipefail
root="$1"
tmp="$(mktemp -d /tmp/ferrow-test-port.XXXXXX)"
chmod 755 "$tmp"
cleanup() { "$root/scripts/pg" stop "$tmp/blocker" >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
given="${FERROW_TEST_PG_PORT:-}"
# A port to start from: above the given one, or at random.
first_port() { if [ -n "$given" ]; then echo $((given + 2 + ${1:-0})); else echo $((41000 + RANDOM % 18000)); fi; }

mkdir -p "$tmp/project/tests"
cat >"$tmp/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(probe NONE)
enable_testing()
add_subdirectory(tests)
CMAKE
cat >"$tmp/project/tests/CMakeLists.txt" <<CMAKE
add_test(NAME probe COMMAND bash \${CMAKE_CURRENT_SOURCE_DIR}/probe.sh "$tmp/seen")
CMAKE
cat >"$tmp/project/tests/probe.sh" <<'PROBE'
port="${FERROW_TEST_PG#*Port=}"; port="${port%%;*}"
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port listening" >"$1"; else echo "$port silent" >"$1"; fi
PROBE
cmake -S "$tmp/project" -B "$tmp/build" -G Ninja >/dev/null

run() {
  rm -f "$tmp/seen"
  FERROW_BUILD_DIR="$tmp/build" FERROW_TEST_PG_PORT="$1" "$root/scripts/test" >"$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "scripts/test on port $1"; }
  cat "$tmp/seen"
}

# A chosen port that is free. On a shared machine another program may take it between the
# look and the start; that is the case below, so it is tried again on another port.
for attempt in 1 2 3; do
  port="$(first_port $((attempt * 4)))"
  while in_use "$port" || in_use "$((port + 1))"; do port=$((port + 2)); done
  seen="$(run "$port")"
  [ "$seen" = "$port listening" ] && break
  grep -q "Port $port is in use" "$tmp/out" || fail "port $port chosen, the tests saw: $seen"
  [ "$attempt" -lt 3 ] || fail "port $port chosen, the tests saw: $seen"
done

# The chosen port is taken (here by another server): the next free one above it.
conn="$("$root/scripts/pg" start "$tmp/blocker" ${given:+"$(first_port)"})"
taken="${conn#*Port=}"; taken="${taken%%;*}"
seen="$(run "$taken")"
read -r used state <<<"$seen"
[ "$state" = listening ] && [ "$used" -gt "$taken" ] && [ "$used" -le $((taken + 20)) ] ||
  fail "port $taken taken, the tests saw: $seen"
grep -q "Port $taken is in use" "$tmp/out" || fail "scripts/test did not say that port $taken is taken"
echo "scripts/test ran on port $port as chosen, and on $used when $taken was taken."
