#include "DbfPrepare.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/CommandLine.h"
#include "refresh_tool/RfsActions.h"
#include "refresh_tool/RunRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int kMaxCharWidth = 254;

void showError(const QString &text)
{
    rfs::ShowMessageDialog(win::toCp1250(text), mtError, mbOK);
}

// The DBF files a prepare writes: each into a temporary beside its target, all put in place
// together by commit(); whatever is not committed is removed.
class TDbfStage {
public:
    TDbfStage() = default;
    TDbfStage(const TDbfStage &) = delete;
    TDbfStage &operator=(const TDbfStage &) = delete;
    ~TDbfStage()
    {
        for (const auto &[target, temporary] : files_) {
            QFile::remove(temporary);
            QFile::remove(temporary.chopped(3) + QStringLiteral("fpt"));
        }
    }
    // The temporary ".dbf" file that stands in for the target file.
    QString add(const QString &target)
    {
        const QFileInfo info(target);
        const QString temporary = info.path() + QStringLiteral("/~") + info.completeBaseName() + QStringLiteral(".dbf");
        files_.append({target, temporary});
        return temporary;
    }
    void commit()
    {
        for (const auto &[target, temporary] : files_)
            xbase::DbfTable::replace(target, temporary);
        files_.clear();
    }

private:
    QList<QPair<QString, QString>> files_;
};

// Copies the query's column into the DBF field: a null leaves it empty, a date and time is
// written "DD.MM.YYYY[ HH:MM:SS]", binary values go into a memo untranslated.
void copyColumn(xbase::DbfTable &dbf, int field, const TOracleQuery &query, int column)
{
    if (query.fieldIsNull(column))
        return;
    const QVariant value = query.fieldValue(column);
    if (value.typeId() == QMetaType::QDateTime)
        dbf.setDateTime(field, value.toDateTime());
    else if (value.typeId() == QMetaType::QByteArray && dbf.fields().at(field).type == 'M')
        dbf.setBytes(field, value.toByteArray());
    else
        dbf.setText(field, query.field(column));
}

void copyFields(xbase::DbfTable &dbf, const TOracleQuery &query, const QStringList &names)
{
    for (const QString &name : names)
        copyColumn(dbf, dbf.fieldIndex(name), query, query.fieldIndex(name));
}

QString localFile(const TRfsContext &ctx, const QString &name)
{
    return win::localPath(ctx.dataFolder + name);
}

// The position of the filter's top-level ORDER BY (outside quotes and parentheses), or -1.
qsizetype topLevelOrderBy(const QString &filter)
{
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < filter.size(); ++i) {
        const QChar c = filter.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        else if (!quoted && depth == 0 && orderBy.match(filter, i, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption)
                                              .hasMatch())
            return i;
    }
    return -1;
}

} // namespace

void MapOracleTypeToDbf(QString &type, int &width, int &decimals)
{
    const QString upper = type.toUpper();
    if ((upper == u"VARCHAR2" || upper == u"CHAR" || upper == u"NVARCHAR2" || upper == u"NCHAR"
         || upper == u"VARCHAR") && width > kMaxCharWidth) {
        type = QStringLiteral("M"), width = 10, decimals = 0;
    } else if (upper == u"INTEGER" || upper == u"NUMBER") {
        type = QStringLiteral("C"), width = decimals != 0 ? width + 1 : width, decimals = 0;
    } else if (upper == u"DATE") {
        type = QStringLiteral("C"), width = 19, decimals = 0;
    } else if (upper.contains(QStringLiteral("LONG")) || upper.contains(QStringLiteral("LOB"))) {
        type = QStringLiteral("M"), width = 10, decimals = 0;
    } else {
        type = QStringLiteral("C");
    }
}

bool CreateDbf(const QString &fileName, const QList<tipDBFStruktura> &fields)
{
    QList<xbase::FieldDef> defs;
    for (const tipDBFStruktura &f : fields)
        defs.append({f.name, f.type.isEmpty() ? 'C' : f.type.at(0).toLatin1(), f.width, f.decimals});
    try {
        xbase::DbfTable::create(fileName, defs);
        return true;
    } catch (const std::exception &) {
        showError(QStringLiteral("Neuspešno kreiranje tabele:") + fileName);
        return false;
    }
}

