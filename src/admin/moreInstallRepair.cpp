/*
 * Repairs the database objects of one installation and moves its script history into the common
 * table. Triggers are cut out of an import log or definitions are rebuilt from the Oracle
 * dictionary, and these texts, like the audit scripts read from disk, pass through the
 * replacements in skripta before they run. All operations work through one shared frame, which
 * supplies the settings, the main session and an installation session that may be used only after
 * a successful logOn. Recompiling and the audit scripts also put the current users back when they
 * end.
 */
#include "admin/moreInstallRepair.h"

#include "common/IDialogs.h"
#include "devtools/errorsWork.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/MainSettings.h"
#include "shell/Zamenjave.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Declares the variable before setting it. Values travel as bind variables, so a quote in an
// object name needs no escaping.
void bind(TOracleQuery &q, const QString &name, const QString &value)
{
    q.declareVariable(name, otString);
    q.setVariable(name, value);
}

// The statement of a log line from "CREATE" on, when it creates a trigger.
bool startsTrigger(const QString &line)
{
    // The test is case-sensitive and expects single spaces, so a line with "create trigger" in
    // small letters starts nothing.
    return line.contains(QLatin1String("CREATE TRIGGER")) || line.contains(QLatin1String("CREATE OR REPLACE TRIGGER"));
}

// Strips spaces only; tabs stay in place.
QString withoutLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    return text.mid(i);
}

// Meant for lines that startsTrigger has accepted, so CREATE is present. Whatever the log prints
// before it, such as an opening quote, is cut off.
QString fromCreate(const QString &line)
{
    return line.mid(line.indexOf(QLatin1String("CREATE")));
}

// Restores the main form's current users when an operation ends, however it ends, and
// disconnects the installation session.
class TCurrentUsersKept {
public:
    // Copies both names at once, so the object must be created before logOn for the old values to
    // be the ones kept.
    explicit TCurrentUsersKept(const TMoreUsersWork &frame)
        : frame_(frame), tavn_(frame.settings().currUserAsTavn), faktur_(frame.settings().currUserAsFaktur)
    {
    }
    ~TCurrentUsersKept()
    {
        // The log-off comes first, so the names written afterwards are final whatever it does to
        // the settings.
        frame_.logOff();
        frame_.settings().currUserAsTavn = tavn_;
        frame_.settings().currUserAsFaktur = faktur_;
    }
    // A copy would log off and restore a second time, possibly in the middle of another operation.
    TCurrentUsersKept(const TCurrentUsersKept &) = delete;
    TCurrentUsersKept &operator=(const TCurrentUsersKept &) = delete;

private:
    const TMoreUsersWork &frame_;
    QString tavn_;
    QString faktur_;
};

} // namespace

// ---- TLogWalk -----------------------------------------------------------------------

QList<TLogTrigger> TLogWalk::triggers(const QStringList &lines)
{
    // Walks the log once, either looking for a trigger's first line or collecting its body. depth
    // counts open blocks, and wrapped says that the previous line was long enough to have been
    // broken by the log.
    QList<TLogTrigger> out;
    bool collecting = false;
    bool wrapped = false;
    int depth = 0;
    TLogTrigger current;
    for (const QString &raw : lines) {
        if (!collecting) {
            if (!startsTrigger(raw))
                continue;
            current.statement = fromCreate(QString(raw).remove(u'"'));
            current.firstLine = current.statement;
            collecting = true;
            depth = 0;
            wrapped = false;
            continue;
        }
        const QString upper = raw.toUpper();
        // Counts lines with BEGIN, once per line. BEGIN, BEGIN, END;, END; take depth through 1,
        // 2, 1 and 0, so the trigger closes at the fourth line. END IF; does not contain "END;"
        // and leaves the depth alone.
        if (upper.contains(QLatin1String("BEGIN")))
            ++depth;
        const QString line = QString(raw).remove(u'"');
        const bool ends = upper.contains(QLatin1String("END;"));
        bool done = false;
        if (ends && --depth == 0)
            done = true;
        // A continuation loses its first character and leading blanks and is joined without a line
        // break, so a word split by the log becomes whole again. A line with END; starts a new
        // line in either case.
        if (wrapped && !ends)
            current.statement += withoutLeadingBlanks(line.mid(1, 100));
        else
            current.statement += kCrLf + line;
        // Measured after the quotes are removed: 77 characters or more mark the next line as a
        // continuation, 76 do not.
        wrapped = line.size() >= 77;
        if (done) {
            out.append(current);
            current = {};
            collecting = false;
        }
    }
    // Only triggers whose last block was closed are returned; one still open when the log ends is
    // left out.
    return out;
}

