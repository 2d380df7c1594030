// Server files read through UTL_FILE on the stand-in server (PGSERVICEFILE names its
// services): any file is read and shown, each line decoded as the programs' own text files
// are (UTF-8 when valid, else Windows-1250), a NUL byte as a blank, lines longer than the
// line size going on in the next line.
#include "FuzzSupport.h"
#include "admin/serverToolsWork.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/CodePage.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qsizetype kLineSize = 3000;

TOracleSession &session()
{
    static TOracleSession *s = [] {
        fuzz::ensureApplication();
        auto *logged = new TOracleSession;
        logged->setLogonUsername(QStringLiteral("TAVN"));
        logged->setLogonPassword(QStringLiteral("TAVN"));
        logged->setLogonDatabase(QStringLiteral("TAVRELO"));
        try {
            logged->logOn();
        } catch (const EOracleError &e) {
            std::fprintf(stderr, "fuzz_server_file needs the stand-in server: %s\n", e.what());
            std::exit(1);
        }
        return logged;
    }();
    return *s;
}

// What the window shows of the bytes: each line after a line break.
QString expectedText(QByteArray bytes)
{
    bytes.replace('\0', ' ');
    QString text;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && end - at < kLineSize && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArray line = bytes.mid(at, end - at);
        text += QStringLiteral("\r\n") + (win::isValidUtf8(line) ? QString::fromUtf8(line) : win::fromCp1250(line));
        at = end;
        if (at < bytes.size() && bytes[at] == '\r') {
            ++at;
            if (at < bytes.size() && bytes[at] == '\n')
                ++at;
        } else if (at < bytes.size() && bytes[at] == '\n') {
            ++at;
        }
    }
    return text;
}

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = servertools::serverFolder(&session());
    static const QString name = QStringLiteral("tavr_fuzz_%1.txt").arg(QCoreApplication::applicationPid());
    static const int removedAtExit = std::atexit([] { QFile::remove(folder + u'/' + name); });
    (void)removedAtExit;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QFile f(folder + u'/' + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write the server file");
    f.close();
    QString shown;
    try {
        shown = servertools::readServerFile(&session(), folder, name);
    } catch (const EOracleError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        __builtin_trap(); // a file that opens is read
    }
    if (withoutTrailingBlanks(shown) != withoutTrailingBlanks(expectedText(bytes)))
        __builtin_trap();
    return 0;
}
