/*
 * Takes the stored rows of a script page by page, executes each statement on the given session and
 * records state and error text in the row itself. runAll drives everything: neighbouring data
 * manipulation rows are sent in groups, each paired with its state update, and the remaining rows
 * pass through runOnItsOwn, which marks the start, executes and writes back, in that order. The
 * mark lets a later run notice a statement that began but has no recorded outcome. All queries
 * share one session, so a commit made for a row's state also commits what its statement changed.
 */
#include "shell/ScriptRunner.h"

#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/OracleTogether.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/MainSettings.h"
#include "shell/Zamenjave.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {
// The mark of a row whose statement was started: the word, then the moment.
const QString kStarted = QStringLiteral("STARTED ");

// A plain statement as it is sent: its lines.
QString statementText(const QString &statement)
{
    return win::splitLines(statement).join(QLatin1Char('\n'));
}
} // namespace

TExecSqlThread::TExecSqlThread(TOracleSession &session, const QString &sql, QObject *parent)
    : QThread(parent), osOracleThreadT(session), sql_(sql)
{
}

// Runs on the worker thread. Both kinds of exception become an error text and a flag, because an
// exception that leaves run() would end the program. runOnWorker reads the two fields after it has
// waited for the thread, so they need no lock.
void TExecSqlThread::run()
{
    threadSQLErr_.clear();
    TOracleQuery quDynT(&osOracleThreadT);
    try {
        quDynT.setSql(sql_);
        quDynT.execute();
        threadsqlNapaka_ = false;
    } catch (const EOracleError &e) {
        threadSQLErr_ = e.message();
        threadsqlNapaka_ = true;
    } catch (const std::exception &e) {
        threadSQLErr_ = QString::fromUtf8(e.what());
        threadsqlNapaka_ = true;
    }
}

ScriptRunner::ScriptRunner(TOracleSession &session, const MainSettings &settings, QObject *parent)
    : QObject(parent), session_(session), settings_(settings)
{
}

bool ScriptRunner::slovenian() const
{
    return settings_.currLanguage == QLatin1String("SLO");
}

bool ScriptRunner::DopustnaNapaka(const QString &napaka)
{
    // The callers here pass the statement, not the Oracle message, so the decision rests on what
    // was attempted. "drop index IX_A" is tolerated and "drop table TMP_A" too, but "drop table
    // ORDERS" is not, since a dropped table must have TMP_ somewhere in its text.
    const QString u = napaka.toUpper();
    const bool dropTable = u.contains(QLatin1String("DROP TABLE "));
    if (!u.contains(QLatin1String("DROP CONSTRAINT")) && !dropTable && !u.contains(QLatin1String("DROP INDEX")))
        return false;
    if (dropTable && !u.contains(QLatin1String("TMP_")))
        return false;
    return true;
}

QString ScriptRunner::f_pocistiNiz(const QString &niz)
{
    // Looks for END in the 11 characters before the last semicolon. In "BEGIN NULL; END;" followed
    // by a line with "/", the semicolon is at 15 and the window from 4 reads "N NULL; END", so the
    // text is cut after position 15 and the slash goes. The width leaves room for a short name
    // after END.
    const int p = niz.lastIndexOf(QLatin1Char(';'));
    if (p < 0)
        return niz;
    // A semicolon near the start of the text would give a negative position, so the window then
    // begins at 0 and is shorter.
    const int from = qMax(0, p - 11);
    if (niz.mid(from, p - from).toUpper().contains(QLatin1String("END")))
        return niz.left(p + 1);
    // Without END nearby the text stays whole, including its last semicolon and whatever follows
    // it.
    return niz;
}

