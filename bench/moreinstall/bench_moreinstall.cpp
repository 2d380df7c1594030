// Speed of the multi-installation manager's two long steps (guesses for goals: the walk over a
// 20 MB import log under 2 s; the rights step "groups" over 2,000 objects under 30 s).
//
//   bench_moreinstall [SERVICE]
//
// The log walk needs no server. The rights step runs logged on as SYS AS SYSDBA on an
// installation 7 of its own: it creates the users IZAS7 and FZAS7 as a new installation gets
// them, 2,000 tables in IZAS7, times the step, and drops the users and the group GZAS7 again.
#include "BenchServer.h"
#include "admin/moreInstallRepair.h"
#include "admin/moreInstallWork.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/TextFile.h"
#include "shell/MainSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

const int kObjects = 2000;

// An import log of about 20 MB: a failed trigger of five lines (one wrapped) after every 40
// lines of other import messages.
QString importLog()
{
    QString text;
    text.reserve(21 * 1024 * 1024);
    for (int n = 0; text.size() < 20 * 1024 * 1024; ++n) {
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral(". . importing table                     \"KA%1\"      %2 rows imported\r\n")
                        .arg(n * 40 + i)
                        .arg(i * 13);
        text += QStringLiteral("IMP-00017: following statement failed with ORACLE error 4098:\r\n"
                               " \"CREATE TRIGGER \"TAVN\".BT%1 BEFORE INSERT ON \"TAVN\".\"KA%1\" FOR EACH ROW\"\r\n"
                               " \"BEGIN\"\r\n"
                               " \"   :NEW.IME__101 := UPPER(SUBSTR(:NEW.IME__101, 1, 40));  :NEW.SIFRA101 := ABS(:NEW.SI\"\r\n"
                               " \"   FRA101);\"\r\n"
                               " \"END;\"\r\n")
                    .arg(n);
    }
    return text;
}

void logWalk()
{
    const QString text = importLog();
    QElapsedTimer timer;
    timer.start();
    const QList<TLogTrigger> found = TLogWalk::triggers(win::splitLines(text));
    std::printf("log walk: %.1f MB, %lld triggers, %lld ms\n", double(text.size()) / (1024 * 1024),
                qlonglong(found.size()), qlonglong(timer.elapsed()));
    std::fflush(stdout);
}

void run(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

void rightsGroups(const QString &service)
{
    QByteArray serviceBytes = service.toLocal8Bit();
    const char *sysArgv[] = {"bench_moreinstall", serviceBytes.constData(), "SYS", "SYS"};
    TOracleSession sys;
    sys.setConnectAs(TConnectAs::SysDBA);
    if (!BenchServer(4, const_cast<char **>(sysArgv)).logOn(sys, "bench_moreinstall"))
        return;
    for (const char *user : {"IZAS7", "FZAS7"})
        for (const QString &sql : TInstallDdl::createSchemaUser(QString::fromLatin1(user), QStringLiteral("bench")))
            run(sys, sql);
    TOracleSession izas7;
    const char *izasArgv[] = {"bench_moreinstall", serviceBytes.constData(), "IZAS7", "bench"};
    if (!BenchServer(4, const_cast<char **>(izasArgv)).logOn(izas7, "bench_moreinstall"))
        return;
    run(izas7, QStringLiteral("begin for i in 1..%1 loop execute immediate 'create table mub_' || i || ' (id integer)'; "
                              "end loop; end;")
                   .arg(kObjects));
    izas7.commit();
    izas7.logOff();

    MainSettings settings;
    TOracleSession installation;
    const TMoreUsersWork work(&sys, &installation, settings);
    TInstallation inst;
    inst.userIndex = 7;
    inst.userName = inst.userTavn = QStringLiteral("IZAS7");
    inst.userFaktur = QStringLiteral("FZAS7");
    inst.passTavn = inst.passFaktur = QStringLiteral("bench");
    inst.instance = service;
    QElapsedTimer timer;
    timer.start();
    const bool ok = work.rightsGroups(inst);
    const qint64 ms = timer.elapsed();
    TOracleQuery granted(&sys);
    granted.setSql(QStringLiteral("select count(*) from dba_tab_privs where grantee = 'GZAS7' and table_name like 'MUB%' "
                                  "and privilege = 'SELECT'"));
    granted.execute();
    std::printf("rights step \"groups\": %d tables, %s granted, logon %s, %lld ms\n", kObjects,
                qPrintable(granted.field(0)), ok ? "ok" : "failed", qlonglong(ms));
    run(sys, QStringLiteral("DROP USER IZAS7 CASCADE"));
    run(sys, QStringLiteral("DROP USER FZAS7 CASCADE"));
    run(sys, QStringLiteral("begin execute immediate 'DROP ROLE GZAS7'; end;"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetMessageDialogUnattended(true);
    logWalk();
    rightsGroups(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("TAVRELO"));
    return 0;
}
