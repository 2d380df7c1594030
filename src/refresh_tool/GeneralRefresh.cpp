#include "GeneralRefresh.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/RefreshResult.h"
#include "refresh_tool/RunRecords.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>

using namespace refresh;

namespace {

constexpr int kMaxMasters = 3;
constexpr int kMaxKeys = 5;
const QString kCrLf = QStringLiteral("\r\n");

// Ends the run after its cause has been told.
struct TRunEnded {
    QString reason;
};

void tell(const QString &text, TMsgDlgType kind)
{
    rfs::ShowMessageDialog(win::toCp1250(text), kind, mbOK);
}

[[noreturn]] void endWith(const QString &text)
{
    tell(text, mtError);
    throw TRunEnded{text};
}

bool within(const QString &word, const char *list)
{
    return !word.isEmpty() && QString::fromLatin1(list).contains(word);
}

// A master lookup: the master's DBF file indexed on the detail column's name, and the query
// that gives the target database's key of the master row by its code.
struct TMasterSlot {
    std::unique_ptr<xbase::DbfTable> dbf;
    std::unique_ptr<TOracleQuery> query;
    QString masterColumn;
};

// The key information of the run: a key with the facts of its column.
struct tipKljucTxt {
    QString name;
    QString type;
    int position = 0;
    int width = 0;
    int master = -1; // the master slot of its column, or -1
};

enum class AutoKind { None, PerRow, Max };

// The columns of owner.table the dictionary knows, upper-cased.
QSet<QString> dictionaryColumns(TRfsContext &ctx, const QString &owner, const QString &table)
{
    TOracleQuery q(&ctx.osOracle);
    q.setSql(QStringLiteral("select column_name from all_tab_columns where owner=:upor and table_name=:tabela"));
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    q.setVariable(QStringLiteral("upor"), owner.toUpper());
    q.setVariable(QStringLiteral("tabela"), table.toUpper());
    QSet<QString> columns;
    for (q.execute(); !q.eof(); q.next())
        columns.insert(q.field(QStringLiteral("COLUMN_NAME")).toUpper());
    return columns;
}

// A name the dictionary confirmed, as it goes into a statement.
QString confirmed(const QSet<QString> &columns, const QString &name, const QString &table)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    const QString upper = name.trimmed().toUpper();
    if (!plain.match(upper).hasMatch() || !columns.contains(upper))
        throw EOracleError(904, EOracleError::format(904, QStringLiteral("\"%1\".\"%2\": invalid identifier").arg(table, upper)));
    return upper;
}

QString dateText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    return value.time() == QTime(0, 0) ? value.toString(QStringLiteral("dd.MM.yyyy"))
                                       : value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

class TGeneralRun {
public:
    TGeneralRun(TRfsContext &ctx, const TRfsStructure &s, const QString &structureFile, const TGeneralRefreshOptions &options)
        : ctx_(ctx), s_(s), structureFile_(structureFile), options_(options)
    {
    }

    bool run(TGeneralCounters *result)
    {
        runrecords::MarkRunStart(ctx_);
        ctx_.abort = false;
        bool endedEarly = false;
        try {
            prepare();
            walk();
            ctx_.osOracle.commit();
        } catch (const TRunEnded &e) {
            endedEarly = true;
            refused(e.reason);
        } catch (const std::exception &e) {
            endedEarly = true;
            ctx_.osOracle.rollback();
            tell(ErrorText(e), mtError);
            refused(ErrorText(e));
        }
        if (endedEarly)
            mark_ = QStringLiteral("D");
        show();
        rez_.close();
        ctx_.meDyn = {QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  REFRESH: ") + ctx_.logonUser
                      + QStringLiteral("  ") + s_.table.toUpper() + QStringLiteral("  INS:") + CounterText(c_.inserted)
                      + QStringLiteral("  UPD:") + CounterText(c_.updated) + QStringLiteral("  ERR:") + CounterText(c_.errors)};
        runrecords::AppendRunLog(ctx_);
        runrecords::LogRefreshRun(ctx_, s_.table, mark_);
        if (!ctx_.batch && !endedEarly)
            endMessage();
        if (result)
            *result = c_;
        return mark_ == u"N";
    }

private:
    // The reason the run ended early goes into its result file, which so belongs to this run.
    void refused(const QString &reason)
    {
        ctx_.noteFailure(reason);
        if (rez_.isOpen())
            rez_.line(reason);
    }