QString ScriptRunner::enableDisable(const QString &imeFile, const QString &stat)
{
    QString owner;
    QString table;
    // "hr.emp" gives owner HR and table EMP, while "emp" alone gets the connected user as its
    // owner. Both parts are upper-cased, so a table whose dictionary name has small letters is not
    // found and yields no keys.
    const int dot = imeFile.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        owner = imeFile.left(dot).trimmed().toUpper();
        table = imeFile.mid(dot + 1).trimmed().toUpper();
    } else {
        owner = settings_.connUser.trimmed().toUpper();
        table = imeFile.trimmed().toUpper();
    }
    struct Fk {
        QString owner, table, name;
    };
    // The keys are read to the end before the first ALTER TABLE, so the dictionary query is not
    // still being fetched while the statements below change the constraints and commit.
    QList<Fk> keys;
    try {
        TOracleQuery quAllFK(&session_);
        // The inner join starts at the table's primary key and finds the foreign keys that refer
        // to it, which may belong to other owners. Keys that refer to a unique constraint are not
        // selected.
        quAllFK.setSql(QStringLiteral(
            "select fk.owner,fk.table_name,fk.constraint_name from all_constraints fk,all_constraints pk where "
            "pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P' and fk.r_owner= pk.owner  and "
            "fk.r_constraint_name=pk.constraint_name"));
        quAllFK.declareVariable(QStringLiteral("upor"), otString);
        quAllFK.declareVariable(QStringLiteral("tabela"), otString);
        quAllFK.setVariable(QStringLiteral("upor"), owner);
        quAllFK.setVariable(QStringLiteral("tabela"), table);
        quAllFK.execute();
        for (; !quAllFK.eof(); quAllFK.next())
            keys.append({quAllFK.field(0), quAllFK.field(1), quAllFK.field(2)});
    } catch (const EOracleError &e) {
        // When the lookup itself fails, no key has been touched yet, and its error is the whole
        // result.
        return e.message();
    }
    QStringList errors;
    for (const Fk &fk : keys) {
        // The DDL names each object exactly as the dictionary spells it, whatever its letters.
        TOracleQuery quDyn(&session_);
        try {
            quDyn.setSql(QStringLiteral("alter table ") + qualifiedName(fk.owner, fk.table) + QLatin1Char(' ') + stat
                         + QStringLiteral(" constraint ") + quotedIdentifier(fk.name) + QLatin1Char(' '));
            quDyn.execute();
        } catch (const EOracleError &e) {
            errors.append(e.message());
        }
    }
    return errors.join(QLatin1Char('\n'));
}

