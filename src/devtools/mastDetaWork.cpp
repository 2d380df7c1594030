/*
 * Reads the Oracle dictionary and does the text work behind a three-level master-detail query set.
 * The functions are static and keep no state: dictionary reads take the session from the caller
 * and go through readRows, except tableColumns, while the rest only turn strings into strings. The
 * columns from primaryKey can feed keyCondition, whose result buildQuery appends as the last line,
 * and keyConditionOf cuts that part out of a query again. mdqText and parseMdq are a pair and must
 * agree on the line layout.
 */
#include "devtools/mastDetaWork.h"

#include "devtools/workshetTools.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/TextFile.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Runs a dictionary query with string binds and returns the first fields of its rows.
QList<QStringList> readRows(TOracleSession &session, const QString &sql, const QList<QPair<QString, QString>> &binds,
                            int fields)
{
    TOracleQuery q(&session);
    TWorkSheetTools::runDictionaryQuery(q, sql, binds);
    QList<QStringList> rows;
    // Fields are read before next(), so the query has to stand on its first row here; an empty
    // result skips the loop and gives an empty list.
    for (; !q.eof(); q.next()) {
        QStringList row;
        for (int i = 0; i < fields; ++i)
            row << q.field(i);
        rows << row;
    }
    return rows;
}

QStringList firstColumn(const QList<QStringList> &rows)
{
    QStringList list;
    for (const QStringList &row : rows)
        list << row.value(0);
    return list;
}

QList<TColumnType> pairs(const QList<QStringList> &rows)
{
    QList<TColumnType> list;
    for (const QStringList &row : rows)
        list.append({row.value(0), row.value(1)});
    return list;
}

bool nameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QStringList TMasterDetailWork::users(TOracleSession &session)
{
    return firstColumn(readRows(session, QStringLiteral("SELECT USERNAME FROM ALL_USERS\norder by USERNAME"), {}, 1));
}

QStringList TMasterDetailWork::tables(TOracleSession &session, const QString &owner)
{
    return firstColumn(readRows(session, QStringLiteral("select table_name from all_tables\nwhere owner=:upor"),
                                {{QStringLiteral("upor"), owner}}, 1));
}

QList<TColumnType> TMasterDetailWork::tableColumns(TOracleSession &session, const QString &owner, const QString &table)
{
    QList<TColumnType> list;
    for (const TSelectColumn &c : TWorkSheetTools::tableColumns(session, owner, table))
        list.append({c.name, c.dataType});
    return list;
}

// The subquery finds the table's 'P' constraint, and the join to all_tab_columns adds each key
// column's type. Ordering by position keeps a composite key in its declared sequence. A table
// without a primary key gives an empty list.
QList<TColumnType> TMasterDetailWork::primaryKey(TOracleSession &session, const QString &owner, const QString &table)
{
    return pairs(readRows(
        session,
        QStringLiteral("select  pk.column_name,cl.data_type from all_cons_columns pk,all_tab_columns cl\n"
                       "    where pk.owner=:upor and pk.constraint_name= \n"
                       "        (select constraint_name  from all_constraints\n"
                       "            where owner=:upor and table_name=:tabela and constraint_type='P')\n"
                       "    and cl.owner=:upor and cl.table_name=:tabela and cl.column_name=pk.column_name\n"
                       "order by position"),
        {{QStringLiteral("upor"), owner}, {QStringLiteral("tabela"), table}}, 2));
}

// all_tab_columns describes views as well as tables, so view names can appear here though tables()
// does not list them.
QStringList TMasterDetailWork::tablesWithColumn(TOracleSession &session, const QString &owner, const QString &column)
{
    return firstColumn(readRows(session,
                                QStringLiteral("select table_name from all_tab_columns\n"
                                               "  where owner=:upor and column_name =:kolona"),
                                {{QStringLiteral("upor"), owner}, {QStringLiteral("kolona"), column}}, 1));
}