    void show()
    {
        if (options_.showCounters)
            options_.showCounters(c_);
    }

    void prepare()
    {
        const qsizetype dot = s_.table.indexOf(u'.');
        ownerPrefix_ = dot < 0 ? QString() : s_.table.left(dot + 1).toUpper();
        const QString owner = dot < 0 ? ctx_.logonUser : s_.table.left(dot);
        const QString bare = dot < 0 ? s_.table : s_.table.mid(dot + 1);
        rez_.create(ResultFolder(ctx_) + bare.toUpper() + QStringLiteral(".rez"), QStringLiteral("TABELA :") + s_.table);
        const QSet<QString> columns = dictionaryColumns(ctx_, owner, bare);
        if (columns.isEmpty())
            throw EOracleError(942, EOracleError::format(942, QStringLiteral("table or view does not exist")));
        table_ = owner.toUpper() + u'.' + bare.toUpper();
        if (s_.keys.size() > kMaxKeys)
            endWith(QStringLiteral("PREVEČ ključev (>%1): ").arg(kMaxKeys) + s_.table);
        const auto masters = std::count_if(s_.columns.begin(), s_.columns.end(),
                                           [](const tipKolone &col) { return !col.masterColumn.trimmed().isEmpty(); });
        if (masters > kMaxMasters)
            endWith(QStringLiteral("PREVEČ MASTER/DETAIL polj (>%1): ").arg(kMaxMasters) + s_.table);
        for (const tipKolone &col : s_.columns)
            names_.append(confirmed(columns, col.name, table_));
        autoColumn_ = s_.autoColumn.isEmpty() ? QString() : confirmed(columns, s_.autoColumn, table_);
        openMasters(owner);
        show();
        prepareAuto();
        buildStatements();
        dbf_ = std::make_unique<xbase::DbfTable>(win::localPath(structureFile_.chopped(4)), xbase::OpenMode::Exclusive);
        next_ = -1;
    }

    void openMasters(const QString &owner)
    {
        master_.fill(-1, s_.columns.size());
        for (qsizetype i = 0; i < s_.columns.size(); ++i) {
            const tipKolone &col = s_.columns[i];
            if (col.masterColumn.trimmed().isEmpty())
                continue;
            const QSet<QString> masterColumns = dictionaryColumns(ctx_, owner, col.masterTable.trimmed());
            const QString masterTable = ownerPrefix_ + col.masterTable.trimmed().toUpper();
            const QString masterColumn = confirmed(masterColumns, col.masterColumn, masterTable);
            const QString column = confirmed(masterColumns, col.name, masterTable);
            TMasterSlot slot;
            const QString refusal = OpenDbfIn(ctx_.dataFolder, slot.dbf, DbfNameOf(col.masterTable.trimmed(), false), column);
            if (!refusal.isEmpty())
                endWith(refusal);
            slot.query = std::make_unique<TOracleQuery>(&ctx_.osOracle);
            slot.query->setSql(QStringLiteral("select ") + column + QStringLiteral(" SIFRA from ") + masterTable
                               + QStringLiteral("  where ") + masterColumn + QStringLiteral(" =:KODA"));
            slot.query->declareVariable(QStringLiteral("KODA"), otString);
            slot.masterColumn = masterColumn;
            master_[i] = int(slots_.size());
            slots_.push_back(std::move(slot));
        }
    }

