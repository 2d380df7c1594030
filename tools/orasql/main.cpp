// orasql: runs one Oracle statement, or a file of them, through the Oracle access layer
// against a net service as a user, and prints the rows, the OUT binds or the Oracle error.
//
//   orasql -d SERVICE -u USER[/PASSWORD] [-p PASSWORD] [-b NAME=VALUE]... [-c NAME]...
//          [--translate] (-f FILE | STATEMENT)
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/pg/SqlTokenizer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// Oracle's error of a statement, with its line and position when the server gives them.
void printError(const EOracleError &e)
{
    // The position line is left out when the error carries no line number, that is, when
    // errorLine() is 0.
    err << e.message() << '\n';
    if (e.errorLine() > 0)
        err << "at line " << e.errorLine() << ", position " << e.errorPosition() << '\n';
}

int usage()
{
    err << "usage: orasql -d SERVICE -u USER[/PASSWORD] [-p PASSWORD] [-b NAME=VALUE]... [-c CURSOR]...\n"
           "              [--sysdba] [--translate] (-f FILE | STATEMENT)\n";
    err.flush();
    return 2;
}

// Statements of a script: PL/SQL (DECLARE, BEGIN, CREATE ... PROCEDURE and the like) up to a
// line "/", anything else up to a line ending in ";" or a line "/".
QStringList splitScript(const QString &text)
{
    // Matched against all the text gathered so far, not one line, so a header may be spread out:
    // after "CREATE OR REPLACE" nothing matches yet, but once "PROCEDURE p" follows on the next
    // line the semicolons inside no longer split.
    static const QRegularExpression plsql(
        QStringLiteral("^\\s*(DECLARE|BEGIN|CREATE\\s+(OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString current;
    auto flush = [&] {
        // Blank pieces are dropped, so a "/" after a statement already ended by ";" adds nothing.
        if (!current.trimmed().isEmpty())
            statements << current.trimmed();
        current.clear();
    };
    for (const QString &line : text.split(u'\n')) {
        // Files with CRLF line ends leave a carriage return on each line after the split.
        const QString l = QString(line).remove(u'\r');
        if (l.trimmed() == u"/") {
            flush();
            continue;
        }
        current += l + u'\n';
        if (!plsql.match(current).hasMatch() && l.trimmed().endsWith(u';')) {
            // Trimming first makes the semicolon the last character, so chop(1) removes exactly
            // that: "SELECT 1 FROM dual;" is stored without it. PL/SQL never comes this way and
            // keeps its final semicolon.
            current = current.trimmed();
            current.chop(1);
            flush();
        }
    }
    // The last statement may end with the file, without a terminator.
    flush();
    return statements;
}

void printRows(TOracleQuery &q)
{
    QStringList names;
    for (int c = 0; c < q.fieldCount(); ++c)
        names << q.fieldName(c);
    out << names.join(u'\t') << '\n';
    // Expects an executed query standing on its first row, and leaves it at the end. An empty
    // result prints the heading alone.
    for (; !q.eof(); q.next()) {
        QStringList values;
        for (int c = 0; c < q.fieldCount(); ++c)
            values << q.field(c);
        out << values.join(u'\t') << '\n';
    }
}

} // namespace

// Returns 2 for wrong arguments or an unreadable file, 1 when the logon, a statement or the commit
// fails, and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString service, user, password, file, statement;
    QList<QPair<QString, QString>> binds;
    QStringList cursors;
    bool translate = false, sysdba = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // After the last argument it gives an empty string.
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == u"-d")
            service = value();
        else if (a == u"-u")
            user = value();
        else if (a == u"-p")
            password = value();
        else if (a == u"-f")
            file = value();
        else if (a == u"-c")
            cursors << value().toUpper();
        else if (a == u"-b") {
            const QString b = value();
            const qsizetype eq = b.indexOf(u'=');
            // Refuses both a missing "=" (-1) and an empty name (0). Only the first "=" separates,
            // so "x=a=b" binds X to "a=b".
            if (eq <= 0) {
                err << "orasql: a bind is NAME=VALUE: " << b << '\n';
                return usage();
            }
            binds.append({b.left(eq).toUpper(), b.mid(eq + 1)});
        } else if (a == u"--translate")
            translate = true;
        else if (a == u"--sysdba")
            sysdba = true;
        else if (a.startsWith(u'-') && a.size() > 1)
            return usage();
        else if (statement.isEmpty())
            statement = a;
        else
            return usage();
    }
    // A password in -u wins over -p in whatever order they come. Only the first slash separates,
    // so "u/a/b" is user u with password "a/b".
    if (user.contains(u'/')) {
        password = user.section(u'/', 1);
        user = user.section(u'/', 0, 0);
    }
    // Equal answers mean that both or neither of file and statement were given; exactly one is
    // required.
    if (user.isEmpty() || (file.isEmpty() == statement.isEmpty()))
        return usage();

    QStringList statements;
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "orasql: cannot read " << file << ": " << f.errorString() << '\n';
            return 2;
        }
        // The whole file is read and split before the logon, so an unreadable file never opens a
        // session.
        statements = splitScript(QString::fromUtf8(f.readAll()));
    } else {
        statements << statement;
    }

    TOracleSession session;
    session.setLogonUsername(user);
    session.setLogonPassword(password);
    session.setLogonDatabase(service);
    session.setConnectAs(sysdba ? TConnectAs::SysDBA : TConnectAs::Normal);
    try {
        session.logOn();
    } catch (const EOracleError &e) {
        err << e.message() << '\n';
        return 1;
    }

    // A failed statement is counted and the run goes on with the next one; the count only decides
    // the exit code.
    int failures = 0;
    for (const QString &sql : std::as_const(statements)) {
        // Translation still needs the logged-on session, but the continue below keeps the
        // statement from being executed.
        if (translate) {
            try {
                out << session.translate(sql) << '\n';
            } catch (const EOracleError &e) {
                ++failures;
                printError(e);
            }
            continue;
        }
        // New queries for each statement, so no bind or result carries over from the one before.
        TOracleQuery q(&session);
        TOracleQuery cursorQuery(&session);
        q.setSql(sql);
        // Every bind of the text is declared; those not given on the command line start NULL.
        const auto tokens = ora::pg::tokenize(sql);
        QStringList names;
        for (const auto &t : tokens)
            if (t.kind == ora::pg::SqlToken::Bind) {
                const QString name = ora::pg::bindName(t.text(sql));
                // A bind used several times in the text is declared once, and the order of first
                // use is also the order of printing.
                if (!names.contains(name))
                    names << name;
            }
        for (const QString &name : std::as_const(names)) {
            q.declareVariable(name, cursors.contains(name) ? otCursor : otString);
            if (cursors.contains(name))
                q.setComplexVariable(name, &cursorQuery);
        }
        // Values for binds that this statement lacks are skipped, so one set of -b options can
        // serve a whole script. If a name is given twice, the last value wins.
        for (const auto &b : std::as_const(binds))
            if (q.hasVariable(b.first))
                q.setVariable(b.first, b.second);
        try {
            q.execute();
            // A statement with result columns is taken as a query; for others the row count is
            // printed.
            if (q.fieldCount() > 0)
                printRows(q);
            else
                out << q.rowsProcessed() << " rows processed\n";
            // Input binds are printed too, since nothing here tells them from OUT binds. This
            // stays inside the try, so an EOracleError raised while reading rows counts as a
            // failure of the statement.
            for (const QString &name : std::as_const(names)) {
                if (cursors.contains(name)) {
                    out << ':' << name << " =\n";
                    printRows(cursorQuery);
                } else {
                    out << ':' << name << " = " << q.getVariable(name).toString() << '\n';
                }
            }
        } catch (const EOracleError &e) {
            ++failures;
            printError(e);
        }
        // Both streams are buffered. Flushing out before err after each statement puts its rows
        // ahead of its error when both go to one terminal.
        out.flush();
        err.flush();
    }
    // One commit for the whole run, made even when some statements failed, so the work of those
    // that succeeded is kept.
    try {
        session.commit();
    } catch (const EOracleError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
