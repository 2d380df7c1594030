#!/usr/bin/env bash
# The unattended SCRIPT of tavr_sql against psql running the same statements with a commit
# each, on the same stand-in server, alternated (A B A B ...): scripts of 1,000, 10,000 and
# 50,000 statements (inserts into a table without a key and one CREATE TABLE in every 500).
# Prints for each size the median times, their ratio and the peak memory of both.
# Needs a build (scripts/build) and the stand-in server (scripts/standin start [--dir DIR];
# give that DIR as TAVR_STANDIN_DIR).
# Usage: bench/scriptrun/script_speed.sh [pairs] [sizes...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
pairs=${1:-3}
[ $# -gt 0 ] && shift
sizes=(1000 10000 50000)
[ $# -gt 0 ] && sizes=("$@")

reset() {
    admin "delete from tavr_util.tavr_exs where script_name like 'BS\\_%'"
    admin "drop table if exists tavn.bs_target; create table tavn.bs_target (id numeric);
           alter table tavn.bs_target owner to \"TAVN\""
    drop_tables 'bs\_t\_'
}

# The statements of a size, as the program reads them and as psql does.
write_scripts() {
    awk -v n="$1" -v prog="$work/script_$1.sql" -v psql="$work/psql_$1.sql" 'BEGIN {
        for (i = 1; i <= n; ++i)
            if (i % 500 == 0) {
                printf "create table bs_t_%d (id number)\r\n/\r\n", i > prog
                printf "create table tavn.bs_t_%d (id numeric);\n", i > psql
            } else {
                printf "insert into bs_target values (%d)\r\n/\r\n", i > prog
                printf "insert into tavn.bs_target values (%d);\n", i > psql
            }
    }'
}

# Seconds and peak kilobytes of one run of the program on a script of n statements.
run_program() {
    local n=$1 name=BS_$1_$2
    cp "$work/script_$n.sql" "$work/$name.sql"
    printf 'CONNECT TAVN TAVN TAVRELO\r\nSCRIPT %s "%s"\r\n' "$name" "$work" >"$work/$name.txt"
    program /usr/bin/time -f '%e %M' -o "$work/time" ./tavr_sql "@$work/$name.txt" >/dev/null 2>"$work/err" \
        || { cat "$work/err" >&2; exit 1; }
    cat "$work/time"
}

run_psql() {
    local n=$1
    PGSERVICEFILE=$standin/pg_service.conf PGPASSWORD=TAVN \
        /usr/bin/time -f '%e %M' -o "$work/time" psql -XAq -v ON_ERROR_STOP=1 "service=TAVRELO user=TAVN" \
        -f "$work/psql_$n.sql" >/dev/null
    cat "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%8s %10s %10s %7s %14s %14s\n' statements program_s psql_s ratio program_peak psql_peak
for n in "${sizes[@]}"; do
    write_scripts "$n"
    : >"$work/a"
    : >"$work/b"
    for p in $(seq 1 "$pairs"); do
        reset
        run_program "$n" "$p" >>"$work/a"
        reset
        run_psql "$n" >>"$work/b"
    done
    a=$(cut -d' ' -f1 "$work/a" | median)
    b=$(cut -d' ' -f1 "$work/b" | median)
    am=$(cut -d' ' -f2 "$work/a" | sort -n | tail -1)
    bm=$(cut -d' ' -f2 "$work/b" | sort -n | tail -1)
    printf '%8d %10.2f %10.2f %7.2f %11d KB %11d KB\n' "$n" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" "$am" "$bm"
done
reset