    void prepareAuto()
    {
        if (autoColumn_.isEmpty())
            return;
        const QString statement = s_.autoStatement.toUpper();
        quAuto_ = std::make_unique<TOracleQuery>(&ctx_.osOracle);
        quAuto_->setSql(s_.autoStatement);
        if (statement.contains(QStringLiteral("NEXTVAL")) || statement.contains(QStringLiteral("GETSEQUENCE"))) {
            autoKind_ = AutoKind::PerRow;
            autoIsBlock_ = statement.contains(QStringLiteral("GETSEQUENCE"));
            if (autoIsBlock_)
                quAuto_->declareVariable(QStringLiteral("naslednji"), otInteger);
        } else if (statement.contains(QStringLiteral("MAX("))) {
            autoKind_ = AutoKind::Max;
            try {
                quAuto_->execute();
                maxNext_ = quAuto_->fieldAsInteger(QStringLiteral("NASLEDNJI"));
            } catch (const EOracleError &e) {
                endWith(QStringLiteral("Napaka v stavku za automatično šifriranje") + kCrLf + kCrLf + e.message());
            }
        } else {
            endWith(QStringLiteral("Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!"));
        }
    }

    void buildStatements()
    {
        QStringList insertColumns, insertValues, setList, whereList;
        quInsert_ = std::make_unique<TOracleQuery>(&ctx_.osOracle);
        quUpdate_ = std::make_unique<TOracleQuery>(&ctx_.osOracle);
        quDyn_ = std::make_unique<TOracleQuery>(&ctx_.osOracle);
        if (!autoColumn_.isEmpty()) {
            insertColumns.append(autoColumn_);
            insertValues.append(u':' + autoColumn_);
            quInsert_->declareVariable(autoColumn_, otInteger);
        }
        for (const tipKljuc &k : s_.keys)
            keyNames_.insert(k.name.toUpper());
        for (qsizetype i = 0; i < s_.columns.size(); ++i) {
            const QString &name = names_[i];
            const QString &type = s_.columns[i].type;
            if (name == autoColumn_)
                continue;
            insertColumns.append(name);
            insertValues.append(valueOf(name, type));
            DeclareVariableForType(*quInsert_, name, type);
            if (keyNames_.contains(name)) {
                DeclareVariableForType(*quUpdate_, name, type);
                whereList.append(name + QStringLiteral("=:") + name);
            } else if (s_.columns[i].update) {
                setList.append(name + u'=' + valueOf(name, type));
                DeclareVariableForType(*quUpdate_, name, type);
            }
        }
        quInsert_->setSql(QStringLiteral("insert into ") + table_ + u'\n' + QStringLiteral(" (") + insertColumns.join(u',')
                          + QStringLiteral(") \n values(") + insertValues.join(u',') + QStringLiteral(") "));
        canUpdate_ = !setList.isEmpty() && !whereList.isEmpty();
        if (canUpdate_)
            quUpdate_->setSql(QStringLiteral("update ") + table_ + QStringLiteral("\n set ") + setList.join(u',')
                              + QStringLiteral(" \n  where ") + whereList.join(QStringLiteral(" and ")));
        QStringList keyConditions;
        for (const tipKljuc &k : s_.keys) {
            const qsizetype column = names_.indexOf(k.name.toUpper());
            if (column < 0)
                throw EOracleError(904, EOracleError::format(904, QStringLiteral("\"%1\": invalid identifier").arg(k.name)));
            const tipKolone &col = s_.columns[column];
            keys_.append({names_[column], k.type, col.position, col.width, master_[column]});
            const QString &name = names_[column];
            keyConditions.append(k.type == u"DATE" ? name + QStringLiteral("=to_date(:") + name
                                                         + QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')")
                                                   : name + QStringLiteral("=:") + name);
            quDyn_->declareVariable(name, within(k.type, "CHAR,VARCHAR2") || within(k.type, "DATE") ? otString : otInteger);
        }
        quDyn_->setSql(QStringLiteral("select * from ") + table_ + QStringLiteral(" where ")
                       + keyConditions.join(QStringLiteral(" and ")));
    }

    // The value a column takes in an insert or update.
    static QString valueOf(const QString &name, const QString &type)
    {
        if (type == u"DATE")
            return QStringLiteral("to_date(:") + name + QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')");
        return u':' + name;
    }

