// The table repair on a running stand-in server: "Find Error" on 1,000,000 rows whose row
// 700,000 is damaged (goal under 20 s) and "Add Records" of 100,000 rows through the key
// index (goal under 60 s). The tables are made afresh in the user's schema; the damage is
// recorded by SYS (password SYS, AS SYSDBA).
//
//   bench_repair [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "admin/RepairTableWork.h"
#include "platform/ora/OracleQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

void run(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

QString value(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
    return q.eof() ? QString() : q.field(0);
}

void dropIfThere(TOracleSession &user, const QString &table)
{
    run(user,
        QStringLiteral("begin execute immediate 'drop table %1'; exception when others then null; end;").arg(table));
}

// A table of `rows` rows with the key index PK_<name>, its row `damaged` recorded as damaged.
void makeDamagedTable(TOracleSession &user, TOracleSession &sys, const QString &name, int rows, int damaged)
{
    dropIfThere(user, name);
    run(user, QStringLiteral("create table %1 (ID number, TXT varchar2(40), constraint PK_%1 primary key (ID))")
                  .arg(name));
    run(user, QStringLiteral("begin for i in 1..%2 loop insert into %1 values (i, 'row ' || i); end loop; end;")
                  .arg(name)
                  .arg(rows));
    user.commit();
    run(sys, QStringLiteral("select oracompat.damage_rows('%1', '%2', 'id = %3') from dual")
                 .arg(user.logonUsername().toUpper(), name)
                 .arg(damaged));
    sys.commit();
}

bool report(const char *what, double seconds, double goal, bool right)
{
    std::printf("%-44s %8.2f s  goal %4.0f s  %s\n", what, seconds, goal,
                !right ? "WRONG" : (seconds < goal ? "ok" : "MISSED"));
    return right && seconds < goal;
}

// Both measurements; true when both are right and within their goals.
bool measure(TOracleSession &user, TOracleSession &sys)
{
    const QString owner = user.logonUsername().toUpper();
    TRepairTableWork work(&user);
    bool ok = true;

    makeDamagedTable(user, sys, QStringLiteral("REP_BENCH_FIND"), 1000000, 700000);
    const TRepairCheck found = work.check(owner, QStringLiteral("REP_BENCH_FIND"));
    QElapsedTimer clock;
    clock.start();
    const int first = work.findError(owner, QStringLiteral("REP_BENCH_FIND"), found.rows);
    std::printf("counted %d rows, first damaged row %d\n", found.rows, first);
    ok &= report("Find Error, 1,000,000 rows, damaged at 700,000", double(clock.elapsed()) / 1000, 20,
                 found.rows == 1000000 && first == 700000);

    makeDamagedTable(user, sys, QStringLiteral("REP_BENCH_ADD"), 100000, 50000);
    dropIfThere(user, QStringLiteral("REP_BENCH_NEW"));
    run(user, QStringLiteral("create table REP_BENCH_NEW as select * from REP_BENCH_ADD where 1=0"));
    clock.restart();
    work.addRecords(owner, QStringLiteral("REP_BENCH_ADD"), QStringLiteral("REP_BENCH_NEW"),
                    QStringLiteral("PK_REP_BENCH_ADD"), QStringLiteral("ID"));
    const bool moved = value(user, QStringLiteral("select count(*) from REP_BENCH_NEW")) == u"99999";
    ok &= report("Add Records, 100,000 rows", double(clock.elapsed()) / 1000, 60, moved);

    for (const char *table : {"REP_BENCH_FIND", "REP_BENCH_ADD", "REP_BENCH_NEW"})
        run(user, QStringLiteral("drop table ") + QLatin1String(table));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);
    TOracleSession user, sys;
    if (!server.logOn(user, "bench_repair"))
        return 1;
    sys.setConnectAs(TConnectAs::SysDBA);
    sys.setLogonUsername(QStringLiteral("SYS"));
    sys.setLogonPassword(QStringLiteral("SYS"));
    sys.setLogonDatabase(server.service);
    try {
        sys.logOn();
        return measure(user, sys) ? 0 : 1;
    } catch (const EOracleError &e) {
        std::fprintf(stderr, "bench_repair: %s\n", qPrintable(e.message()));
        return 1;
    }
}
