# What the script-run benchmarks share: the build, the stand-in server's folder, a work folder
# with a copy of tavr_sql, and statements run as the stand-in's administrator. Sourced.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${TAVR_BUILD_DIR:-$repo/build}
standin=$(cd "${TAVR_STANDIN_DIR:-$repo/.standin}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/app/tavr_sql/tavr_sql" "$work/"
printf '[PL/SQL]\r\n' >"$work/MONITOR.INI"
mkdir -p "$work/home"

admin() { PGSERVICEFILE=$standin/admin_service.conf psql -XAtq "service=standin_admin dbname=tavrelo" -c "$1"; }

# Drops the tables of the user TAVN whose names begin with the given prefix.
drop_tables() {
    admin "do \$\$ declare t text; begin for t in select tablename from pg_tables where schemaname = 'tavn'
           and tablename like '$1%' loop execute 'drop table tavn.' || t; end loop; end \$\$"
}

# Runs tavr_sql unattended in the work folder with the given arguments.
program() {
    (cd "$work" && HOME=$work/home PGSERVICEFILE=$standin/pg_service.conf QT_QPA_PLATFORM=offscreen \
        exec "$@")
}
