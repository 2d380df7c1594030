#!/usr/bin/env bash
# An unattended SCRIPT of CREATE TABLE statements (1,500 by default) killed at random rows
# (20 times by default): the first run and each rerun are killed in turn, then a last rerun
# runs to its end. It checks that no rerun failed on a table its own earlier run made (no row in E),
# that the last run exits 0 with every row in X, and that every table exists; it prints how
# many rows a rerun found made by the run it followed.
# Needs a build (scripts/build) and the stand-in server (scripts/standin start [--dir DIR];
# give that DIR as TAVR_STANDIN_DIR).
# Usage: bench/scriptrun/ddl_kills.sh [kills] [tables]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
kills=${1:-20}
tables=${2:-1500}
script=BK_DDL

# One session of the administrator answers the counts, so that a kill follows them closely.
coproc counts { PGSERVICEFILE=$standin/admin_service.conf psql -XAtq "service=standin_admin dbname=tavrelo"; }
rows() {
    echo "select count(*) from tavr_util.tavr_exs where script_name = '$script' and script_stat = '$1';" >&"${counts[1]}"
    local n
    read -r n <&"${counts[0]}"
    echo "$n"
}

admin "delete from tavr_util.tavr_exs where script_name = '$script'"
drop_tables 'bk\_ddl\_'
for i in $(seq 1 "$tables"); do printf 'create table bk_ddl_%d (id number)\r\n/\r\n' "$i"; done >"$work/$script.sql"
printf 'CONNECT TAVN TAVN TAVRELO\r\nSCRIPT %s "%s"\r\n' "$script" "$work" >"$work/$script.txt"

run() { program ./tavr_sql "@$work/$script.txt" >>"$work/out.log" 2>>"$work/err.log"; }

failures=0
for k in $(seq 1 "$kills"); do
    # Each run is killed at a random row: after 1 to 60 more rows have run.
    target=$(($(rows X) + 1 + RANDOM % 60))
    run &
    pid=$!
    while kill -0 "$pid" 2>/dev/null && [ "$(rows X)" -lt "$target" ]; do sleep 0.005; done
    # A count is seen just after a row's commit: a few milliseconds more reach any step of a row.
    sleep "0.0$((RANDOM % 3))$((RANDOM % 10))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    failed=$(rows E)
    printf 'kill %2d: %4s rows run, %s failed\n' "$k" "$(rows X)" "$failed"
    [ "$failed" = 0 ] || failures=$((failures + 1))
done

status=0
run || status=$?
made=$(admin "select count(*) from pg_tables where schemaname = 'tavn' and tablename like 'bk\\_ddl\\_%'")
found=$(admin "select count(*) from tavr_util.tavr_exs where script_name = '$script' and script_err like 'RUN BY THE INTERRUPTED RUN%'")
echo "last run: exit $status; rows run $(rows X) of $tables, failed $(rows E), left $(rows N); tables made $made"
echo "rows found made by the run a kill ended: $found"
grep -h 'ORA-00955' "$work/err.log" && failures=$((failures + 1))
if [ "$status" = 0 ] && [ "$failures" = 0 ] && [ "$(rows X)" = "$tables" ] && [ "$made" = "$tables" ]; then
    echo "PASS"
else
    echo "FAIL"
    exit 1
fi