bool CreateDbfFromOracleTable(TRfsContext &ctx, const QString &owner, const QString &table, const QString &fileName)
{
    TOracleQuery quCol(&ctx.osOracle);
    quCol.setSql(QStringLiteral("select column_name, data_type, data_length, data_precision, data_scale from "
                                "all_tab_columns where owner=:upor and table_name=:tabela order by column_id"));
    quCol.declareVariable(QStringLiteral("upor"), otString);
    quCol.declareVariable(QStringLiteral("tabela"), otString);
    quCol.setVariable(QStringLiteral("upor"), owner.toUpper());
    quCol.setVariable(QStringLiteral("tabela"), table.toUpper());
    quCol.execute();
    QList<tipDBFStruktura> fields{{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0}};
    for (; !quCol.eof(); quCol.next()) {
        tipDBFStruktura f{quCol.field(QStringLiteral("COLUMN_NAME")), quCol.field(QStringLiteral("DATA_TYPE")), 0,
                          int(quCol.fieldAsInteger(QStringLiteral("DATA_SCALE")))};
        const qlonglong precision = quCol.fieldAsInteger(QStringLiteral("DATA_PRECISION"));
        f.width = int(precision >= 1 ? precision : quCol.fieldAsInteger(QStringLiteral("DATA_LENGTH")));
        MapOracleTypeToDbf(f.type, f.width, f.decimals);
        fields.append(f);
    }
    if (table.compare(QStringLiteral("PR908CXR"), Qt::CaseInsensitive) == 0)
        fields.append({QStringLiteral("CODE_055"), QStringLiteral("C"), 10, 0});
    return CreateDbf(fileName.isEmpty() ? localFile(ctx, table) : fileName, fields);
}

QString DbfNameOf(const QString &name, bool detail)
{
    const qsizetype dot = name.indexOf(u'.');
    if (!detail || dot < 0)
        return name;
    return name.left(dot);
}

QString WithReplicationCondition(const QString &filter, const QString &since)
{
    const qsizetype orderBy = topLevelOrderBy(filter);
    const QString head = orderBy < 0 ? filter : filter.left(orderBy);
    const QString tail = orderBy < 0 ? QString() : u' ' + filter.mid(orderBy);
    const QString joiner = head.trimmed().isEmpty() || !head.contains(QStringLiteral("where"), Qt::CaseInsensitive)
                               ? QStringLiteral(" where ")
                               : QStringLiteral(" and ");
    return head + joiner + QStringLiteral(" datumipl>= to_date('") + since + QStringLiteral("','DD.MM.YYYY HH24:MI')") +
           tail;
}

bool PrepareGeneralTable(TRfsContext &ctx, const TRfsStructure &structure, const QString &structureFile,
                         QString &filter, bool detail, const TRfsCounter &counter)
{
    try {
        const QString target = DbfNameOf(win::localPath(structureFile).chopped(4), detail);
        QList<xbase::FieldDef> fields;
        {
            const xbase::DbfTable existing(target, xbase::OpenMode::Exclusive);
            fields = existing.fields();
        }
        if (ctx.replicationRun && TColumnCheck(ctx, structure.table).CheckColumnExists(QStringLiteral("DATUMIPL"), false))
            filter = WithReplicationCondition(filter, runrecords::LastRunOf(ctx, structure.table.toUpper()));
        TOracleQuery quDyn(&ctx.osOracle);
        quDyn.setSql(SubstituteSchemas(ctx, QStringLiteral("select * from ") + structure.table + u' ', QStringLiteral("SQL")));
        if (!filter.isEmpty())
            quDyn.addSqlLine(filter);
        quDyn.execute();

        TDbfStage stage;
        const QString temporary = stage.add(target);
        xbase::DbfTable::create(temporary, fields);
        xbase::DbfTable dbf(temporary, xbase::OpenMode::Exclusive);
        int rows = 0;
        for (; !quDyn.eof() && !ctx.aborted(rows); quDyn.next()) {
            dbf.append();
            if (!detail)
                dbf.setText(0, QStringLiteral("*"));
            for (const tipKolone &column : structure.columns)
                copyColumn(dbf, dbf.fieldIndex(column.name), quDyn, quDyn.fieldIndex(column.name));
            if (++rows % 100 == 0 && counter)
                counter(0, rows);
        }
        dbf.close();
        stage.commit();
        if (counter)
            counter(0, rows);
        if (!ctx.batch)
            rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("PODATKI SO PRIPRAVLJENI")), mtInformation, mbOK);
        return true;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
}