// ---- TMoreUsersRepair ---------------------------------------------------------------

QStringList TMoreUsersRepair::auditFiles()
{
    // The order is the order of execution. runAuditScripts compares two of these names exactly,
    // including case, so their spelling must match there.
    return {QStringLiteral("bt107par.sql"), QStringLiteral("PckaudclMU.sql"), QStringLiteral("PcbaudclMU.sql"),
            QStringLiteral("au101up0.sql"), QStringLiteral("AU210REQ.sql"),   QStringLiteral("au231con.sql"),
            QStringLiteral("au232po0.sql"), QStringLiteral("au260ak0.sql"),   QStringLiteral("AU262ST0.SQL"),
            QStringLiteral("AU267PS0.SQL"), QStringLiteral("au500DG0.sql"),   QStringLiteral("au500HC0.SQL"),
            QStringLiteral("au500lab.sql"), QStringLiteral("au513pb0.sql")};
}

QString TMoreUsersRepair::scriptStatement(const QString &text)
{
    QStringList lines = win::splitLines(text);
    // Blank lines go first so that a closing slash becomes the last line. The slash is a SQL*Plus
    // command and not part of the statement: "end;", "/", "" becomes "end;".
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty() && lines.last().trimmed() == u"/")
        lines.removeLast();
    return lines.join(kCrLf);
}

QString TMoreUsersRepair::skripta(const QString &text) const
{
    // The replacements use the settings as they are at the time of the call, so call this only
    // when the current users are the intended ones.
    return zamenjave(frame_.settings(), text, QStringLiteral("SKRIPTA"));
}

// Rebuilds the creating statement from the dictionary through the main session. A trigger or view
// that is not found gives an empty text, which recompileInvalid skips.
QString TMoreUsersRepair::ddlText(const QString &owner, const QString &name, const QString &type) const
{
    TOracleQuery q(frame_.mainSession());
    if (type == u"TRIGGER") {
        q.setSql(QStringLiteral("select * from all_triggers\nwhere table_owner=:upor and trigger_name=:objekt"));
        bind(q, QStringLiteral("upor"), owner);
        bind(q, QStringLiteral("objekt"), name);
        q.execute();
        if (q.eof())
            return {};
        const QString description = q.field(QStringLiteral("DESCRIPTION"));
        const QString when = q.field(QStringLiteral("WHEN_CLAUSE"));
        // If the description already has a WHEN, adding the stored clause would give it twice. The
        // word boundaries keep a name such as WHENEVER from counting. Without one, a clause new.id
        // > 0 is added as WHEN (new.id > 0).
        const bool hasWhen = description.contains(QRegularExpression(QStringLiteral("\\bWHEN\\b"),
                                                                     QRegularExpression::CaseInsensitiveOption));
        return QStringLiteral("CREATE OR REPLACE TRIGGER ") + description + kCrLf +
               (when.isEmpty() || hasWhen ? QString() : QStringLiteral("WHEN (") + when + u')' + kCrLf) +
               q.field(QStringLiteral("TRIGGER_BODY"));
    }
    if (type == u"VIEW") {
        q.setSql(QStringLiteral("select * from all_views\nwhere owner=:upor and view_name=:objekt"));
        bind(q, QStringLiteral("upor"), owner);
        bind(q, QStringLiteral("objekt"), name);
        q.execute();
        if (q.eof())
            return {};
        return QStringLiteral("CREATE OR REPLACE VIEW ") + name + QStringLiteral(" AS ") + q.field(QStringLiteral("TEXT"));
    }
    q.setSql(QStringLiteral("select text from all_source\n  where owner=:upor and name=:objekt and type=:tip\norder by line"));
    bind(q, QStringLiteral("upor"), owner);
    bind(q, QStringLiteral("objekt"), name);
    bind(q, QStringLiteral("tip"), type);
    q.execute();
    QString text = QStringLiteral("CREATE OR REPLACE ");
    for (; !q.eof(); q.next()) {
        QString line = q.field(0);
        // Stored source lines can carry their own line end. Removing it first leaves exactly one
        // CRLF per line.
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        text += line + kCrLf;
    }
    return text;
}

