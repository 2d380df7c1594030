/*
 * Turns a table's dictionary columns into an editable proposal, edited rows into the lines of a
 * structure file with matching DBF fields, and such lines back into rows. General tables go from
 * ProposeStructure through an editor's grid to ComposeStructure; detail tables take the MD
 * functions, whose text carries no key, numbering or master columns. ReadStructureRows serves both
 * formats because their rows share the same comma positions. Nothing is kept between calls, and
 * only the two proposals query the database.
 */
#include "StructureDraft.h"

#include "platform/ora/OracleQuery.h"
#include "refresh_tool/StructureFile.h"

#include <stdexcept>

namespace {

const QString kLogColumns = QStringLiteral("DATUMIPL,USER_IPL");

// A column of owner.table as the dictionary gives it.
struct TDictColumn {
    QString name;
    QString type;
    QString length;
    QString precision;
    QString scale;
    QString nullable;
};

// Names are upper-cased because Oracle stores unquoted identifiers that way. A table that does not
// exist, or that the logon cannot see, gives an empty list rather than an error, and
// ProposeStructure returns early on it.
QList<TDictColumn> dictionaryColumns(TRfsContext &ctx, const QString &owner, const QString &table)
{
    TOracleQuery quCol(&ctx.osOracle);
    quCol.setSql(QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela\norder by column_id"));
    quCol.declareVariable(QStringLiteral("upor"), otString);
    quCol.declareVariable(QStringLiteral("tabela"), otString);
    quCol.setVariable(QStringLiteral("upor"), owner.toUpper());
    quCol.setVariable(QStringLiteral("tabela"), table.toUpper());
    QList<TDictColumn> columns;
    for (quCol.execute(); !quCol.eof(); quCol.next())
        columns.append({quCol.field(QStringLiteral("COLUMN_NAME")), quCol.field(QStringLiteral("DATA_TYPE")),
                        quCol.field(QStringLiteral("DATA_LENGTH")), quCol.field(QStringLiteral("DATA_PRECISION")),
                        quCol.field(QStringLiteral("DATA_SCALE")), quCol.field(QStringLiteral("NULLABLE"))});
    return columns;
}

// "Dol": the precision (one more with decimals) when there is one, else dateWidth for a DATE and
// the length for other types.
QString widthOf(const TDictColumn &c, const QString &dateWidth)
{
    // NUMBER(10,2) gives 11, the extra place being for the decimal point, and NUMBER(10,0) gives
    // 10. An empty or negative scale adds nothing.
    if (!c.precision.isEmpty())
        return QString::number(c.precision.toInt() + (c.scale.toInt() >= 1 ? 1 : 0));
    return c.type == u"DATE" ? dateWidth : c.length;
}

// A blank cell counts as 0, so "Dec" may stay empty. Text such as "12.5" throws, which ends the
// composing before any text is returned.
int integerCell(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

// The type a row is written with: NUMBER without decimals is an INTEGER.
QString writtenType(const TStructureRow &row)
{
    if (row.type == u"NUMBER" && (row.decimals.trimmed().isEmpty() || row.decimals.trimmed() == u"0"))
        return QStringLiteral("INTEGER");
    return row.type;
}

} // namespace

// "BTKA007PAR" gives "SIFRA007". "AB12" gives "SIFRA12", because mid() returns what is left when
// fewer than three characters remain.
QString DefaultAutoColumn(const QString &table)
{
    for (qsizetype i = 0; i + 1 < table.size(); ++i)
        if (table.at(i).isDigit())
            return QStringLiteral("SIFRA") + table.mid(i, 3);
    return QStringLiteral("XXXXXXXX");
}

QString DefaultStatusColumn(const QString &table)
{
    // The 5 is the length of "SIFRA": "SIFRA007" becomes "STAT_007". A table without a usable
    // digit gets the same X text for both columns.
    const QString autoColumn = DefaultAutoColumn(table);
    return autoColumn.startsWith(QStringLiteral("SIFRA")) ? QStringLiteral("STAT_") + autoColumn.mid(5) : autoColumn;
}

QString DefaultAutoColumnMD(const QString &table)
{
    // Goes by position, digits or not: "AB123X" gives "SIFRA123", but "BTKA007PAR" gives
    // "SIFRAKA0".
    return QStringLiteral("SIFRA") + table.mid(2, 3);
}

TStructureProposal ProposeStructure(TRfsContext &ctx, const QString &owner, const QString &table, bool replication)
{
    const QString autoDefault = DefaultAutoColumn(table.toUpper());
    const QString statusDefault = DefaultStatusColumn(table.toUpper());
    TStructureProposal p;
    QString key;
    for (const TDictColumn &c : dictionaryColumns(ctx, owner, table)) {
        // The first column is the key until a CODE_ column comes, and each later CODE_ column
        // replaces it. Columns ID, CODE_A, CODE_B end with the line for CODE_B.
        if (key.isEmpty() || c.name.startsWith(QStringLiteral("CODE_")))
            key = c.name + u' ' + c.type;
        const bool logColumn = kLogColumns.contains(c.name) && !replication;
        TStructureRow row{!logColumn, !logColumn, c.name, c.type, widthOf(c, QStringLiteral("19")), c.scale, c.nullable, {}, {}};
        // The numbered column is neither transferred nor updated here. If it also turns out to be
        // the key, ComposeStructure switches its transfer back on.
        if (c.name == autoDefault && c.type == u"NUMBER") {
            p.autoColumn = c.name;
            row.transfer = row.update = false;
        }
        if (c.name == statusDefault) {
            row.transfer = true;
            row.update = replication;
        }
        p.rows.append(row);
    }
    if (p.rows.isEmpty())
        return p;
    p.key = key;
    // A key column must not be numbered as well, so the AUTO column is withdrawn. Otherwise the
    // statement is proposed even when no AUTO column was found; ComposeStructure leaves it out as
    // long as that column is empty.
    if (key.contains(autoDefault))
        p.autoColumn.clear();
    else
        p.autoStatement = {QStringLiteral("begin"), QStringLiteral(":naslednji:="),
                           QStringLiteral("   tavn.getSequence('") + table.toUpper() + QStringLiteral("');"),
                           QStringLiteral("end;")};
    return p;
}

TStructureProposal ProposeStructureMD(TRfsContext &ctx, const QString &owner, const QString &table)
{
    const QString autoDefault = DefaultAutoColumnMD(table.toUpper());
    TStructureProposal p;
    for (const TDictColumn &c : dictionaryColumns(ctx, owner, table)) {
        const bool travels = !kLogColumns.contains(c.name) && !(c.name == autoDefault && c.type == u"NUMBER");
        p.rows.append({travels, travels, c.name, c.type, widthOf(c, QStringLiteral("10")), c.scale, c.nullable, {}, {}});
    }
    return p;
}

void MapOracleTypeToDbfMD(QString &type, int &width, int &decimals)
{
    // Must come before the branches below: a VARCHAR2 of 256 or more is renamed so that the LONG
    // branch makes it a memo, while one of 255 stays a character field.
    if (type == u"VARCHAR2" && width >= 256)
        type = QStringLiteral("LONG");
    if (type == u"INTEGER" || type == u"NUMBER") {
        type = QStringLiteral("C");
        // The width is worked out while decimals still holds its value; clearing it first would
        // lose the extra place.
        width = decimals != 0 ? width + 1 : width;
        decimals = 0;
    } else if (type == u"DATE") {
        type = QStringLiteral("D");
        width = 8;
    } else if (type.contains(QStringLiteral("LONG")) || type.contains(QStringLiteral("LOB"))) {
        type = QStringLiteral("M");
        width = 10;
        decimals = 0;
    } else {
        type = QStringLiteral("C");
    }
}

TStructureText ComposeStructure(const QString &owner, const QString &table, const QStringList &keyLines,
                                const QString &autoColumn, const QStringList &autoLines, QList<TStructureRow> &rows)
{
    // Key lines are "name type", so the name ends at the first space. This pass has to precede the
    // output loop, which skips rows not transferred and writes the "U" from the update flag.
    for (const QString &line : keyLines) {
        const QString name = line.section(u' ', 0, 0);
        for (TStructureRow &row : rows)
            if (row.column == name) {
                row.transfer = true;
                row.update = false;
            }
    }
    TStructureText t;
    t.lines.append(QStringLiteral("TABELA=") + owner + u'.' + table);
    if (!keyLines.isEmpty())
        t.lines.append(QStringLiteral("KLJUC=") + keyLines.join(u','));
    // The statement's lines are joined without a separator to fit on one file line, so any space
    // needed between them must be in the lines themselves.
    if (!autoColumn.isEmpty())
        t.lines.append(QStringLiteral("AUTO=") + autoColumn + u' ' + autoLines.join(QString()));
    t.lines.append(QStringLiteral("STRUKTURA"));
    t.fields.append({QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0});
    for (const TStructureRow &row : std::as_const(rows)) {
        if (!row.transfer)
            continue;
        const QString type = writtenType(row);
        // Eight comma-separated places, the sixth left empty: a 40 wide text column without a
        // master gives "NAME,U,VARCHAR2,40,,,,". ReadStructureRows relies on these positions.
        t.lines.append(row.column + u',' + (row.update ? QStringLiteral("U") : QString()) + u',' + type + u',' + row.width
                       + u',' + row.decimals + QStringLiteral(",,") + row.masterColumn + u',' + row.masterTable);
        tipDBFStruktura field{row.column, type, integerCell(row.width), integerCell(row.decimals)};
        MapOracleTypeToDbf(field.type, field.width, field.decimals);
        t.fields.append(field);
        // One entry per row, so a master table named by two rows is listed twice.
        if (!row.masterTable.isEmpty())
            t.masters.append(row.masterTable);
    }
    return t;
}

TStructureText ComposeStructureMD(const QString &owner, const QString &table, const QList<TStructureRow> &rows)
{
    TStructureText t;
    t.lines = {QStringLiteral("TABELA=") + owner + u'.' + table, QStringLiteral("STRUKTURA")};
    for (const TStructureRow &row : rows) {
        if (!row.transfer)
            continue;
        const QString type = writtenType(row);
        // The four commas keep the eight places of a ".str" line but leave the decimals empty.
        // They still count for the written type and for the DBF field below.
        t.lines.append(row.column + u',' + (row.update ? QStringLiteral("U") : QString()) + u',' + type + u',' + row.width
                       + QStringLiteral(",,,,"));
        tipDBFStruktura field{row.column, type, integerCell(row.width), integerCell(row.decimals)};
        MapOracleTypeToDbfMD(field.type, field.width, field.decimals);
        t.fields.append(field);
    }
    return t;
}

TLoadedStructure ReadStructureRows(const QStringList &lines)
{
    TLoadedStructure s;
    qsizetype i = 0;
    for (; i < lines.size() && !lines[i].contains(QStringLiteral("STRUKTURA")); ++i) {
        const QString name = lines[i].section(u'=', 0, 0).trimmed();
        // Takes everything after the first "=", because an AUTO statement has a ":=" of its own
        // that must survive.
        const QString value = lines[i].section(u'=', 1);
        if (name == u"TABELA") {
            const qsizetype dot = value.indexOf(u'.');
            s.owner = dot < 0 ? QString() : value.left(dot).trimmed();
            s.table = (dot < 0 ? value : value.mid(dot + 1)).trimmed();
        } else if (name == u"KLJUC") {
            for (const QString &key : value.split(u',', Qt::SkipEmptyParts))
                s.keyLines.append(key.trimmed());
        } else if (name == u"AUTO") {
            s.autoColumn = value.section(u' ', 0, 0).trimmed();
            s.autoStatement = value.section(u' ', 1);
        }
    }
    // The increment steps over the STRUKTURA line. Without such a line the index is already at the
    // end and no rows are read; otherwise reading stops at the first line with a blank name.
    for (++i; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        if (f.value(0).trimmed().isEmpty())
            break;
        // value() gives an empty text for places a short line lacks. Rows in a file are by
        // definition transferred, and "Null" stays empty because the file does not hold it.
        s.rows.append({true, f.value(1).trimmed() == u"U", f.value(0).trimmed(), f.value(2).trimmed().toUpper(),
                       f.value(3).trimmed(), f.value(4).trimmed(), QString(), f.value(6).trimmed(), f.value(7).trimmed()});
    }
    return s;
}