QString SksCondition(const QString &filter)
{
    QString rest = filter.endsWith(u',') ? filter : filter + u',';
    QStringList items;
    while (!rest.isEmpty()) {
        const QString item = NextCommaField(rest);
        items.append(QStringLiteral("sifra000 like '") + QString(item).replace(u'\'', QStringLiteral("''")) + u'\'');
    }
    return u'(' + items.join(QStringLiteral(" or ")) + u')';
}

bool PrepareSks(TRfsContext &ctx, const QString &filter, const TRfsCounter &counter)
{
    static const QStringList headerFields{QStringLiteral("SIFRA000"), QStringLiteral("DOL__000"),
                                          QStringLiteral("DESC_000"), QStringLiteral("PROD1000"),
                                          QStringLiteral("PROD2000"), QStringLiteral("PROD3000"),
                                          QStringLiteral("PROD4000")};
    static const QStringList valueFields{QStringLiteral("SIFRA000"), QStringLiteral("KLJUC000"),
                                         QStringLiteral("OPIS_000"), QStringLiteral("OPIS1000")};
    try {
        const QString condition = SksCondition(filter);
        TDbfStage stage;
        const QString heads = stage.add(localFile(ctx, QStringLiteral("KA000HED")));
        const QString values = stage.add(localFile(ctx, QStringLiteral("KG000SS0")));
        if (!CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("KA000HED"), heads) ||
            !CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("KG000SS0"), values))
            return false;
        auto exportRows = [&](const QString &sql, const QString &file, const QStringList &names, int table) {
            TOracleQuery query(&ctx.osOracle);
            query.setSql(SubstituteSchemas(ctx, sql, QStringLiteral("SQL")));
            query.execute();
            xbase::DbfTable dbf(file, xbase::OpenMode::Exclusive);
            int rows = 0;
            for (; !query.eof(); query.next(), ++rows) {
                dbf.append();
                dbf.setText(0, QStringLiteral("*"));
                copyFields(dbf, query, names);
            }
            dbf.close();
            if (counter)
                counter(table, rows);
        };
        exportRows(QStringLiteral("select * from tavn.ka000hed where ") + condition +
                       (ctx.replicationRun ? QStringLiteral("\n   and stat_000='1' order by sifra000")
                                           : QStringLiteral("\n   and type_000='S' and stat_000='1' order by sifra000")),
                   heads, headerFields, 0);
        exportRows(QStringLiteral("select * from tavn.kg000ss0 where sifra000 in \n   (select sifra000 from "
                                  "tavn.ka000hed where ") +
                       condition +
                       QStringLiteral(" and type_000='S' and stat_000='1') \n   and stat_000='1' order by "
                                      "sifra000,kljuc000"),
                   values, valueFields, 1);
        stage.commit();
        return true;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
}

void RegisterPrepareActions()
{
    registerRfsAction(RfsAction::PrepareSKS, [](TRfsContext &ctx, const TRfsItem &) {
        return PrepareSks(ctx, QStringLiteral("%"));
    });
    registerRfsAction(RfsAction::PrepareGeneral, [](TRfsContext &ctx, const TRfsItem &item) {
        TRfsStructure structure;
        try {
            const QString path = win::localPath(item.structureFile);
            if (ParseStructureFile(ctx, win::splitLines(win::readCp1250File(path)), structure) < 0)
                return false;
        } catch (const std::exception &e) {
            showError(QString::fromUtf8(e.what()));
            return false;
        }
        QString filter = item.filter;
        return PrepareGeneralTable(ctx, structure, item.structureFile, filter, false);
    });
}