TVariableScan TMasterDetailWork::scanVariables(const QString &text)
{
    TVariableScan scan;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\'') {
            // A doubled quote inside a literal reads as two adjacent literals, so 'a'':x' is still
            // skipped whole. An unclosed literal ends the scan with the names found so far.
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        if (c != u':' || i + 1 >= n || text.at(i + 1) == u'=')
            continue;
        qsizetype end = i + 1;
        while (end < n && nameCharacter(text.at(end)))
            ++end;
        const QString name = text.mid(i + 1, end - i - 1).toUpper();
        // Steps back one because the loop's ++i then lands on the character that ended the name.
        i = end - 1;
        if (name.isEmpty())
            continue;
        if (!name.startsWith(u'I') && !name.startsWith(u'S')) {
            scan.wrongName = name;
            return scan;
        }
        // Repeats are dropped before the limit is tested, so with :ID, :SNAME, :IX and :id again
        // the scan still succeeds; only a fourth distinct name sets tooMany.
        if (scan.names.contains(name))
            continue;
        if (scan.names.size() == kMaxVariables) {
            scan.tooMany = true;
            return scan;
        }
        scan.names << name;
    }
    return scan;
}

// Each column doubles as its bind variable's name. The list needs at least one column, since WHERE
// is written regardless.
QString TMasterDetailWork::keyCondition(const QStringList &keyColumns)
{
    QStringList conditions;
    for (const QString &column : keyColumns)
        conditions << column + QStringLiteral("=:") + column;
    return QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" and "));
}

QStringList TMasterDetailWork::buildQuery(const QString &owner, const QString &table, const QString &keyCondition)
{
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM ") + owner + u'.' + table};
    if (!keyCondition.isEmpty())
        lines << keyCondition;
    return lines;
}

QString TMasterDetailWork::toggleColumn(const QString &list, const QString &column)
{
    if (list.trimmed() == u"*" || list.trimmed().isEmpty())
        return column;
    QStringList columns = list.split(u',');
    // Entries are compared exactly, including case and spaces. Toggling A in "A,B" leaves "B", and
    // toggling B then gives "*".
    const qsizetype at = columns.indexOf(column);
    if (at >= 0)
        columns.remove(at);
    else
        columns << column;
    return columns.isEmpty() ? QStringLiteral("*") : columns.join(u',');
}

QString TMasterDetailWork::keyConditionOf(const QString &query)
{
    // Only the searched copy is upper-cased; the returned text keeps its original case.
    const qsizetype at = query.toUpper().indexOf(QStringLiteral("WHERE"));
    return at < 0 ? QString() : query.mid(at);
}

QString TMasterDetailWork::mdqText(const QList<TLevelDefinition> &levels)
{
    QStringList lines;
    for (int level = 0; level < kLevels; ++level) {
        // value() yields an empty definition for a missing level, so three blocks are written even
        // for a shorter list.
        const TLevelDefinition d = levels.value(level);
        lines << d.owner << d.master << d.table;
        lines += win::splitLines(d.query);
        if (d.query.isEmpty())
            lines << QString();
        lines << QStringLiteral("#");
    }
    return lines.join(kCrLf) + kCrLf;
}

QList<TLevelDefinition> TMasterDetailWork::parseMdq(const QString &text)
{
    const QStringList lines = win::splitLines(text);
    QList<TLevelDefinition> levels(kLevels);
    qsizetype at = 0;
    for (int level = 0; level < kLevels && at < lines.size(); ++level) {
        TLevelDefinition &d = levels[level];
        // value() returns an empty string past the end, so a truncated file leaves the remaining
        // fields empty.
        d.owner = lines.value(at++);
        d.master = lines.value(at++);
        d.table = lines.value(at++);
        QStringList query;
        while (at < lines.size() && lines.at(at) != u"#")
            query << lines.at(at++);
        ++at; // the closing "#"
        // Drops trailing blank lines, including the one mdqText writes for an empty query, so that
        // query loads as empty again. Any other query comes back ending in exactly one CR LF.
        while (!query.isEmpty() && query.back().isEmpty())
            query.removeLast();
        d.query = query.isEmpty() ? QString() : query.join(kCrLf) + kCrLf;
    }
    return levels;
}