    // The master's key for the column's code in the current row; empty for a blank code, and
    // empty with the row error set when the code is not known.
    QString TranslateMasterCode(int slotIndex, const QString &field)
    {
        TMasterSlot &slot = slots_[size_t(slotIndex)];
        const QString code = dbf_->text(field);
        if (code.trimmed().isEmpty())
            return QString();
        if (!slot.dbf->seek(code) || slot.dbf->isDeleted()) {
            rowError(field, code);
            return QString();
        }
        slot.query->setVariable(QStringLiteral("KODA"), slot.dbf->text(slot.masterColumn));
        slot.query->execute();
        const QString value = slot.query->eof() ? QString() : slot.query->field(QStringLiteral("SIFRA"));
        slot.query->close();
        if (value.isEmpty())
            rowError(field, code);
        return value;
    }

    void rowError(const QString &field, const QString &code)
    {
        if (!rowErrorText_.isEmpty())
            return;
        rowErrorText_ = QStringLiteral("NAPAKA: ") + field + QStringLiteral(" (") + code
                        + QStringLiteral(") ni v master tabeli");
    }

    void walk()
    {
        for (dbf_->first(); !dbf_->eof() && goOn_ && !ctx_.abort; dbf_->next()) {
            ++c_.rows;
            if (c_.rows % 100 == 0) {
                show();
                ctx_.aborted(0);
            }
            if (!dbf_->isDeleted())
                row();
        }
        dbf_->close();
    }

    void row()
    {
        const bool writable = dbf_->text(QStringLiteral("POPRAVI")) == u"*";
        rowErrorText_.clear();
        QHash<QString, QString> translated;
        for (qsizetype i = 0; i < s_.columns.size(); ++i) {
            const QString &name = names_[i];
            const QString &type = s_.columns[i].type;
            if (master_[i] >= 0) {
                const QString value = TranslateMasterCode(master_[i], name);
                translated.insert(name, value);
                const QVariant bound = value.isEmpty() ? QVariant() : QVariant(value);
                quInsert_->setVariable(name, bound);
                if (quUpdate_->hasVariable(name))
                    quUpdate_->setVariable(name, bound);
            } else if (name != autoColumn_) {
                BindDbfValue(*quInsert_, *dbf_, name, false, s_.columns[i].width, type);
            }
        }
        QString messageKeys, fileKeys;
        for (const tipKljucTxt &k : std::as_const(keys_)) {
            const QString value = k.master >= 0 ? translated.value(k.name)
                                  : k.type == u"CHAR" ? PadCharValue(dbf_->text(k.name), k.width, k.type)
                                                      : dbf_->text(k.name);
            messageKeys += k.name + QStringLiteral(" (") + value + QStringLiteral(") ");
            fileKeys += u' ' + k.name + QStringLiteral("  ") + value;
            if (!rowErrorText_.isEmpty())
                continue;
            if (within(k.type, "CHAR,VARCHAR2"))
                quDyn_->setVariable(k.name, value);
            else if (within(k.type, "DATE"))
                quDyn_->setVariable(k.name, FullDateText(value));
            else
                quDyn_->setVariable(k.name, TextToIntOrZero(value));
        }
        if (!rowErrorText_.isEmpty()) {
            ++c_.errors;
            mark_ = QStringLiteral("D");
            rez_.line(rowErrorText_ + fileKeys);
            return;
        }
        bool isNew = keys_.isEmpty();
        if (!isNew) {
            quDyn_->execute();
            isNew = quDyn_->eof();
        }
        if (isNew)
            newRow(writable, messageKeys, fileKeys);
        else
            existingRow(writable, translated, messageKeys, fileKeys);
        quDyn_->close();
    }

    void newRow(bool writable, const QString &messageKeys, const QString &fileKeys)
    {
        ++c_.fresh;
        if (!fileKeys.isEmpty()) {
            noted_ = true;
            rez_.line(QStringLiteral("NOVO: ") + fileKeys);
        }
        if (options_.checkOnly || !writable)
            return;
        if (!autoColumn_.isEmpty() && !setAutoNumber())
            return;
        if (execute(*quInsert_, messageKeys, fileKeys)) {
            ++c_.inserted;
            if (autoKind_ == AutoKind::PerRow)
                next_ = -1;
            else if (autoKind_ == AutoKind::Max)
                ++maxNext_;
        }
    }

