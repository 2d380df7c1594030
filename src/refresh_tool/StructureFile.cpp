#include "StructureFile.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "refresh_tool/CommandLine.h"

#include <stdexcept>

namespace {

constexpr qsizetype kRestLength = 100;

int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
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
    TRfsStructure parsed;
    bool failed = false;
    std::optional<TColumnCheck> check;
    auto exists = [&](const QString &column) {
        if (!check)
            check.emplace(ctx, parsed.table);
        if (!check->CheckColumnExists(column, true))
            failed = true;
    };
    qsizetype line = 0;
    for (; line < lines.size() && !lines[line].contains(QStringLiteral("STRUKTURA")); ++line) {
        const qsizetype eq = lines[line].indexOf(u'=');
        const QString name = eq < 0 ? QString() : TrimBoth(lines[line].left(eq));
        const QString value = eq < 0 ? QString() : headerValue(ctx, lines[line].mid(eq + 1));
        if (name == u"TABELA") {
            parsed.table = value;
            check.emplace(ctx, value);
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
        column.width = toInteger(NextCommaField(rest));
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