// Turns an Oracle error into false so that a caller can count failures and go on. It needs an open
// installation session.
bool TMoreUsersRepair::runOnInstallation(const QString &sql) const
{
    try {
        TOracleQuery q(frame_.installationSession());
        q.setSql(sql);
        q.execute();
        return true;
    } catch (const EOracleError &) {
        return false;
    }
}

// Returns an empty text on success and otherwise the message. The first object that fails ends the
// run, and objects compiled before it stay compiled.
QString TMoreUsersRepair::recompileInvalid(const TInstallation &inst, TMoreUsersWork::Schema schema) const
{
    const TCurrentUsersKept kept(frame_);
    const bool tavn = schema == TMoreUsersWork::Tavn;
    const QString user = tavn ? inst.userTavn : inst.userFaktur;
    if (!frame_.logOn(inst.instance, user, tavn ? inst.passTavn : inst.passFaktur))
        return QStringLiteral("Neuspešna prijava na instanco:") + inst.instance + QStringLiteral("  uporabnik:") + user;
    const TInvalidObjects invalid(frame_.installationSession());
    // The list is complete before the first statement runs, so objects that become valid on the
    // way do not disturb the loop.
    const QList<TErrObject> objects =
        invalid.list(user, QStringLiteral("INVALID"), QString(), TInvalidObjects::orderLine(true, TInvalidObjects::ByType));
    for (const TErrObject &o : objects) {
        const QString text = ddlText(user, o.fullName, o.type);
        if (text.isEmpty())
            continue;
        try {
            TOracleQuery q(frame_.installationSession());
            q.setSql(skripta(text));
            q.execute();
        } catch (const EOracleError &e) {
            ShowMessageDialog(e.message(), mtError, mbOK);
            return e.message();
        }
    }
    return {};
}

TLogRepair TMoreUsersRepair::repairFromLog(const QString &folder, const TInstallation &inst) const
{
    // Taken before any log-on, so both log names come from the same user even if the settings
    // change during the loop.
    const QString tavnUser = frame_.settings().currUserAsTavn;
    const QList<std::pair<QString, TMoreUsersWork::Schema>> steps{
        {installations::tavnLogName(tavnUser), TMoreUsersWork::Tavn},
        {installations::fakturLogName(tavnUser), TMoreUsersWork::Faktur}};
    TLogRepair result;
    for (const auto &[file, schema] : steps) {
        QString text;
        try {
            text = win::readTextFile(win::localPath(win::joinPath(folder, file))).text;
        } catch (const win::FileError &) {
            // A log that is absent or unreadable is passed over silently, and the other one still
            // gets its turn.
            continue;
        }
        result.logText = text;
        if (!frame_.logOn(inst, schema))
            continue;
        // The log-on is closed again at once because the triggers run on the main session; a
        // refused one skips the triggers of this log.
        frame_.logOff();
        result.failures.clear();
        for (const TLogTrigger &t : TLogWalk::triggers(win::splitLines(text))) {
            try {
                TOracleQuery q(frame_.mainSession());
                q.setSql(skripta(t.statement));
                q.execute();
            } catch (const EOracleError &) {
                result.failures << QStringLiteral("NOK:  ") + t.firstLine;
            }
        }
    }
    return result;
}