    // Gives the AUTO column's variable its number; false (and the run stopping) when numbering
    // gave none.
    bool setAutoNumber()
    {
        if (autoKind_ == AutoKind::Max) {
            quInsert_->setVariable(autoColumn_, maxNext_);
            return true;
        }
        if (next_ == -1) {
            quAuto_->execute();
            next_ = autoIsBlock_ ? quAuto_->getVariable(QStringLiteral("naslednji")).toLongLong()
                                 : quAuto_->fieldAsInteger(QStringLiteral("NASLEDNJI"));
            quAuto_->close();
        }
        if (next_ <= 0) {
            tell(QStringLiteral(" AUTOMATSKO ŠTEVILČENJE NE DELA !") + kCrLf + kCrLf + s_.autoStatement, mtError);
            ctx_.abort = true;
            mark_ = QStringLiteral("D");
            return false;
        }
        quInsert_->setVariable(autoColumn_, next_);
        return true;
    }

    void existingRow(bool writable, const QHash<QString, QString> &translated, const QString &messageKeys,
                     const QString &fileKeys)
    {
        QStringList differences;
        for (qsizetype i = 0; i < s_.columns.size(); ++i) {
            const tipKolone &col = s_.columns[i];
            if (!col.update)
                continue;
            const QString &name = names_[i];
            QString old = col.type == u"DATE" ? dateText(quDyn_->fieldValue(name).toDateTime()) : quDyn_->field(name);
            QString fresh;
            if (col.type == u"DATE") {
                fresh = dbf_->text(name);
                while (fresh.endsWith(u' '))
                    fresh.chop(1);
                old = old.left(fresh.size());
            } else if (master_[i] >= 0) {
                fresh = translated.value(name);
            } else {
                fresh = dbf_->text(name);
            }
            if (col.type == u"CHAR")
                while (old.endsWith(u' '))
                    old.chop(1);
            if (old != fresh)
                differences.append(QString(13, u' ') + name + QStringLiteral("  staro:") + old + QStringLiteral("  novo:") + fresh);
        }
        if (differences.isEmpty())
            return;
        ++c_.different;
        noted_ = true;
        rez_.line(QStringLiteral("POPR: ") + fileKeys);
        for (const QString &line : std::as_const(differences))
            rez_.line(line);
        if (options_.checkOnly || !writable || !canUpdate_)
            return;
        for (qsizetype i = 0; i < s_.columns.size(); ++i) {
            const tipKolone &col = s_.columns[i];
            if (!quUpdate_->hasVariable(names_[i]) || master_[i] >= 0)
                continue;
            BindDbfValue(*quUpdate_, *dbf_, names_[i], keyNames_.contains(names_[i]), col.width, col.type);
        }
        if (execute(*quUpdate_, messageKeys, fileKeys, true))
            ++c_.updated;
    }