QString ScriptRunner::runOnWorker(const QString &sql)
{
    // While this is false the window may not close; the batch action asks for the flag before it
    // lets the window go. It becomes true again after the worker has fully ended.
    threadNadaljuj_ = false;
    TExecSqlThread worker(session_, sql);
    QEventLoop loop;
    // The quit is queued to this thread, so it is handled inside loop.exec() even when the worker
    // finishes before the loop has started. A direct call at that moment would be lost and the
    // loop would never end.
    connect(&worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker.start(QThread::LowestPriority);
    loop.exec();
    // The finished signal is sent while the thread is still winding down. Waiting here keeps the
    // QThread object on the stack from being destroyed too early and makes its result fields ready
    // to read.
    worker.wait();
    threadNadaljuj_ = true;
    return worker.threadsqlNapaka() ? worker.threadSQLErr() : QString();
}

ScriptOutcome ScriptRunner::executeStatement(const QString &statement)
{
    // Stays 0 for rows that never reach a plain execution, such as key switching or a statement
    // file that does not exist.
    attempts_ = 0;
    const bool enable = statement.startsWith(QLatin1String("#ENABLE#"));
    if (enable || statement.startsWith(QLatin1String("#DISABLE#"))) {
        // The offsets are the lengths of the two markers, 8 for "#ENABLE#" and 9 for "#DISABLE#".
        // "#DISABLE# hr.emp" therefore passes on "hr.emp".
        const QString err = enableDisable(statement.mid(enable ? 8 : 9).trimmed(),
                                          enable ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"));
        if (err.isEmpty())
            return {QStringLiteral("X"), QString(), true};
        return {QStringLiteral("E"), err, false};
    }

    QString sql;
    if (statement.startsWith(QLatin1String("#PL/SQL#"))) {
        const QString file = statement.mid(8).trimmed();
        const QString path = win::localPath(file);
        const QString missing = file + QLatin1Char(' ')
                                + (slovenian() ? QStringLiteral(" NE OBSTAJA !") : QStringLiteral(" DOESN'T  EXISTS !"));
        // Checked ahead of reading so that a wrong path gives a plain message in the user's
        // language. The database is not touched by the statement in this case.
        if (!QFileInfo(path).isFile())
            return {QStringLiteral("E"), missing, false};
        try {
            sql = f_pocistiNiz(win::readTextFile(path).text);
        } catch (const win::FileError &e) {
            return {QStringLiteral("E"), file + QLatin1Char(' ') + e.message(), false};
        }
        // Replacements apply to the text of a statement file and only for several installations; a
        // statement stored directly in the row is sent without them.
        if (settings_.currMoreInstall)
            sql = zamenjave(settings_, sql, QStringLiteral("SKRIPTA"));
    } else {
        sql = statementText(statement);
    }

    // The worker makes one attempt, so the two retries further down do not apply in this mode.
    if (thread_) {
        attempts_ = 1;
        const QString err = runOnWorker(sql);
        if (err.isEmpty())
            return {QStringLiteral("X"), QStringLiteral("NO ERRORS"), true};
        // A tolerated failure gets state X here and keeps its error text. The direct path below
        // gives it state E with ok set, and those are the rows that tally counts as tolerated.
        const bool ok = DopustnaNapaka(statement);
        return {ok ? QStringLiteral("X") : QStringLiteral("E"), err, ok};
    }

    // Each error has its own allowance, so one statement can be executed at most six times: the
    // first attempt, one repeat for ORA-04068 and four for ORA-01555.
    int retried04068 = 0;
    int retried01555 = 0;
    TOracleQuery quDyn(&session_);
    quDyn.setSql(sql);
    for (;;) {
        ++attempts_;
        try {
            quDyn.execute();
            return {QStringLiteral("X"), QString(), true};
        } catch (const EOracleError &e) {
            const QString err = e.message();
            // ORA-04068 says that the session's package state was discarded. The next call starts
            // with fresh state, so a single repeat is normally enough.
            if (err.contains(QLatin1String("ORA-04068")) && retried04068 == 0) {
                ++retried04068;
                continue;
            }
            // ORA-01555 means that the old data for a consistent read was no longer available. A
            // new execution reads from a newer snapshot and can succeed.
            if (err.contains(QLatin1String("ORA-01555")) && retried01555 < 4) {
                ++retried01555;
                continue;
            }
            return {QStringLiteral("E"), err, DopustnaNapaka(statement)};
        }
    }
}

namespace {
QString keyCondition(const ScriptRow &row, bool owner)
{
    // Oracle stores an empty string as null, and "script_owner=:lastnik" never matches a null.
    // Rows without an owner therefore need "is null", or their updates would change nothing and
    // report no error.
    QString sql = QStringLiteral(" where script_name=:skripta and script_counter=:stevec");
    if (owner)
        sql += row.owner.isEmpty() ? QStringLiteral(" and script_owner is null") : QStringLiteral(" and script_owner=:lastnik");
    return sql;
}

QList<ora::Variable> keyVariables(const ScriptRow &row, bool owner)
{
    // Must stay in step with keyCondition: lastnik is bound exactly when the condition contains
    // it, since Oracle rejects a bind that has no placeholder in the statement.
    QList<ora::Variable> vars{ora::bindVariable(QStringLiteral("skripta"), otString, row.name),
                              ora::bindVariable(QStringLiteral("stevec"), otInteger, row.counter)};
    if (owner && !row.owner.isEmpty())
        vars.append(ora::bindVariable(QStringLiteral("lastnik"), otString, row.owner));
    return vars;
}

void bindKey(TOracleQuery &q, const ScriptRow &row, bool owner)
{
    ora::setVariables(q, keyVariables(row, owner));
}

// The update that writes a row's outcome. Error texts are cut to what SCRIPT_ERR holds.
ora::TogetherStatement stateUpdate(const ScriptRow &row, const ScriptOutcome &outcome, bool owner)
{
    // The SET variables are added to those of the key, so one list serves both the single update
    // in writeBack and the grouped sending.
    ora::TogetherStatement u{QStringLiteral("update tavr_util.tavr_exs set script_stat=:stat, script_err=:err")
                                 + keyCondition(row, owner),
                             keyVariables(row, owner)};
    u.vars.append(ora::bindVariable(QStringLiteral("stat"), otString, outcome.stat));
    u.vars.append(ora::bindVariable(QStringLiteral("err"), otString, outcome.err.left(ScriptRunner::kErrLength)));
    return u;
}

// A row of plain SQL with its state X, to be committed together.
QList<ora::TogetherStatement> togetherWork(const ScriptRow &row, bool owner)
{
    // The statement comes first and its state second, and the two form one group. With a shared
    // commit, a row of data manipulation cannot be changed in the database and still be listed as
    // not run.
    return {{statementText(row.content), {}}, stateUpdate(row, {QStringLiteral("X"), QString(), true}, owner)};
}

// Binds the variables of the filtered selection of a script's rows.
void bindFilter(TOracleQuery &q, const ScriptFilter &filter, bool owner)
{
    // Both selections that use this must contain all four placeholders, and the owner placeholder
    // under the same flag, or the binding does not fit the SQL.
    for (const char *v : {"SKRIPTA", "stat", "napaka", "filter"})
        q.declareVariable(QLatin1String(v), otString);
    q.setVariable(QStringLiteral("SKRIPTA"), filter.script);
    q.setVariable(QStringLiteral("stat"), filter.stat);
    q.setVariable(QStringLiteral("napaka"), filter.napaka);
    q.setVariable(QStringLiteral("filter"), filter.filter);
    if (owner) {
        q.declareVariable(QStringLiteral("lastnik"), otString);
        q.setVariable(QStringLiteral("lastnik"), filter.owner);
    }
}
} // namespace

void ScriptRunner::writeBack(const ScriptRow &row, const ScriptOutcome &outcome)
{
    // Replaces the start mark in SCRIPT_ERR with the real outcome. The commit closes the
    // transaction in which a directly run statement did its work, so the changes and the recorded
    // state become permanent together.
    const ora::TogetherStatement update = stateUpdate(row, outcome, ownerColumns_);
    TOracleQuery q(&session_);
    q.setSql(update.sql);
    ora::setVariables(q, update.vars);
    q.execute();
    session_.commit();
}

QString ScriptRunner::readStatement(const ScriptRow &row)
{
    TOracleQuery q(&session_);
    q.setSql(QStringLiteral("select script_cont from tavr_util.tavr_exs") + keyCondition(row, ownerColumns_));
    bindKey(q, row, ownerColumns_);
    q.execute();
    // A row that no longer exists gives the same empty text as a row without content.
    return q.eof() ? QString() : q.field(0);
}

void ScriptRunner::markStarted(const ScriptRow &row)
{
    // There is no commit here on purpose of the order: Oracle commits open work before a data
    // definition runs, which makes the mark permanent just then, while a rolled back data change
    // takes its mark with it. SCRIPT_STAT stays as it was. The date format has to match the
    // pattern in startedAt.
    TOracleQuery q(&session_);
    q.setSql(QStringLiteral("update tavr_util.tavr_exs set script_err=:oznaka || to_char(sysdate, 'DD.MM.YYYY "
                            "HH24:MI:SS')")
             + keyCondition(row, ownerColumns_));
    bindKey(q, row, ownerColumns_);
    q.declareVariable(QStringLiteral("oznaka"), otString);
    q.setVariable(QStringLiteral("oznaka"), kStarted);
    q.execute();
}

QString ScriptRunner::startedAt(const QString &err)
{
    // Anchored at both ends, so an Oracle error that merely contains the word is not taken for a
    // mark. kStarted already ends with the blank that separates it from the moment.
    static const QRegularExpression mark(QStringLiteral("^") + kStarted + QStringLiteral("(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)$"));
    const QRegularExpressionMatch m = mark.match(err);
    return m.hasMatch() ? m.captured(1) : QString();
}

CreatedObject ScriptRunner::createdObject(const QString &statement)
{
    static const QString name = QStringLiteral("(\"[^\"]+\"|[A-Za-z][A-Za-z0-9_$#]*)");
    // PACKAGE BODY and TYPE BODY stand before PACKAGE and TYPE because the first alternative that
    // fits wins; the other way round, "PACKAGE BODY X" would be read as a package named BODY. The
    // groups are 1 for OR REPLACE, 2 for the type, 3 and 4 for the names.
    static const QRegularExpression create(
        QStringLiteral("^CREATE\\s+(OR\\s+REPLACE\\s+)?(?:(?:NON)?EDITIONABLE\\s+)?"
                       "(?:GLOBAL\\s+TEMPORARY\\s+|UNIQUE\\s+|BITMAP\\s+|PUBLIC\\s+|(?:NO)?FORCE\\s+)?"
                       "(TABLE|INDEX|VIEW|SEQUENCE|SYNONYM|PROCEDURE|FUNCTION|PACKAGE\\s+BODY|PACKAGE|TRIGGER|"
                       "TYPE\\s+BODY|TYPE|MATERIALIZED\\s+VIEW)\\s+")
            + name + QStringLiteral("(?:\\s*\\.\\s*") + name + QStringLiteral(")?"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern starts at CREATE, so only leading white space may precede it. A statement that
    // opens with a comment gives an empty type and counts as no CREATE.
    const QRegularExpressionMatch m = create.match(statement.trimmed());
    if (!m.hasMatch())
        return {};
    // A quoted name keeps its letters; any other is upper case.
    const auto dictionary = [](const QString &n) {
        return n.startsWith(u'"') ? n.mid(1, n.size() - 2) : n.toUpper();
    };
    CreatedObject o;
    o.orReplace = !m.captured(1).isEmpty();
    o.type = m.captured(2).toUpper().simplified();
    // With one name, group 3 is the object; with two, it is the owner. "create or replace package
    // body hr."Pay"" gives type PACKAGE BODY, owner HR and name Pay.
    if (m.captured(4).isEmpty()) {
        o.name = dictionary(m.captured(3));
    } else {
        o.owner = dictionary(m.captured(3));
        o.name = dictionary(m.captured(4));
    }
    return o;
}

std::optional<ScriptOutcome> ScriptRunner::interruptedOutcome(const ScriptRow &row, const QString &started)
{
    const CreatedObject o = createdObject(row.content);
    if (!o.type.isEmpty()) {
        TOracleQuery q(&session_);
        // Replacing an object keeps its creation time and moves only last_ddl_time, so the second
        // test is needed for OR REPLACE. An empty owner arrives as null and nvl turns it into the
        // logged-on user.
        q.setSql(QStringLiteral(
            "select object_type || ' ' || owner || '.' || object_name || ' ' || to_char(created, 'DD.MM.YYYY "
            "HH24:MI:SS'), case when created >= to_date(:zacetek, 'DD.MM.YYYY HH24:MI:SS') or (:zamenjaj = 'T' "
            "and last_ddl_time >= to_date(:zacetek, 'DD.MM.YYYY HH24:MI:SS')) then 'T' else 'F' end "
            "from all_objects where owner = nvl(:lastnik, user) and object_name = :ime and object_type = :tip"));
        for (const char *v : {"lastnik", "ime", "tip", "zacetek", "zamenjaj"})
            q.declareVariable(QLatin1String(v), otString);
        q.setVariable(QStringLiteral("lastnik"), o.owner);
        q.setVariable(QStringLiteral("ime"), o.name);
        q.setVariable(QStringLiteral("tip"), o.type);
        q.setVariable(QStringLiteral("zacetek"), started);
        q.setVariable(QStringLiteral("zamenjaj"), o.orReplace ? QStringLiteral("T") : QStringLiteral("F"));
        q.execute();
        // The object is not there: the interrupted run did not make it, and the row runs now.
        if (q.eof())
            return std::nullopt;
        // An object older than the start does not prove that the interrupted statement ran, so it
        // falls through to the failure below, as do statements that create nothing recognisable.
        if (q.field(1) == u"T")
            return ScriptOutcome{QStringLiteral("X"),
                    (slovenian() ? QStringLiteral("IZVEDEL PREKINJENI ZAGON: USTVARJEN ")
                                 : QStringLiteral("RUN BY THE INTERRUPTED RUN: CREATED "))
                        + q.field(0),
                    true};
    }
    const QString text =
        slovenian()
            ? QStringLiteral("Zagon, ki je to vrstico začel ob %1, se je končal, preden je zapisal njen izid: njen "
                             "stavek se je morda izvedel. V bazi preverite, ali se je: če se je, vrstico označite "
                             "kot brisano (D), da jo zagon preskoči; če se ni, jo izvedite posebej (Execute Current "
                             "Script). Nato skripto poženite znova.")
            : QStringLiteral("The run that started this row at %1 ended before it recorded the row's outcome: its "
                             "statement may have run. Check in the database whether it did: if it did, mark the row "
                             "deleted (D) so that runs skip it; if not, run the row on its own (Execute Current "
                             "Script). Then run the script again.");
    // runOnItsOwn stores this text over the start mark. The row then no longer counts as
    // interrupted, and executing it again runs its statement, which is why the text asks for a
    // check first.
    return ScriptOutcome{QStringLiteral("E"), text.arg(started), false};
}

namespace {
// The rows a run reads at a time: its memory does not grow with the script.
constexpr int kRunBatch = 500;
// The rows of plain SQL sent to the server in one exchange at most: a stop request waits for
// no more than these.
constexpr int kTogetherRows = 50;

// The rows of a script the filter selects, in counter order; with a limit, at most that many
// rows after the given counter.
QList<ScriptRow> selectRows(TOracleSession &session, bool ownerColumns, const ScriptFilter &filter,
                            qlonglong after = 0, int limit = 0)
{
    // The owner test is added only when the column is in use, since naming a missing column would
    // make the query fail. The values '*' and 'A' switch their tests off inside the SQL, so one
    // text serves every combination of filters.
    QString sql = QStringLiteral("SELECT exs.*,exs.rowid FROM TAVR_UTIL.TAVR_EXS exs WHERE   ")
                  + (ownerColumns ? QStringLiteral("(:lastnik='*' or SCRIPT_OWNER=:lastnik) and   ") : QString())
                  + QStringLiteral("SCRIPT_NAME=:SKRIPTA AND   (:stat ='A' or SCRIPT_STAT=:stat) AND   (:napaka='A' or  "
                                   "instr( upper(script_err),:napaka)<>0 )   AND   (:filter='A' or "
                                   "tavr_util.getMemoFiltExs(rowid,:filter) ='T')");
    // ROWNUM is given out before ORDER BY takes effect, so the sorting must sit in the inner
    // query. Otherwise the limit would pick arbitrary rows and the paging by counter would skip
    // some.
    if (limit > 0)
        sql = QStringLiteral("select * from (") + sql + QStringLiteral(" AND SCRIPT_COUNTER > :od ORDER BY "
                                                                        "SCRIPT_COUNTER) where rownum <= ")
              + QString::number(limit);
    else
        sql += QStringLiteral("ORDER BY SCRIPT_COUNTER");
    TOracleQuery q(&session);
    q.setSql(sql);
    bindFilter(q, filter, ownerColumns);
    if (limit > 0) {
        q.declareVariable(QStringLiteral("od"), otInteger);
        q.setVariable(QStringLiteral("od"), after);
    }
    q.execute();
    // Asked of the result itself because the column is optional; without it the owner stays empty.
    const bool hasOwner = q.fieldIndex(QStringLiteral("SCRIPT_OWNER")) >= 0;
    QList<ScriptRow> list;
    for (; !q.eof(); q.next()) {
        ScriptRow r;
        r.name = q.field(QStringLiteral("SCRIPT_NAME"));
        r.counter = q.fieldAsInteger(QStringLiteral("SCRIPT_COUNTER"));
        r.owner = hasOwner ? q.field(QStringLiteral("SCRIPT_OWNER")) : QString();
        r.stat = q.field(QStringLiteral("SCRIPT_STAT"));
        r.content = q.field(QStringLiteral("SCRIPT_CONT"));
        r.err = q.field(QStringLiteral("SCRIPT_ERR"));
        list.append(r);
    }
    return list;
}
} // namespace

QList<ScriptRow> ScriptRunner::rows(const ScriptFilter &filter)
{
    return selectRows(session_, ownerColumns_, filter);
}

int ScriptRunner::countRows(const ScriptFilter &filter)
{
    TOracleQuery q(&session_);
    q.setSql(QStringLiteral("SELECT count(*) stevec FROM TAVR_UTIL.TAVR_EXS WHERE SCRIPT_NAME=:SKRIPTA AND ")
             + (ownerColumns_ ? QStringLiteral("(:lastnik='*' or SCRIPT_OWNER=:lastnik) AND ") : QString())
             + QStringLiteral("(:stat ='A' or SCRIPT_STAT=:stat) AND (:napaka='A' or  instr(script_err,:napaka)<>0 )   "
                              "AND (:filter='A' or tavr_util.getMemoFiltExs(rowid,:filter) ='T')"));
    bindFilter(q, filter, ownerColumns_);
    q.execute();
    return q.eof() ? 0 : int(q.fieldAsInteger(QStringLiteral("STEVEC")));
}

ScriptTally ScriptRunner::tally(const QString &script, const QString &owner)
{
    // Rows run and rows left are counted; only the failed rows are read, to tell the tolerated
    // ones and to name the others.
    const QString where = QStringLiteral(" from tavr_util.tavr_exs where script_name=:skripta")
                          + (ownerColumns_ ? QStringLiteral(" and (:lastnik='*' or script_owner=:lastnik)") : QString());
    // Both queries below share the condition in "where", so they share its binding as well.
    const auto bind = [&](TOracleQuery &q) {
        q.declareVariable(QStringLiteral("skripta"), otString);
        q.setVariable(QStringLiteral("skripta"), script);
        if (ownerColumns_) {
            q.declareVariable(QStringLiteral("lastnik"), otString);
            q.setVariable(QStringLiteral("lastnik"), owner);
        }
    };
    ScriptTally t;
    TOracleQuery counts(&session_);
    counts.setSql(QStringLiteral("select script_stat, count(*) rows_in") + where
                  + QStringLiteral(" and script_stat in ('X','N') group by script_stat"));
    bind(counts);
    counts.execute();
    // The query returns X and N alone, so anything that is not X is a row left to run. A state
    // without rows yields no line and its count stays 0.
    for (; !counts.eof(); counts.next())
        (counts.field(0) == u"X" ? t.run : t.left) = int(counts.fieldAsInteger(QStringLiteral("ROWS_IN")));
    TOracleQuery failed(&session_);
    failed.setSql(QStringLiteral("select script_counter, script_err, script_cont") + where
                  + QStringLiteral(" and script_stat='E' order by script_counter"));
    bind(failed);
    failed.execute();
    for (; !failed.eof(); failed.next()) {
        // Judged by the stored statement, as during the run, so a failed drop is classified in the
        // same way in both places.
        if (DopustnaNapaka(failed.field(2))) {
            ++t.tolerated;
        } else {
            ++t.failed;
            t.failures.append(QStringLiteral("row ") + failed.field(0) + QStringLiteral(": ") + failed.field(1));
        }
    }
    return t;
}

bool ScriptRunner::goesTogether(const ScriptRow &row) const
{
    // These statements do not commit by themselves, which lets them share a transaction with their
    // state update. One that begins with a comment or WITH does not match and simply runs on its
    // own.
    static const QRegularExpression dataManipulation(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
    // A row with a start mark is kept out because it must first pass the check for an interrupted
    // run.
    return !thread_ && dataManipulation.match(row.content).hasMatch() && startedAt(row.err).isEmpty();
}

ScriptOutcome ScriptRunner::runOnItsOwn(const ScriptRow &row)
{
    // A failed drop that is tolerated can run again; any other row that a run started and did
    // not finish is not run blindly a second time.
    const QString started = startedAt(row.err);
    std::optional<ScriptOutcome> outcome;
    if (!started.isEmpty() && !DopustnaNapaka(row.content))
        outcome = interruptedOutcome(row, started);
    if (!outcome) {
        // The mark has to be written before the execution; afterwards a data definition would
        // already have committed without it.
        markStarted(row);
        outcome = executeStatement(row.content);
    }
    // Reached for an interrupted row as well, so its verdict is stored although nothing was
    // executed.
    writeBack(row, *outcome);
    return *outcome;
}

ScriptRunReport ScriptRunner::runAll(const ScriptFilter &filter, bool breakOnError,
                                     const std::function<void(int, const ScriptRow &)> &progress,
                                     const std::function<void(const ScriptRow &, const ScriptOutcome &, int)> &done)
{
    // A stop asked before the first row ends the run there; the next run starts without it.
    const auto clearStop = qScopeGuard([this] { konec = false; });
    ScriptRunReport report;
    // A row's outcome counted and told; true when it ends the run.
    const auto finish = [&](const ScriptRow &row, const ScriptOutcome &outcome) {
        ++report.done;
        if (!outcome.ok)
            ++report.failed;
        if (done)
            done(row, outcome, report.failed);
        if (outcome.ok || !breakOnError)
            return false;
        konec = true;
        report.stoppedOnError = true;
        report.failedStatement = row.content;
        return true;
    };
    // Matches the state that togetherWork stores, so the callbacks hear what is in the database.
    const ScriptOutcome run{QStringLiteral("X"), QString(), true};
    for (qlonglong after = 0;;) {
        // Paging goes by the last counter rather than by a row offset. With the filter on state N,
        // rows already run leave the selection, and an offset would then jump over rows still
        // waiting.
        const QList<ScriptRow> batch = selectRows(session_, ownerColumns_, filter, after, kRunBatch);
        // The rows of the batch whose progress was told: each row's once, before it runs. A row
        // told runs, even when a stop request came meanwhile.
        int told = 0;
        const auto tell = [&](int k, int seq) {
            if (progress && k >= told)
                progress(seq, batch[k]);
            told = qMax(told, k + 1);
        };
        // A stop request ends the loop, except for rows already announced, which are still run.
        for (int i = 0; i < batch.size() && (i < told || !konec);) {
            // Rows of plain SQL go to the server together, each committed with its state.
            QList<QList<ora::TogetherStatement>> groups;
            for (int k = i; k < batch.size() && groups.size() < kTogetherRows && goesTogether(batch[k])
                            && (k < told || !konec);
                 ++k) {
                // The number counts finished rows plus those already in the group: with 10 done
                // and 2 grouped, the next row is announced as 13.
                tell(k, report.done + 1 + int(groups.size()));
                groups.append(togetherWork(batch[k], ownerColumns_));
            }
            // The result is used as the number of groups committed from the front. If 50 are sent
            // and 20 come back, the first 20 are reported, the 21st runs on its own and the other
            // 29 can be grouped again without a second announcement.
            const int committed = groups.isEmpty() ? 0 : ora::executeCommitted(session_, groups);
            for (int k = 0; k < committed; ++k)
                finish(batch[i + k], run);
            i += committed;
            // Needed besides saving work: after a complete group i may equal the batch size, and
            // the code below would read past its end.
            if (committed == groups.size() && !groups.isEmpty())
                continue;
            // A row that failed together, or that does not go together, runs the usual way.
            tell(i, report.done + 1);
            if (finish(batch[i], runOnItsOwn(batch[i])))
                return report;
            ++i;
        }
        // A short page is the last one: 1200 rows are read as 500, 500 and 200. Exactly 1000 rows
        // need a third, empty read, and it ends here before back() is called on an empty list.
        if (konec || batch.size() < kRunBatch)
            break;
        after = batch.back().counter;
    }
    session_.commit();
    return report;
}
