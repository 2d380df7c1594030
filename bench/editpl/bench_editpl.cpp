// The PL/SQL editor offscreen on a running stand-in server, against its goal: a package of
// 3,000 lines (a package header, "/" and the body) whose body holds 100 compile errors is
// compiled and its errors listed in under 3 s.
//
//   bench_editpl [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "devtools/editpl.h"
#include "platform/widgets/TextEditor.h"
#include "shell/Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kProcedures = 300; // ten lines each
constexpr int kFailing = 50;     // two errors each

QString packageSource()
{
    QStringList text{QStringLiteral("create or replace package bench_pck_editpl is")};
    for (int p = 0; p < kProcedures; ++p)
        text << QStringLiteral("  procedure p%1(n in out number);").arg(p);
    text << QStringLiteral("end;") << QStringLiteral("/")
         << QStringLiteral("create or replace package body bench_pck_editpl is");
    for (int p = 0; p < kProcedures; ++p) {
        const bool failing = p % (kProcedures / kFailing) == 0;
        text << QStringLiteral("  procedure p%1(n in out number) is").arg(p) << QStringLiteral("    m number := 0;")
             << QStringLiteral("  begin") << QStringLiteral("    m := n * 2;")
             << QStringLiteral("    if m > 10 then") << QStringLiteral("      m := m - 1;")
             << QStringLiteral("    end if;")
             << (failing ? QStringLiteral("    bench_missing_%1(m);").arg(p) : QStringLiteral("    n := m;"))
             << QStringLiteral("  end;") << QString();
    }
    text << QStringLiteral("end;");
    while (text.size() < 3000)
        text << QString();
    return text.join(u'\n');
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchServer server(argc, argv);
    auto *main = new TfmMain;
    if (!server.logOn(*main->osOracle, "bench_editpl"))
        return 1;
    main->connUser = server.user;
    auto *editor = new TfmEditPL(main);
    editor->show();
    editor->mePLSQL->setPlainText(packageSource());
    qint64 best = -1;
    for (int round = 0; round < 3; ++round) {
        // errors are read for the objects changed since the compile began, to the second
        QThread::sleep(1);
        QElapsedTimer wall;
        wall.start();
        editor->spCompileClick();
        const qint64 ms = wall.elapsed();
        if (best < 0 || ms < best)
            best = ms;
        std::printf("round %d: %d errors listed, status %s, %lld ms\n", round + 1, editor->stNapak(),
                    qPrintable(editor->edStatus->text()), ms);
    }
    const bool ok = best < 3000 && editor->stNapak() == 100;
    std::printf("3,000 lines with 100 errors: %lld ms; goal < 3000 ms with 100 errors listed: %s\n", best,
                ok ? "ok" : "MISSED");
    delete editor;
    delete main;
    return ok ? 0 : 1;
}