    bool execute(TOracleQuery &q, const QString &messageKeys, const QString &fileKeys, bool update = false)
    {
        try {
            q.execute();
            if (update && q.rowsProcessed() == 0)
                throw EOracleError(1403, NoRowUpdatedText());
            ctx_.osOracle.commit();
            return true;
        } catch (const EOracleError &e) {
            ctx_.osOracle.rollback();
            ++c_.errors;
            mark_ = QStringLiteral("D");
            rez_.line(QStringLiteral("NAPAKA: ") + fileKeys + u' ' + e.message());
            ctx_.noteFailure(QStringLiteral("NAPAKA: ") + fileKeys + u' ' + e.message());
            if (!ctx_.batch
                && rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("NAPAKA ") + kCrLf + messageKeys + kCrLf + kCrLf
                                                        + e.message() + kCrLf + kCrLf + QStringLiteral("NADALJEVANJE?")),
                                          mtWarning, mbYes | mbNo)
                       == mrNo)
                goOn_ = false;
            return false;
        }
    }

    void endMessage()
    {
        if (!noted_) {
            tell(QStringLiteral("Konec osveževanja ") + s_.table, mtInformation);
            return;
        }
        const QString text = (options_.checkOnly ? QStringLiteral("Konec preverjanja tabele ") : QStringLiteral("Konec osveževanja tabele "))
                             + s_.table + QStringLiteral(".       PREGLED?") + kCrLf;
        if (rfs::ShowMessageDialog(win::toCp1250(text), mtInformation, mbYes | mbNo) != mrYes)
            return;
        try {
            ShowResultFile(rez_.path());
        } catch (const std::exception &e) {
            tell(ErrorText(e), mtError);
        }
    }

    TRfsContext &ctx_;
    const TRfsStructure &s_;
    const QString structureFile_;
    const TGeneralRefreshOptions &options_;

    QString ownerPrefix_;
    QString table_;
    QStringList names_;
    QString autoColumn_;
    QList<int> master_;
    std::vector<TMasterSlot> slots_;
    QList<tipKljucTxt> keys_;
    QSet<QString> keyNames_;
    std::unique_ptr<TOracleQuery> quInsert_, quUpdate_, quDyn_, quAuto_;
    std::unique_ptr<xbase::DbfTable> dbf_;
    AutoKind autoKind_ = AutoKind::None;
    bool autoIsBlock_ = false;
    bool canUpdate_ = false;
    qlonglong next_ = -1;
    qlonglong maxNext_ = 0;
    TResultFile rez_;
    TGeneralCounters c_;
    QString mark_ = QStringLiteral("N");
    QString rowErrorText_;
    bool noted_ = false;
    bool goOn_ = true;
};

} // namespace

QString PadCharValue(const QString &value, int width, const QString &type)
{
    if (type.startsWith(QStringLiteral("VARCHAR")) || value.size() >= width)
        return value;
    return value + QString(std::min<qsizetype>(width - value.size(), 17), u' ');
}

void DeclareVariableForType(TOracleQuery &statement, const QString &name, const QString &type)
{
    std::optional<TOracleType> decided;
    if (within(type, "CHAR,VARCHAR2"))
        decided = otString;
    if (within(type, "INTEGER"))
        decided = otInteger;
    if (within(type, "NUMBER"))
        decided = otFloat;
    if (type == u"DATE")
        decided = otString;
    if (within(type, "CLOB,BLOB") || type == u"MEMO")
        decided = otString;
    if (!decided)
        tell(QStringLiteral("NAPAČEN TIP : ") + type, mtError);
    statement.declareVariable(name, decided.value_or(otString));
}

void BindDbfValue(TOracleQuery &statement, const xbase::DbfTable &dbf, const QString &name, bool pad, int width,
                  const QString &type)
{
    const QString text = dbf.text(name);
    if (within(type, "NUMBER,INTEGER")) {
        if (text.isEmpty())
            statement.setVariable(name, QVariant());
        else if (within(type, "INTEGER"))
            statement.setVariable(name, TextToIntOrZero(text));
        else
            statement.setVariable(name, TextToFloatOrZero(text));
    } else if (type == u"DATE") {
        statement.setVariable(name, text.trimmed().isEmpty() ? QVariant() : QVariant(FullDateText(text)));
    } else if (type == u"MEMO" || within(type, "CLOB,BLOB")) {
        statement.setVariable(name, text);
    } else {
        statement.setVariable(name, pad ? PadCharValue(text.left(width), width, type) : text.left(width));
    }
}

QString FullDateText(const QString &text)
{
    const QString t = text.trimmed();
    return t.size() == 10 ? t + QStringLiteral(" 00:00:00") : t;
}

bool RefreshGeneralTable(TRfsContext &ctx, const TRfsStructure &structure, const QString &structureFile,
                         const TGeneralRefreshOptions &options, TGeneralCounters *result)
{
    TGeneralRun run(ctx, structure, structureFile, options);
    return run.run(result);
}
