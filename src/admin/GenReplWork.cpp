/*
 * Finds the columns that may hold a table's key value and writes a PL/SQL script that replaces one
 * value by another in them. The usual path runs from key through keyColumns or similarColumns to
 * columnList, which applies the lists of the replace file, and on to script. Only the dictionary
 * queries touch the session; filtering, file text and script are pure text work in static methods.
 * The script is returned as text and not executed here.
 */
#include "admin/GenReplWork.h"

#include "platform/ora/OracleQuery.h"

// Names and values are paired by index, so there must be a value for every name. The statement
// must select owner, table, column, type and length in this order, because the fields are read by
// position.
QList<TColumnCandidate> TGenReplWork::candidates(const QString &sql, const QStringList &names,
                                                 const QStringList &values) const
{
    TOracleQuery q(session_);
    q.setSql(sql);
    for (int i = 0; i < names.size(); ++i) {
        q.declareVariable(names[i], otString);
        q.setVariable(names[i], values[i]);
    }
    q.execute();
    QList<TColumnCandidate> result;
    for (; !q.eof(); q.next())
        result.append({{q.field(0), q.field(1), q.field(2)}, q.field(3), q.field(4)});
    return result;
}

TTableKey TGenReplWork::key(const QString &owner, const QString &table) const
{
    TOracleQuery q(session_);
    // The length is the precision where there is one, else the data length: NUMBER(8) gives 8 and
    // VARCHAR2(20) gives 20. Ordering by position puts the leading key column first, and of a
    // composite key this is the one returned.
    q.setSql(QStringLiteral(
        "select c.owner, c.table_name, cc.column_name, c.constraint_name, tc.data_type, nvl(tc.data_precision, "
        "tc.data_length) dolzina from all_CONSTRAINTS c, all_CONS_COLUMNS cc, all_TAB_COLUMNS tc where "
        "c.owner=:lastnik and c.table_name=:tabela and c.constraint_type='P' and cc.owner=c.owner and "
        "cc.constraint_name=c.constraint_name and tc.owner=c.owner and tc.table_name=c.table_name and "
        "tc.column_name=cc.column_name order by cc.position"));
    q.declareVariable(QStringLiteral("lastnik"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    q.setVariable(QStringLiteral("lastnik"), owner);
    q.setVariable(QStringLiteral("tabela"), table);
    q.execute();
    if (q.eof())
        return {};
    return {true, q.field(2), q.field(3), q.field(4), q.field(5)};
}

QList<TColumnCandidate> TGenReplWork::keyColumns(const QString &owner, const QString &constraint,
                                                 const QString &column, const QString &owners) const
{
    return candidates(
        QStringLiteral(
            "select a.owner, col.table_name, col.column_name, col.data_type, nvl(col.data_precision, "
            "col.data_length) dolzina from all_constraints a, all_cons_columns c, all_tab_columns col where "
            "a.constraint_type='R' and a.r_owner=:lastnik and a.r_constraint_name=:kljuc and c.owner=a.owner and "
            "c.constraint_name=a.constraint_name and col.owner=c.owner and col.table_name=c.table_name and "
            "col.column_name=c.column_name union select col.owner, col.table_name, col.column_name, col.data_type, "
            "nvl(col.data_precision, col.data_length) dolzina from all_tab_columns col where col.column_name=:kolona "
            "and instr(:lastniki, ','||col.owner||',')>0 order by 1,2,3"),
        {QStringLiteral("lastnik"), QStringLiteral("kljuc"), QStringLiteral("kolona"), QStringLiteral("lastniki")},
        {owner, constraint, column, owners});
}

QList<TColumnCandidate> TGenReplWork::similarColumns(const QString &owners, const QString &pattern) const
{
    return candidates(QStringLiteral("select owner, table_name, column_name, data_type, nvl(data_precision, "
                                     "data_length) dolzina from all_tab_columns where instr(:lastniki, "
                                     "','||owner||',')>0 and column_name like :kolona order by 1,2,3"),
                      {QStringLiteral("lastniki"), QStringLiteral("kolona")}, {owners, pattern});
}

QString TGenReplWork::ownerList(const QString &owner, const QString &owners)
{
    QStringList names;
    // Blank parts vanish and the names become upper case, as the dictionary stores unquoted names:
    // "tavn" with " faktur, ,aly" gives ",TAVN,FAKTUR,ALY,".
    for (const QString &name : (owner + u',' + owners).split(u','))
        if (!name.trimmed().isEmpty())
            names << name.trimmed().toUpper();
    return u',' + names.join(u',') + u',';
}

bool TGenReplWork::fits(const TColumnCandidate &c, const QString &owner, const QString &table, const QString &type,
                        const QString &length)
{
    const bool character = type == u"CHAR" || type == u"VARCHAR2";
    const bool typeFits = character ? (c.type == u"CHAR" || c.type == u"VARCHAR2") : c.type == type;
    // Lengths are compared as text, in the form the dictionary queries deliver them. For a
    // VARCHAR2 key of length 8, CHAR with 8 fits and VARCHAR2 with 10 does not.
    return !(c.ref.owner == owner && c.ref.table == table) && typeFits && c.length == length;
}

QList<TColumnRef> TGenReplWork::columnList(const QList<TColumnCandidate> &candidates, const QString &owner,
                                           const QString &table, const QString &type, const QString &length,
                                           const TReplaceLists &lists)
{
    QList<TColumnRef> result;
    for (const TColumnCandidate &c : candidates)
        if (fits(c, owner, table, type, length) && !lists.exclusions.contains(c.ref) && !result.contains(c.ref))
            result.append(c.ref);
    // Additions go in without the check for type, length or exclusion, so a column named in both
    // lists is in the result.
    for (const TColumnRef &added : lists.additions)
        if (!result.contains(added))
            result.append(added);
    return result;
}

QString TGenReplWork::replaceFileName(const QString &owner, const QString &table)
{
    return owner + u'_' + table + QStringLiteral(".rpl");
}

TReplaceLists TGenReplWork::readReplaceFile(const QString &text)
{
    TReplaceLists lists;
    for (const QString &line : text.split(u'\n')) {
        // Trimming also removes the carriage return that replaceFileText writes before each line
        // feed.
        const QString l = line.trimmed();
        if (l.isEmpty())
            continue;
        // The sign is one character, also one outside the Basic Multilingual Plane.
        const QString rest = l.mid(l.front().isHighSurrogate() && l.size() > 1 && l[1].isLowSurrogate() ? 2 : 1);
        // "-TAVN ORDERS CUST_ID" leaves "TAVN ORDERS CUST_ID" with spaces at 4 and 11: the owner
        // is the first 4 characters, the table the 6 from position 5, the column the remainder.
        // Where a space is missing, the parts after it stay empty.
        const int first = rest.indexOf(u' ');
        const int second = first < 0 ? -1 : rest.indexOf(u' ', first + 1);
        const TColumnRef ref{first < 0 ? rest : rest.left(first),
                             first < 0 ? QString() : rest.mid(first + 1, second < 0 ? -1 : second - first - 1),
                             second < 0 ? QString() : rest.mid(second + 1).trimmed()};
        (l.startsWith(u'-') ? lists.exclusions : lists.additions).append(ref);
    }
    return lists;
}

// Writes the line form readReplaceFile takes apart, so owner and table must not contain spaces;
// the column may, as it is read to the end of the line.
QString TGenReplWork::replaceFileText(const TReplaceLists &lists)
{
    QString text;
    for (const TColumnRef &r : lists.exclusions)
        text += u'-' + r.owner + u' ' + r.table + u' ' + r.column + QStringLiteral("\r\n");
    for (const TColumnRef &r : lists.additions)
        text += u'+' + r.owner + u' ' + r.table + u' ' + r.column + QStringLiteral("\r\n");
    return text;
}

// Both values go into the declarations unchanged as PL/SQL expressions, so a character value must
// arrive with its quotes. PL/SQL ignores case, hence NoviNiz in the updates is the noviNiz
// declared above. The block contains no COMMIT, which leaves that to whoever runs it.
QString TGenReplWork::script(const QString &type, const QString &length, const QString &oldValue,
                             const QString &newValue, const QList<TColumnRef> &columns)
{
    QStringList lines{QStringLiteral("DECLARE"),
                      QStringLiteral("  stariNiz ") + type + u'(' + length + QStringLiteral("):=") + oldValue + u';',
                      QStringLiteral("  noviNiz  ") + type + u'(' + length + QStringLiteral("):=") + newValue + u';',
                      QStringLiteral("BEGIN")};
    for (const TColumnRef &c : columns)
        lines << QStringLiteral("    update ") + c.owner + u'.' + c.table + QStringLiteral(" set ") + c.column
                     + QStringLiteral("=NoviNiz where ") + c.column + QStringLiteral("=stariNiz;");
    lines << QStringLiteral("END;");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
