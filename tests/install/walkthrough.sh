#!/usr/bin/env bash
# Runs the administrator's guide's walk-through "Trying it without QuickBooks" as written, in a
# copy of a checkout's build folder after scripts/first-run: its commands are read from
# docs/ADMINISTRATION.md and run in one shell, from the checkout's folder. Only three things
# differ: the port (a free one instead of 8443), the wait for the service (until it listens,
# instead of a second), and step 3, the user at QB Sync pressing "Select All" and "Send New
# Invoices To QB", which walkthrough-qbsync does. The invoices must then reach the stand-in.
# Then the shared database's listen_addresses and pg_hba.conf lines, on copies of the files, and
# the section "Backup" as written, but for the settings' archive of /etc/ferrow: the SQLite
# backup of the first run's database, and, on the test's PostgreSQL server (FERROW_TEST_PG), the
# dump, the restore into a new database and its ANALYZE, with the server's address and port in
# place of the guide's and the superuser's commands run as the test's user.
#   tests/install/walkthrough.sh BUILD_DIR SOURCE_DIR WALKTHROUGH_QBSYNC
set -euo pipefail
build="$1"
source="$2"
qbsync="$3"
tmp="$(mktemp -d /tmp/ferrow-walkthrough.XXXXXX)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The checkout: its build folder with the programs the walk-through runs.
mkdir -p "$tmp/build"
for program in ferrow-admin ferrow-qbwc ferrow-qbwc-sim; do
  cp -l "$build/$program" "$tmp/build/" 2>/dev/null || cp "$build/$program" "$tmp/build/"
done
touch "$tmp/build/CMakeCache.txt"
"$source/scripts/first-run" "$tmp/build" "$tmp/data" >"$tmp/first-run.log" 2>&1 ||
  { cat "$tmp/first-run.log" >&2; fail "scripts/first-run"; }
# The stand-in company file as a set-up in another order leaves it (made after the demo was
# loaded): without the items the invoices name. The walk-through gives them.
rm "$tmp/data/accounting.db"

# The section's command blocks (indented code), one file each, in order.
blocks="$(awk -v dir="$tmp" '
  /^### Trying it without QuickBooks/ { on = 1; next }
  on && /^##/ { exit }
  on && (/^    [^ ]/ || /^       /) {
    if (!code) { n++; code = 1; match($0, /^ +/); indent = RLENGTH }
    print substr($0, indent + 1) > (dir "/block" n)
    next
  }
  on && !/^$/ { code = 0 }
  END { print n + 0 }' "$source/docs/ADMINISTRATION.md")"
# Step 1 (the service), 2 (accounting.txt), 4 (the items, the simulated Web Connector), 5 (stop).
[ "$blocks" -eq 4 ] || fail "the walk-through has $blocks command blocks, not the 4 this test knows"

port=$((20000 + RANDOM % 20000))
while in_use "$port"; do port=$((port + 1)); done
{
  # The service started in the background is stopped however the walk-through ends.
  echo 'trap '\''kill $(jobs -p) 2>/dev/null || true'\'' EXIT'
  echo 'set -e'
  echo 'until_listening() { for _ in $(seq 600); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return; sleep 0.1; done; return 1; }'
  sed -e "s/8443/$port/g" -e "s/& sleep 1\$/\& until_listening $port/" "$tmp/block1"
  cat "$tmp/block2"
  # Step 3: the user at QB Sync.
  echo "run=\"\$('$qbsync' queue config.txt)\""
  cat "$tmp/block3"
  echo "'$qbsync' check config.txt \"\$run\""
  cat "$tmp/block4"
} >"$tmp/walkthrough.sh"
grep -q "until_listening $port" "$tmp/walkthrough.sh" || fail "step 1 no longer starts the service with '& sleep 1'"

(cd "$tmp" && bash "$tmp/walkthrough.sh") >"$tmp/out" 2>&1 || { cat "$tmp/walkthrough.sh" "$tmp/out" >&2; fail "the walk-through"; }
grep -q "invoices sent; 0 left to send" "$tmp/out" || { cat "$tmp/out" >&2; fail "the invoices did not all reach the stand-in"; }
grep -qx 'Transport=CompanyFile' "$tmp/build/accounting.txt" || fail "step 5 did not put the stand-in back"
echo "The walk-through ran as written: $(grep "invoices sent" "$tmp/out")"

# --- The shared database's server: listen on the network, over TLS only ----------------------
# The block that opens the server to the workstations, its file edits run on a copy of the
# stock postgresql.conf and an empty pg_hba.conf; the restart is left to the real server.
awk '/^## A shared PostgreSQL database/ { on = 1; next } on && /^## / { exit }
     on && /^    (sed .*(listen_addresses|ssl_cert_file)|echo .*pg_hba|systemctl )/ { print substr($0, 5) }' "$source/docs/ADMINISTRATION.md" >"$tmp/listen"