// Returns the number of failed scripts, or -1 when the log-on fails or a file cannot be read. On
// -1 the scripts already run keep their effect.
int TMoreUsersRepair::runAuditScripts(const QString &folder, const TInstallation &inst) const
{
    const TCurrentUsersKept kept(frame_);
    const MainSettings &s = frame_.settings();
    const QString tavnUser = s.currUserAsTavn;
    if (!frame_.logOn(inst.instance, tavnUser, s.currPassAsTavn))
        return -1;
    int failed = 0;
    for (const QString &file : auditFiles()) {
        // The old trigger, and below it the old package, is dropped just before the script tied to
        // it runs.
        if (file == u"bt107par.sql")
            frame_.runSilent(QStringLiteral("DROP TRIGGER ") + tavnUser + QStringLiteral(".BTPR107PAR"));
        if (file == u"PckaudclMU.sql")
            frame_.runSilent(QStringLiteral("DROP PACKAGE ") + tavnUser + QStringLiteral(".PCKAUDITSERVER"));
        const QString path = win::localPath(win::joinPath(folder, file));
        QString text;
        try {
            text = win::readTextFile(path).text;
        } catch (const win::FileError &e) {
            ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK);
            return -1;
        }
        if (!runOnInstallation(skripta(scriptStatement(text))))
            ++failed;
    }
    QString message = QStringLiteral("Prevedene procedure in triggerji za Audit  ");
    if (failed > 0)
        message += QStringLiteral(" z ") + QString::number(failed) + QStringLiteral(" napak");
    ShowMessageDialog(message, mtInformation, mbOK);
    return failed;
}

// Returns true only when the rows were copied. A single existing row for this owner stops the
// operation, which keeps a second run from doubling the history.
bool TMoreUsersRepair::copyHistory(const TInstallation &inst) const
{
    if (!frame_.logOn(inst, TMoreUsersWork::Tavn))
        return false;
    TOracleSession *tmp = frame_.installationSession();
    TOracleQuery exists(tmp);
    exists.setSql(QStringLiteral("select * from tavr_util.tavr_exs where script_owner=:upor"));
    bind(exists, QStringLiteral("upor"), inst.userName);
    exists.execute();
    if (!exists.eof()) {
        ShowMessageDialog(QStringLiteral("Podatki že obstajajo v TAVR_UTIL.TAVR_EXS !!!"), mtError, mbOK);
        frame_.logOff();
        return false;
    }
    TOracleQuery copy(tmp);
    // The unqualified tavr_exs belongs to the logged-on user. DROP needs execute immediate because
    // PL/SQL takes no DDL directly, and in Oracle it commits the inserted rows by itself. If an
    // insert fails, the block ends before the drop and the source table remains. Copied rows get
    // the current date, not their old one.
    copy.setSql(QStringLiteral(
        "begin\n"
        "  for r in (select * from tavr_exs) loop\n"
        "    insert into tavr_util.tavr_exs\n"
        "      (script_name, script_counter, script_stat, script_cont, script_err, script_owner, script_date)\n"
        "    values\n"
        "      (r.script_name, r.script_counter, r.script_stat, r.script_cont, r.script_err, :upor, sysdate);\n"
        "  end loop;\n"
        "  execute immediate 'DROP TABLE TAVR_EXS';\n"
        "  commit;\n"
        "end;"));
    bind(copy, QStringLiteral("upor"), inst.userName);
    try {
        copy.execute();
    } catch (const EOracleError &e) {
        // Logs off before the dialog, so the session is not held open while the message waits for
        // the user.
        frame_.logOff();
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    ShowMessageDialog(QStringLiteral("Tabela TAVR_EXS prepisana"), mtInformation, mbOK);
    frame_.logOff();
    return true;
}
