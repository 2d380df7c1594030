#include "StructureFile.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "refresh_tool/CommandLine.h"

#include <limits>
#include <stdexcept>

namespace {

constexpr qsizetype kRestLength = 100;
// The widest column a structure file may describe: the widest Oracle column; a DBF memo
// field takes what a character field cannot.
constexpr int kMaxWidth = 32767;

int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

// The width of the column on line lineNumber (from 1), refused when no DBF field holds it or
// the record would grow past what a position can count.
int columnWidth(const QString &text, qsizetype lineNumber, int position)
{
    const int width = toInteger(text);
    if (width < 0 || width > kMaxWidth)
        throw std::runtime_error(
            QStringLiteral("Line %1: width %2 is not between 0 and %3").arg(lineNumber).arg(width).arg(kMaxWidth).toStdString());
    if (position > std::numeric_limits<int>::max() - width)
        throw std::runtime_error(QStringLiteral("Line %1: the columns are too wide in all").arg(lineNumber).toStdString());
    return width;
}

// A header value: at most 100 characters, schema names substituted, trimmed.
QString headerValue(const TRfsContext &ctx, const QString &value)
{
    return TrimBoth(SubstituteSchemas(ctx, u' ' + value.left(kRestLength), QStringLiteral("SQL")));
}

} // namespace

QString TrimBoth(const QString &text)
{
    return text.trimmed();
}

QString NextCommaField(QString &line)
{
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0) {
        const QString field = TrimBoth(line);
        line.clear();
        return field;
    }
    const QString field = TrimBoth(line.left(comma));
    line = line.mid(comma + 1, kRestLength);
    return field;
}

TColumnCheck::TColumnCheck(TRfsContext &ctx, const QString &table) : ctx_(ctx)
{
    const qsizetype dot = table.indexOf(u'.');
    owner_ = dot < 0 ? ctx.logonUser : table.left(dot);
    table_ = dot < 0 ? table : table.mid(dot + 1, 30);
}

bool TColumnCheck::CheckColumnExists(const QString &column, bool showMessage)
{
    TOracleQuery quDyn(&ctx_.osOracle);
    quDyn.setSql(QStringLiteral("select count(*) obstaja from dba_tab_columns where owner=:lastnik  and "
                                "table_name=:tabela and column_name=:kolona"));
    quDyn.declareVariable(QStringLiteral("lastnik"), otString);
    quDyn.declareVariable(QStringLiteral("tabela"), otString);
    quDyn.declareVariable(QStringLiteral("kolona"), otString);
    quDyn.setVariable(QStringLiteral("lastnik"), owner_.toUpper());
    quDyn.setVariable(QStringLiteral("tabela"), table_.toUpper());
    quDyn.setVariable(QStringLiteral("kolona"), column.toUpper());
    quDyn.execute();
    if (quDyn.fieldAsInteger(QStringLiteral("OBSTAJA")) == 1)
        return true;
    if (showMessage)
        rfs::ShowMessageDialog(
            win::toCp1250(owner_ + u'.' + table_ + QStringLiteral("  polje: ") + column + QStringLiteral("  NE OBSTAJA!")),
            mtError, mbOK);
    return false;
}

int ParseStructureFile(TRfsContext &ctx, const QStringList &lines, TRfsStructure &structure)
{
    return ParseStructureLines(ctx, lines, structure, [&ctx](const QString &table, const QString &column) {
        return TColumnCheck(ctx, table).CheckColumnExists(column, true);
    });
}

int ParseStructureLines(const TRfsContext &ctx, const QStringList &lines, TRfsStructure &structure,
                        const std::function<bool(const QString &table, const QString &column)> &columnExists)
{
    TRfsStructure parsed;
    bool failed = false;
    auto exists = [&](const QString &column) {
        if (!columnExists(parsed.table, column))
            failed = true;
    };
    qsizetype line = 0;
    for (; line < lines.size() && !lines[line].contains(QStringLiteral("STRUKTURA")); ++line) {
        const qsizetype eq = lines[line].indexOf(u'=');
        const QString name = eq < 0 ? QString() : TrimBoth(lines[line].left(eq));
        const QString value = eq < 0 ? QString() : headerValue(ctx, lines[line].mid(eq + 1));
        if (name == u"TABELA") {
            parsed.table = value;
        } else if (name == u"KLJUC") {
            QString rest = value.endsWith(u',') ? value : value + u',';
            while (!rest.isEmpty()) {
                const QString entry = NextCommaField(rest);
                const qsizetype blank = entry.indexOf(u' ');
                tipKljuc key{blank < 0 ? QString() : TrimBoth(entry.left(blank)),
                             TrimBoth(blank < 0 ? entry : entry.mid(blank + 1)).toUpper()};
                exists(key.name);
                parsed.keys.append(key);
            }
        } else if (name == u"AUTO") {
            const qsizetype blank = value.indexOf(u' ');
            parsed.autoColumn = TrimBoth(blank < 0 ? value : value.left(blank));
            exists(parsed.autoColumn);
            parsed.autoStatement = blank < 0 ? QString() : TrimBoth(value.mid(blank + 1)).left(kRestLength).toUpper();
        } else {
            parsed.autoColumn.clear();
            parsed.autoStatement.clear();
        }
    }
    int position = 1;
    for (++line; line < lines.size(); ++line) {
        QString rest = lines[line];
        tipKolone column;
        column.name = NextCommaField(rest);
        if (column.name.isEmpty())
            break;
        exists(column.name);
        column.update = NextCommaField(rest) == u"U";
        column.type = NextCommaField(rest).toUpper();
        column.width = columnWidth(NextCommaField(rest), line + 1, position);
        const QString decimals = NextCommaField(rest);
        column.decimals = decimals.isEmpty() ? 0 : toInteger(decimals);
        column.position = position;
        position += column.width;
        NextCommaField(rest);
        column.masterColumn = NextCommaField(rest);
        column.masterTable = NextCommaField(rest);
        parsed.columns.append(column);
    }
    if (failed)
        return -1;
    structure = parsed;
    return int(structure.columns.size());
}
