/*
 * Turns dictionary data and the user's entries into SQL text for the worksheet, and converts text
 * between program strings, grids and plain lines. The dictionary methods all run through
 * runDictionaryQuery and copy the rows into plain lists, so no query stays open behind a result.
 * Those lists, completed with values, filters and column choices, go back into callBlock and
 * selectStatement, which only build text and do not touch the database. Nothing is kept between
 * calls; what one step needs from another is passed in by the caller.
 */
#include "devtools/workshetTools.h"

#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"

namespace {

constexpr int kSelectLineWidth = 90;
const QString kArgumentIndent = QStringLiteral("        ");

// The text of an argument in the call: the value, quoted for a character type, NULL for an
// empty number, a date conversion for a date, the local variable for an OUT argument.
QString argumentText(const TCallArgument &a)
{
    // arguments() delivers the types in lower case, so they are raised again before each
    // comparison.
    const QString type = a.dataType.toUpper();
    // This test comes first because it also catches "IN/OUT": such an argument is passed as a
    // variable whatever its type, and its value goes into the declaration instead.
    if (a.inOut.toUpper().contains(QStringLiteral("OUT")))
        return a.name;
    if (type.contains(QStringLiteral("CHAR")))
        return u'\'' + a.value + u'\'';
    if (type == u"NUMBER" && a.value.isEmpty())
        return QStringLiteral("NULL");
    // An empty value gives to_date('',...), which Oracle evaluates to NULL, so dates need no case
    // of their own for it.
    if (type == u"DATE")
        return QStringLiteral("to_date('") + a.value + QStringLiteral("','DD.MM.YYYY')");
    return a.value;
}

// The declaration of the local variable of an OUT argument.
QString localDeclaration(const TCallArgument &a)
{
    const QString type = a.dataType.toUpper();
    // The grid value becomes the starting value, so an IN/OUT argument still passes it in: ABC
    // gives VARCHAR2(200):='ABC'. The fixed length is needed because the dictionary type comes
    // without one, and PL/SQL demands it for a VARCHAR2 variable.
    if (type == u"VARCHAR2")
        return QStringLiteral("VARCHAR2(200):='") + a.value + QStringLiteral("' ");
    if (type == u"CHAR")
        return a.dataType + QStringLiteral(" :='") + a.value + u'\'';
    return a.dataType + QStringLiteral(" :=") + (a.value.isEmpty() ? QStringLiteral("0") : a.value);
}

QString trimmedRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// The column lines of a select: names joined with "," and wrapped so that no line grows
// past the width with a name it takes.
QStringList wrapColumns(const QStringList &names)
{
    QStringList lines;
    QString line;
    for (const QString &name : names) {
        if (line.isEmpty()) {
            // With a line of 80 characters, a name of 9 still fits (80 + 1 + 9 = 90), while one of
            // 10 starts a new line. The comma that closes a full line is not counted, and a name
            // longer than the width gets a line to itself.
            line = name;
        } else if (line.size() + 1 + name.size() <= kSelectLineWidth) {
            line += u',' + name;
        } else {
            lines << line + u',';
            line = name;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

// Each bind is declared as a string and given its value before execute. The names are passed
// without the colon that they carry in the SQL text.
void TWorkSheetTools::runDictionaryQuery(TOracleQuery &query, const QString &sql,
                                         const QList<QPair<QString, QString>> &binds)
{
    query.setSql(sql);
    for (const auto &[name, value] : binds) {
        query.declareVariable(name, otString);
        query.setVariable(name, value);
    }
    query.execute();
}

// ---- Call builder ------------------------------------------------------------------------------

QList<TRoutineEntry> TWorkSheetTools::routines(TOracleSession &session, const QString &ownerLike,
                                               const QString &nameLike)
{
    TOracleQuery quObjekti(&session);
    runDictionaryQuery(quObjekti,
             QStringLiteral("select owner,object_type,object_name,timestamp from all_objects\n"
                            "where owner like :upor  and object_name like :objekt and \n"
                            " object_type in ('PROCEDURE','FUNCTION')\n"
                            "order by object_type,object_name"),
             {{QStringLiteral("upor"), ownerLike}, {QStringLiteral("objekt"), nameLike}});
    QList<TRoutineEntry> list;
    for (; !quObjekti.eof(); quObjekti.next())
        list.append({quObjekti.field(QStringLiteral("OWNER")), quObjekti.field(QStringLiteral("OBJECT_TYPE")),
                     quObjekti.field(QStringLiteral("OBJECT_NAME"))});
    return list;
}

QList<TPackageEntry> TWorkSheetTools::packages(TOracleSession &session, const QString &ownerLike,
                                               const QString &nameLike)
{
    TOracleQuery quPackages(&session);
    // all_arguments has a row per argument, so the grouping reduces each member to one row. The
    // name pattern is applied to the member, not to the package, so a package appears only with
    // its matching members.
    runDictionaryQuery(quPackages,
             QStringLiteral("select owner,package_name,object_name from all_arguments\n"
                            "where package_name is not null and\n"
                            "          owner like :upor  and object_name like :objekt \n"
                            "group by owner,package_name,object_name\n"
                            "order by owner,package_name,object_name"),
             {{QStringLiteral("upor"), ownerLike}, {QStringLiteral("objekt"), nameLike}});
    QList<TPackageEntry> list;
    for (; !quPackages.eof(); quPackages.next()) {
        const QString owner = quPackages.field(QStringLiteral("OWNER"));
        const QString package = quPackages.field(QStringLiteral("PACKAGE_NAME"));
        // A new entry starts when the owner or the package changes. This depends on the query's
        // sort order; unsorted rows would split one package over several entries.
        if (list.isEmpty() || list.back().owner != owner || list.back().package != package)
            list.append({owner, package, {}});
        list.back().members << quPackages.field(QStringLiteral("OBJECT_NAME"));
    }
    return list;
}

QList<TCallArgument> TWorkSheetTools::arguments(TOracleSession &session, const QString &owner, const QString &name,
                                                const QString &package)
{
    TOracleQuery quInOut(&session);
    // The package value "A" stands for no package and switches that condition off; another value
    // must equal the package name.
    runDictionaryQuery(quInOut,
             QStringLiteral("select argument_name,data_type,default_value,in_out from all_arguments \n"
                            "where object_name=:objekt and owner=:upor and \n"
                            "   (:pack='A' or package_name=:pack)\n"
                            "order by position"),
             {{QStringLiteral("objekt"), name}, {QStringLiteral("upor"), owner}, {QStringLiteral("pack"), package}});
    QList<TCallArgument> list;
    for (; !quInOut.eof(); quInOut.next()) {
        const QString argument = quInOut.field(QStringLiteral("ARGUMENT_NAME"));
        const QString inOut = quInOut.field(QStringLiteral("IN_OUT"));
        // An unnamed IN row describes no argument that could be passed. An unnamed OUT row is
        // kept: it is the return value of a function, and callBlock recognises a function by it.
        if (argument.isEmpty() && inOut == u"IN")
            continue;
        list.append({argument, quInOut.field(QStringLiteral("DATA_TYPE")).toLower(), inOut, QString()});
    }
    return list;
}

// Builds an anonymous block in two passes over the grid: the first collects the variables and
// detects a return value, the second writes the arguments. For a function F returning a number,
// with P=5, the call reads dbms_output.put_line( to_char(F(P=> 5)  )); with P on a line of its
// own.
QString TWorkSheetTools::callBlock(const QString &nodeText, const QList<TCallArgument> &grid, bool gridInUse,
                                   const QString &newLine)
{
    bool function = false;
    bool toChar = false;
    QString declarations;
    for (const TCallArgument &a : grid) {
        if (a.name.isEmpty()) {
            if (gridInUse) {
                function = true;
                // A return value that is not of a character type is wrapped in to_char before it
                // is printed.
                toChar = !a.dataType.toUpper().contains(QStringLiteral("CHAR"));
            }
            continue;
        }
        if (!a.inOut.toUpper().contains(QStringLiteral("OUT")))
            continue;
        // DECLARE is written with the first variable only, so a block without OUT arguments begins
        // directly with begin.
        if (declarations.isEmpty())
            declarations = QStringLiteral("DECLARE ") + newLine;
        declarations += QStringLiteral("  ") + a.name + u' ' + localDeclaration(a) + u';' + newLine;
    }
    QString list = QStringLiteral("()");
    if (gridInUse) {
        QStringList items;
        // Arguments are passed by name, so their order does not matter. The unnamed return row has
        // to be left out here.
        for (const TCallArgument &a : grid)
            if (!a.name.isEmpty())
                items << newLine + kArgumentIndent + a.name + QStringLiteral("=> ") + argumentText(a);
        list = u'(' + items.join(u',') + u')';
    }
    QString call;
    if (function)
        call = QStringLiteral("dbms_output.put_line( ") + (toChar ? QStringLiteral("to_char(") : QString()) + nodeText
               + list + QStringLiteral("  )") + (toChar ? QStringLiteral(")") : QString()) + u';';
    else
        call = nodeText + list + u';';
    return QStringLiteral("-- ") + nodeText + newLine + declarations + QStringLiteral("begin ") + newLine
           + QStringLiteral("  ") + call + newLine + QStringLiteral("end;");
}

// ---- Select builder ----------------------------------------------------------------------------

QStringList TWorkSheetTools::tables(TOracleSession &session, const QString &ownerLike, const QString &tableLike)
{
    TOracleQuery quTables(&session);
    // Only the table name is returned. If the owner pattern matches several users, the same name
    // can appear more than once.
    runDictionaryQuery(quTables,
             QStringLiteral("SELECT owner,table_name,tablespace_name FROM  ALL_TABLES\n"
                            "WHERE OWNER like :upor AND\n"
                            "              TABLE_NAME like :tabela\n"
                            " order by owner,table_name"),
             {{QStringLiteral("upor"), ownerLike}, {QStringLiteral("tabela"), tableLike}});
    QStringList list;
    for (; !quTables.eof(); quTables.next())
        list << quTables.field(QStringLiteral("TABLE_NAME"));
    return list;
}

QList<TSelectColumn> TWorkSheetTools::tableColumns(TOracleSession &session, const QString &owner, const QString &table)
{
    TOracleQuery quTabCol(&session);
    // column_id keeps the columns in the order of the table, which selectStatement then follows.
    runDictionaryQuery(quTabCol,
             QStringLiteral("SELECT *  FROM  ALL_TAB_COLUMNS\n"
                            "WHERE OWNER=:upor AND\n"
                            "              TABLE_NAME= :tabela \n"
                            "order by column_id"),
             {{QStringLiteral("upor"), owner}, {QStringLiteral("tabela"), table}});
    QList<TSelectColumn> list;
    for (; !quTabCol.eof(); quTabCol.next()) {
        TSelectColumn c;
        c.name = quTabCol.field(QStringLiteral("COLUMN_NAME"));
        c.dataType = quTabCol.field(QStringLiteral("DATA_TYPE"));
        c.length = quTabCol.field(QStringLiteral("DATA_LENGTH"));
        c.precision = quTabCol.field(QStringLiteral("DATA_PRECISION"));
        c.scale = quTabCol.field(QStringLiteral("DATA_SCALE"));
        c.nullable = quTabCol.field(QStringLiteral("NULLABLE"));
        c.defaultValue = quTabCol.field(QStringLiteral("DATA_DEFAULT"));
        list.append(c);
    }
    return list;
}

// Joins the filled-in filters with "and"; columns without a filter are skipped, and with no filter
// at all the result is empty. A filter AB% on a character column NAME gives where NAME like 'AB%'.
QString TWorkSheetTools::whereLine(const QList<TSelectColumn> &columns)
{
    QStringList conditions;
    for (const TSelectColumn &c : columns) {
        if (c.filter.isEmpty())
            continue;
        // A filter containing >, < or = is taken to bring its own operator. For a character column
        // it is then inserted as typed, so the user writes the quotes as well: >'M' gives
        // NAME>'M'.
        const bool ownOperator = c.filter.contains(u'>') || c.filter.contains(u'<') || c.filter.contains(u'=');
        const QString op = ownOperator ? QString()
                           : c.filter.contains(u'%') ? QStringLiteral(" like ")
                                                     : QStringLiteral("=");
        const QString type = c.dataType.toUpper();
        const QString name = trimmedRight(c.name);
        const QString quoted = u'\'' + c.filter + u'\'';
        if (type.contains(QStringLiteral("CHAR")))
            conditions << name + op + (ownOperator ? c.filter : quoted);
        else if (type == u"DATE")
            conditions << QStringLiteral("to_char(") + name + QStringLiteral(",'DD.MM.YYYY')") + op + quoted;
        else
            conditions << name + op + c.filter;
    }
    return conditions.isEmpty() ? QString() : QStringLiteral("where ") + conditions.join(QStringLiteral(" and "));
}

// Returns the statement as separate lines. The live form adds the rowid, which identifies each
// row, and needs the alias xxx for that: Oracle accepts xxx.*,rowid but not a bare * followed by
// another column.
QStringList TWorkSheetTools::selectStatement(const QString &owner, const QString &table,
                                             const QList<TSelectColumn> &columns, bool live)
{
    QStringList names;
    for (const TSelectColumn &c : columns)
        if (c.show)
            names << (live ? QStringLiteral("xxx.") : QString()) + trimmedRight(c.name).toLower();
    QStringList columnLines = wrapColumns(names);
    if (live) {
        if (columnLines.isEmpty())
            columnLines << QStringLiteral("xxx.*");
        // Added after the wrapping, so the last line may go past the width. Shown columns A and B
        // give xxx.a,xxx.b,rowid.
        columnLines.back() += QStringLiteral(",rowid");
    } else if (columnLines.isEmpty()) {
        columnLines << QStringLiteral("*");
    }
    QStringList lines{QStringLiteral("select ")};
    lines += columnLines;
    lines << QStringLiteral(" from ") + owner + u'.' + table + (live ? QStringLiteral(" xxx") : QString());
    const QString where = whereLine(columns);
    if (!where.isEmpty())
        lines << where;
    return lines;
}

// ---- Converter and text export -----------------------------------------------------------------

bool TWorkSheetTools::convertProgramString(const QString &text, QStringList &lines)
{
    static const QString crLf = QStringLiteral("#$D#$A");
    static const QString lf = QStringLiteral("#$A");
    // Without at least one CR LF mark the text is not treated as a program string, and the
    // caller's lines stay unchanged.
    if (!text.contains(crLf))
        return false;
    lines.clear();
    QString rest = text;
    for (;;) {
        const qsizetype atCrLf = rest.indexOf(crLf);
        const qsizetype atLf = rest.indexOf(lf);
        if (atCrLf < 0 && atLf < 0)
            break;
        // The LF mark is also found inside each CR LF mark, three characters further on. Taking
        // the earlier position therefore picks the whole CR LF and leaves no "#$D" behind in the
        // line.
        const bool crLfFirst = atCrLf >= 0 && (atLf < 0 || atCrLf <= atLf);
        const qsizetype mark = crLfFirst ? atCrLf : atLf;
        // Drops the quote at each end of the piece. For 'select 1'#$D#$A the mark is at 10, so 8
        // characters from position 1 are taken: select 1. Two marks in a row give length 0, which
        // is an empty line.
        lines << rest.mid(1, qMax<qsizetype>(0, mark - 2));
        rest = rest.mid(mark + (crLfFirst ? crLf.size() : lf.size()));
    }
    rest = trimmedRight(rest);
    // The last piece has no mark behind it, so trailing blanks are removed first to bring its
    // closing quote to the end. A piece without an opening quote is kept whole.
    if (rest.startsWith(u'\''))
        rest = rest.mid(1, qMax<qsizetype>(0, rest.size() - 2));
    lines << rest;
    return true;
}

// Writes the field names, a dashed line and then one line per record. The separator applies to the
// records only; the names are always followed by three spaces.
QStringList TWorkSheetTools::gridText(TOracleDataSet &data, const QString &separator)
{
    QStringList lines;
    QString header;
    for (const QString &name : data.fieldNames())
        header += name + QStringLiteral("   ");
    lines << header << QString(80, u'-');
    // A closed data set still gives the two heading lines.
    if (!data.isActive())
        return lines;
    // Reads by moving the data set's own cursor, which therefore does not return to the record it
    // was on. The row test ends the loop at once when there is no current record.
    data.first();
    while (!data.eof() && data.currentRow() >= 0) {
        QStringList cells;
        for (int col = 0; col < data.fieldCount(); ++col)
            cells << data.text(data.currentRow(), col);
        lines << cells.join(separator);
        data.next();
    }
    return lines;
}