grep -qx 'systemctl restart postgresql' "$tmp/listen" || fail "the guide no longer restarts the server for listen_addresses"
mkdir -p "$tmp/etc-pg"
cp "$(ls /usr/share/postgresql/*/postgresql.conf.sample | tail -n 1)" "$tmp/etc-pg/postgresql.conf"
: >"$tmp/etc-pg/pg_hba.conf"
sed -i -e "s#/etc/postgresql/15/main/#$tmp/etc-pg/#g" -e '/^systemctl /d' "$tmp/listen"
bash -e "$tmp/listen" || fail "the listen_addresses block as written"
[ "$(grep -c '^listen_addresses' "$tmp/etc-pg/postgresql.conf")" = 1 ] &&
  grep -qx "listen_addresses = '\*'" "$tmp/etc-pg/postgresql.conf" ||
  fail "listen_addresses is not set: $(grep -n listen_addresses "$tmp/etc-pg/postgresql.conf")"
for setting in "ssl = on" "ssl_cert_file = '$tmp/etc-pg/server.crt'" "ssl_key_file = '$tmp/etc-pg/server.key'"; do
  [ "$(grep -c "^${setting%% =*} " "$tmp/etc-pg/postgresql.conf")" = 1 ] && grep -qxF "$setting" "$tmp/etc-pg/postgresql.conf" ||
    fail "postgresql.conf lacks \"$setting\": $(grep -n "^#\?${setting%% =*} " "$tmp/etc-pg/postgresql.conf")"
done
[ "$(cat "$tmp/etc-pg/pg_hba.conf")" = 'hostssl ferrow ferrow,ferrow_staff 192.168.1.0/24 scram-sha-256' ] ||
  fail "pg_hba.conf lacks the workstations' line, or lets them in without TLS"

# --- Backup ---------------------------------------------------------------------------------
awk -v dir="$tmp" '
  /^## Backup/ { on = 1; next }
  on && /^## / { exit }
  on && /^    [^ ]/ { if (!code) { n++; code = 1 } print substr($0, 5) > (dir "/backup" n); next }
  on && !/^$/ { code = 0 }' "$source/docs/ADMINISTRATION.md"
# The dump (with ~/.pgpass), the new database, the restore, ANALYZE, SQLite's, /etc/ferrow's.
[ -f "$tmp/backup6" ] && [ ! -f "$tmp/backup7" ] || fail "the backup section has not the 6 command blocks this test knows"
grep -q '^pg_dump .*-p 5432' "$tmp/backup1" && grep -q 'ANALYZE' "$tmp/backup4" ||
  fail "the backup no longer dumps with the port or analyses after the restore"
(cd "$tmp" && bash -e "$tmp/backup5") || fail "the SQLite backup as written"
[ "$(sqlite3 "$tmp/ferrow-backup.db" 'PRAGMA integrity_check')" = ok ] || fail "the SQLite backup is no sound database"
[ "$(sqlite3 "$tmp/ferrow-backup.db" 'SELECT count(*) FROM Invoice')" = "$(sqlite3 "$tmp/data/ferrow.db" 'SELECT count(*) FROM Invoice')" ] ||
  fail "the SQLite backup lacks invoices"

if [ -z "${FERROW_TEST_PG:-}" ]; then
  [ "${CI:-}" != true ] || fail "no PostgreSQL server for the backup's walk-through"
  echo "The PostgreSQL backup was not tried: no test server (FERROW_TEST_PG)."
  exit 0
fi
port="$(sed -n 's/.*;Port=\([0-9]*\);.*/\1/p' <<<"$FERROW_TEST_PG")"
pgas() { env -u PGDATABASE PGHOST=127.0.0.1 PGPORT="$port" PGUSER=ferrow "$@"; }
pgas dropdb --if-exists ferrow_restored
pgas dropdb --if-exists ferrow
pgas createdb ferrow
firm="Driver=PostgreSQL;Host=127.0.0.1;Port=$port;Database=ferrow;User=ferrow"
"$tmp/build/ferrow-admin" init --connection "$firm" >/dev/null
"$tmp/build/ferrow-admin" demo --connection "$firm" >/dev/null
mkdir -p "$tmp/home"
for n in 1 2 3 4; do
  sed -e "s/db\.firm\.example/127.0.0.1/g" -e "s/5432/$port/g" -e "s/^runuser -u postgres -- //" \
      -e "s/ferrow-2026-12-13\.dump/ferrow-\$(date +%F).dump/" "$tmp/backup$n"
done >"$tmp/backup-pg.sh"
# ~/.pgpass's password is typed where it is not shown: given on standard input here.
(cd "$tmp" && pgas env HOME="$tmp/home" bash -e "$tmp/backup-pg.sh" <<<'the-owners-password') >"$tmp/backup.out" 2>&1 ||
  { cat "$tmp/backup-pg.sh" "$tmp/backup.out" >&2; fail "the PostgreSQL backup and restore as written"; }
[ "$(stat -c %a "$tmp/home/.pgpass")" = 600 ] || fail "~/.pgpass is not the user's alone"
count() { pgas psql -d "$1" -Atc "$2"; }
for table in Customer ServiceContract Vehicle Invoice InvoiceItems; do
  [ "$(count ferrow_restored "SELECT count(*) FROM $table")" = "$(count ferrow "SELECT count(*) FROM $table")" ] ||
    fail "the restored database's $table differs"
done
[ "$(count ferrow_restored "SELECT count(*) > 0 FROM pg_stats WHERE schemaname = 'public'")" = t ] ||
  fail "the restored database has no planner statistics"
pgas dropdb ferrow_restored
pgas dropdb ferrow
echo "The backup ran as written: SQLite, and PostgreSQL dumped, restored and analysed."
