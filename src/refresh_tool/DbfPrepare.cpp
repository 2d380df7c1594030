/*
 * Fills DBF files from Oracle queries, creates and opens such files, and builds the SQL conditions
 * these jobs need. A prepare locks its targets, writes every row into temporaries beside them,
 * closes the temporaries and only then puts them in place, so an error during the filling leaves
 * the old files as they were. The general prepare takes its field layout from the existing DBF,
 * while the fixed sets derive theirs from Oracle's column catalogue. The fixed sets share one
 * frame: a set object holding stage and files, a master query, and detail queries run again for
 * each master row. Exceptions are caught at the outer edge of each prepare, after the stage has
 * cleaned up, and become an error message and false.
 */
#include "DbfPrepare.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/CommandLine.h"
#include "refresh_tool/RunRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Widest character column kept as a plain C field; a longer one becomes a memo in
// MapOracleTypeToDbf().
constexpr int kMaxCharWidth = 254;

void showError(const QString &text)
{
    rfs::ShowMessageDialog(win::toCp1250(text), mtError, mbOK);
}

// The DBF files a prepare writes: each into a temporary beside its target, all put in place
// together by commit(); whatever is not committed is removed. While the stage lives it holds the
// lock file "~name.lck" beside each target, so one run at a time prepares a file: a second run
// fails before it touches the first one's temporaries. The lock ends with the process, so a
// killed run leaves nothing locked; the file goes with the stage.
class TDbfStage {
public:
    TDbfStage() = default;
    // A copy would remove the same temporaries and close the same descriptors a second time.
    TDbfStage(const TDbfStage &) = delete;
    TDbfStage &operator=(const TDbfStage &) = delete;
    ~TDbfStage()
    {
        // After a successful commit() this list is empty and only the locks are left to release.
        // Otherwise each temporary goes together with its memo file: "~X.dbf" loses its last three
        // letters and gains "fpt".
        for (const auto &[target, temporary] : files_) {
            QFile::remove(temporary);
            QFile::remove(temporary.chopped(3) + QStringLiteral("fpt"));
        }
        // Removed while still held, so a run that waits on it finds it gone and makes its own.
        for (const auto &[path, fd] : locks_) {
            // Closing the descriptor releases the lock, so it has to come after the removal.
            QFile::remove(path);
            ::close(fd);
        }
    }
    // The temporary ".dbf" file that stands in for the target file, once its lock is held.
    QString add(const QString &target)
    {
        // For target "d/KA000HED" the lock is "d/~KA000HED.lck" and the temporary
        // "d/~KA000HED.dbf". Both lie in the target's own folder.
        const QFileInfo info(target);
        const QString stem = info.path() + QStringLiteral("/~") + info.completeBaseName();
        // Throws when another run holds the target. The temporary is recorded only afterwards, so
        // the destructor of a refused run cannot delete the files of the run that holds the lock.
        lock(target, stem + QStringLiteral(".lck"));
        const QString temporary = stem + QStringLiteral(".dbf");
        files_.append({target, temporary});
        return temporary;
    }
    // Every temporary must be closed by its user before this call. The list is cleared only after
    // all replacements succeeded; if one throws, the destructor still removes the temporaries that
    // are left.
    void commit()
    {
        for (const auto &[target, temporary] : files_)
            xbase::DbfTable::replace(target, temporary);
        files_.clear();
    }

private:
    // Takes the lock without waiting, or throws. It loops because another run may delete the lock
    // file between this run's open and its flock: the lock then sits on a file without a name, and
    // a third run could create and lock a new one.
    void lock(const QString &target, const QString &lockFile)
    {
        const QByteArray name = QFile::encodeName(lockFile);
        for (;;) {
            // The descriptor is not passed on to programs started with exec, which would otherwise
            // keep the lock alive after this process closed it.
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error(QStringLiteral("Cannot create file %1: %2")
                                             .arg(lockFile, QString::fromLocal8Bit(std::strerror(errno)))
                                             .toStdString());
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                throw std::runtime_error(
                    QStringLiteral("Cannot prepare %1: another run is preparing it").arg(QFileInfo(target).fileName()).toStdString());
            }
            // The lock counts only while the file is still the one of that name.
            struct stat held {};
            struct stat named {};
            // Device and inode together identify a file. If the open file and the one now under
            // the name differ, or the name is gone, this descriptor is closed and the next round
            // opens or creates the current file.
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_ino == named.st_ino
                && held.st_dev == named.st_dev) {
                locks_.append({lockFile, fd});
                return;
            }
            ::close(fd);
        }
    }

    // Target and temporary of each file not yet put in place.
    QList<QPair<QString, QString>> files_;
    // Lock file and the open descriptor that holds its lock, kept until the stage ends.
    QList<QPair<QString, int>> locks_;
};

} // namespace

// Copies one value of the query's current row into the DBF's current record. Text and numbers take
// the short way as text; other kinds are decided by the type of the fetched value. A null writes
// nothing, so the field keeps what the appended record had.
void copyColumn(xbase::DbfTable &dbf, int field, const TOracleQuery &query, int column)
{
    const ora::FieldKind kind = query.fieldKind(column);
    if (kind == ora::FieldKind::String || kind == ora::FieldKind::Number || kind == ora::FieldKind::Float) {
        if (!query.fieldIsNull(column))
            dbf.setText(field, query.field(column)); // numbers as Oracle prints them
        return;
    }
    const QVariant value = query.fieldValue(column);
    switch (value.typeId()) {
    case QMetaType::UnknownType: // null
        return;
    case QMetaType::QString:
        dbf.setText(field, value.toString());
        return;
    case QMetaType::QDateTime:
        dbf.setDateTime(field, value.toDateTime());
        return;
    case QMetaType::QByteArray:
        // Raw bytes go unconverted only into a memo field; for another field type they fall
        // through to the query's text form below.
        if (dbf.fields().at(field).type == 'M') {
            dbf.setBytes(field, value.toByteArray());
            return;
        }
        break;
    default:
        break;
    }
    dbf.setText(field, query.field(column)); // numbers as Oracle prints them
}

namespace {

// The pairs (DBF field, query column) of the named fields.
QList<QPair<int, int>> fieldPairs(const xbase::DbfTable &dbf, const TOracleQuery &query, const QStringList &names)
{
    // Looked up once before the row loop, so the general prepare does not search both name lists
    // again for each row.
    QList<QPair<int, int>> pairs;
    for (const QString &name : names)
        pairs.append({dbf.fieldIndex(name), query.fieldIndex(name)});
    return pairs;
}

// Copies by name, so the order of the columns in the query and in the DBF need not agree. Both
// sides are looked up for each row.
void copyFields(xbase::DbfTable &dbf, const TOracleQuery &query, const QStringList &names)
{
    for (const QString &name : names)
        copyColumn(dbf, dbf.fieldIndex(name), query, query.fieldIndex(name));
}

QString localFile(const TRfsContext &ctx, const QString &name)
{
    // Folder and name are joined without a separator, so the data folder has to end with its own.
    return win::localPath(ctx.dataFolder + name);
}

// The position of the filter's top-level ORDER BY (outside quotes and parentheses), or -1.
qsizetype topLevelOrderBy(const QString &filter)
{
    // The word boundaries keep names such as "reorder" from matching, since an anchored match at
    // an offset still sees the character before it.
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    // A doubled quote inside a literal flips this twice and so leaves the scan inside the literal.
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

// Rewrites an Oracle type, width and decimals in place to their DBF form, which is always C or M.
// The branches are tried in order, so a character type is tested for its width before anything
// else, and one that fits reaches the last branch with its width unchanged.
void MapOracleTypeToDbf(QString &type, int &width, int &decimals)
{
    const QString upper = type.toUpper();
    // VARCHAR2 of width 254 stays a C field of 254, while width 300 becomes a memo, whose field in
    // the record is 10 wide.
    if ((upper == u"VARCHAR2" || upper == u"CHAR" || upper == u"NVARCHAR2" || upper == u"NCHAR"
         || upper == u"VARCHAR") && width > kMaxCharWidth) {
        type = QStringLiteral("M"), width = 10, decimals = 0;
    } else if (upper == u"INTEGER" || upper == u"NUMBER") {
        // Numbers are stored as text, so decimals cost one more place for the decimal sign:
        // NUMBER(10,2) becomes C of width 11, NUMBER(10) stays at 10.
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
    // Only the first letter of the type counts, and an empty type is taken as C.
    for (const tipDBFStruktura &f : fields)
        defs.append({f.name, f.type.isEmpty() ? 'C' : f.type.at(0).toLatin1(), f.width, f.decimals});
    try {
        xbase::DbfTable::create(fileName, defs);
        return true;
    } catch (const std::exception &) {
        // The library's own error text is dropped; the message names only the file. Callers that
        // get false need not report again.
        showError(QStringLiteral("Neuspešno kreiranje tabele:") + fileName);
        return false;
    }
}

// Builds an empty DBF with the table's columns in their Oracle order, behind a leading POPRAVI
// field. An empty file name means the table's own name in the data folder; a prepare passes its
// temporary instead.
bool CreateDbfFromOracleTable(TRfsContext &ctx, const QString &owner, const QString &table, const QString &fileName)
{
    TOracleQuery quCol(&ctx.osOracle);
    quCol.setSql(QStringLiteral("select column_name, data_type, data_length, data_precision, data_scale from "
                                "all_tab_columns where owner=:upor and table_name=:tabela order by column_id"));
    quCol.declareVariable(QStringLiteral("upor"), otString);
    quCol.declareVariable(QStringLiteral("tabela"), otString);
    // The catalogue holds unquoted names in upper case, so owner and table are raised to match.
    quCol.setVariable(QStringLiteral("upor"), owner.toUpper());
    quCol.setVariable(QStringLiteral("tabela"), table.toUpper());
    quCol.execute();
    // POPRAVI has to stay field 0: the row mark is written by that position, not by name.
    QList<tipDBFStruktura> fields{{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0}};
    for (; !quCol.eof(); quCol.next()) {
        tipDBFStruktura f{quCol.field(QStringLiteral("COLUMN_NAME")), quCol.field(QStringLiteral("DATA_TYPE")), 0,
                          int(quCol.fieldAsInteger(QStringLiteral("DATA_SCALE")))};
        const qlonglong precision = quCol.fieldAsInteger(QStringLiteral("DATA_PRECISION"));
        // Numbers with a declared precision use it as their width. Columns without one, such as
        // character columns, fall back to the length in DATA_LENGTH.
        f.width = int(precision >= 1 ? precision : quCol.fieldAsInteger(QStringLiteral("DATA_LENGTH")));
        MapOracleTypeToDbf(f.type, f.width, f.decimals);
        fields.append(f);
    }
    // PrepareAhc() joins CODE_055 from another table into these rows, so the catalogue of PR908CXR
    // does not list it and the field is added by hand.
    if (table.compare(QStringLiteral("PR908CXR"), Qt::CaseInsensitive) == 0)
        fields.append({QStringLiteral("CODE_055"), QStringLiteral("C"), 10, 0});
    return CreateDbf(fileName.isEmpty() ? localFile(ctx, table) : fileName, fields);
}

bool OpenDbf(const TRfsContext &ctx, std::unique_ptr<xbase::DbfTable> &dataset, const QString &table,
             const QString &indexExpression)
{
    // An empty refusal is the sign of success; a refusal is shown here, whereas callers of
    // OpenDbfIn() get the text and decide themselves.
    const QString refusal = OpenDbfIn(ctx.dataFolder, dataset, table, indexExpression);
    if (!refusal.isEmpty())
        showError(refusal);
    return refusal.isEmpty();
}

QString OpenDbfIn(const QString &folder, std::unique_ptr<xbase::DbfTable> &dataset, const QString &table,
                  const QString &indexExpression)
{
    // Releases the table the caller had open before, which matters because the new one is opened
    // exclusively and may be the same file. It also leaves the pointer null if opening fails.
    dataset.reset();
    const QString path = win::localPath(folder + table);
    try {
        dataset = std::make_unique<xbase::DbfTable>(path, xbase::OpenMode::Exclusive);
    } catch (const std::exception &) {
        return QStringLiteral("NE MOREM ODPRETI tabele: ") + table;
    }
    if (indexExpression.isEmpty())
        return QString();
    try {
        dataset->buildIndex(path, indexExpression);
        return QString();
    } catch (const std::exception &) {
        // Here the table itself did open, so the dataset stays set although a refusal is returned.
        return QStringLiteral("NE MOREM KREIRATI indeksa: ") + table + QStringLiteral(" (") + indexExpression +
               QStringLiteral(")");
    }
}

QString DbfNameOf(const QString &name, bool detail)
{
    // With detail set, "HEAD.D1" gives "HEAD"; without it, or without a dot, the name comes back
    // whole.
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

// Refills one DBF from its Oracle table, keeping the layout the file already has, so the target
// must exist beforehand. In a replication run the caller's filter is changed as well, since it is
// passed by reference.
bool PrepareGeneralTable(TRfsContext &ctx, const TRfsStructure &structure, const QString &structureFile,
                         QString &filter, bool detail, const TRfsCounter &counter)
{
    try {
        // The last four characters, a dot and a three-letter extension, are cut from the structure
        // file's path to get the DBF's name.
        const QString target = DbfNameOf(win::localPath(structureFile).chopped(4), detail);
        TDbfStage stage;
        // The lock comes first, so the layout is read and the target replaced under the same lock.
        const QString temporary = stage.add(target);
        QList<xbase::FieldDef> fields;
        {
            // The inner block closes the exclusively opened target again as soon as its fields are
            // copied.
            const xbase::DbfTable existing(target, xbase::OpenMode::Exclusive);
            fields = existing.fields();
        }
        // Only tables that have a DATUMIPL column can be limited to the rows changed since their
        // last run; others are copied by the plain filter.
        if (ctx.replicationRun && TColumnCheck(ctx, structure.table).CheckColumnExists(QStringLiteral("DATUMIPL"), false))
            filter = WithReplicationCondition(filter, runrecords::LastRunOf(ctx, structure.table.toUpper()));
        TOracleQuery quDyn(&ctx.osOracle);
        quDyn.setReadBuffer(kPrepareReadBuffer);
        quDyn.setSql(SubstituteSchemas(ctx, QStringLiteral("select * from ") + structure.table + u' ', QStringLiteral("SQL")));
        if (!filter.isEmpty())
            quDyn.addSqlLine(filter);
        // Runs before the temporary is created, so a faulty filter fails without a file having
        // been written.
        quDyn.execute();

        xbase::DbfTable::create(temporary, fields);
        xbase::DbfTable dbf(temporary, xbase::OpenMode::Exclusive);
        QStringList names;
        for (const tipKolone &column : structure.columns)
            names.append(column.name);
        const QList<QPair<int, int>> pairs = fieldPairs(dbf, quDyn, names);
        int rows = 0;
        for (; !quDyn.eof() && !ctx.aborted(rows); quDyn.next()) {
            dbf.append();
            // Files of the non-detail kind carry the row mark in field 0; in a detail file that
            // position gets no mark.
            if (!detail)
                dbf.setText(0, QStringLiteral("*"));
            for (const auto &[field, column] : pairs)
                copyColumn(dbf, field, quDyn, column);
            // Progress is told every 100 rows and once more after the loop: 250 rows give 100, 200
            // and 250.
            if (++rows % 100 == 0 && counter)
                counter(0, rows);
        }
        // The temporary has to be closed before the stage moves it over the target.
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

// Turns a comma list into alternatives: "A%,B" gives (sifra000 like 'A%' or sifra000 like 'B').
// The outer parentheses are needed because callers append further "and" conditions that must hold
// for the whole group.
QString SksCondition(const QString &filter)
{
    // With a closing comma the last item ends like all the others.
    QString rest = filter.endsWith(u',') ? filter : filter + u',';
    QStringList items;
    while (!rest.isEmpty()) {
        const QString item = NextCommaField(rest);
        // Quotes inside an item are doubled, so O'K stays one SQL literal.
        items.append(QStringLiteral("sifra000 like '") + QString(item).replace(u'\'', QStringLiteral("''")) + u'\'');
    }
    return u'(' + items.join(QStringLiteral(" or ")) + u')';
}

namespace {

QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result.append(QString::fromLatin1(name));
    return result;
}

// The DBF files of one fixed set: made from their Oracle tables of schema TAVN into temporaries,
// filled row by row and put in place together by commit().
class TSetFiles {
public:
    // Locks, creates and opens the temporaries in the order of the names, and that order gives the
    // table numbers used by append(). It stops at the first file that cannot be created; callers
    // must check created() before using the set.
    TSetFiles(TRfsContext &ctx, const QStringList &tables, const TRfsCounter &counter)
        : ctx_(ctx), counter_(counter), counts_(tables.size(), 0)
    {
        for (const QString &table : tables) {
            const QString temporary = stage_.add(localFile(ctx, table));
            if (!CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), table, temporary)) {
                created_ = false;
                return;
            }
            files_.push_back(std::make_unique<xbase::DbfTable>(temporary, xbase::OpenMode::Exclusive));
        }
    }
    bool created() const { return created_; }
    // An open query of the set (schema names substituted).
    std::unique_ptr<TOracleQuery> query(const QString &sql, const QString &bind = QString())
    {
        // The query comes back with its text set but not executed. A bind name, if given, is
        // declared as an integer, and its value is set later by appendDetails().
        auto q = std::make_unique<TOracleQuery>(&ctx_.osOracle);
        q->setReadBuffer(kPrepareReadBuffer);
        q->setSql(SubstituteSchemas(ctx_, sql, QStringLiteral("SQL")));
        if (!bind.isEmpty())
            q->declareVariable(bind, otInteger);
        return q;
    }
    // Appends the query's row to the set's file number table: POPRAVI, then the named fields.
    void append(int table, const TOracleQuery &row, const QStringList &fields, const QString &popravi)
    {
        // The table number is the position in the constructor's list. The counter is called for
        // every row with that table's own count.
        xbase::DbfTable &dbf = *files_[size_t(table)];
        dbf.append();
        dbf.setText(0, popravi);
        copyFields(dbf, row, fields);
        if (counter_)
            counter_(table, ++counts_[table]);
    }
    void commit()
    {
        // All files are closed before the first one is put in place.
        for (auto &file : files_)
            file->close();
        stage_.commit();
    }

private:
    TRfsContext &ctx_;
    TRfsCounter counter_;
    QList<int> counts_;
    // Declared before the files on purpose: members are destroyed in reverse order, so the tables
    // are closed before the stage removes their temporaries.
    TDbfStage stage_;
    std::vector<std::unique_ptr<xbase::DbfTable>> files_;
    bool created_ = true;
};

// Runs a fixed set's prepare, telling an error to the person; true when it succeeded.
bool runSet(const std::function<bool()> &prepare)
{
    try {
        return prepare();
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
}

// Runs the detail query for the master row's integer key and appends its rows.
void appendDetails(TSetFiles &set, TOracleQuery &detail, const QString &bind, qlonglong key, int table,
                   const QStringList &fields, const QString &popravi,
                   const std::function<void(const TOracleQuery &)> &eachRow = {})
{
    // The same query object serves every master row: only the key changes before it is executed
    // again. The optional callback runs after each appended row and can start the next level down,
    // as PreparePar() does.
    detail.setVariable(bind, key);
    detail.execute();
    for (; !detail.eof(); detail.next()) {
        set.append(table, detail, fields, popravi);
        if (eachRow)
            eachRow(detail);
    }
}

// The mark written into POPRAVI of the prepared rows.
const QString kStar = QStringLiteral("*");

bool allRows(const QString &filter)
{
    // An empty filter and a single "%" both mean no restriction.
    return filter.isEmpty() || filter == u"%";
}

} // namespace

// Fills heads and values in two separate passes instead of master and detail, so both queries
// repeat the same condition. File 0 is KA000HED, file 1 is KG000SS0.
bool PrepareSks(TRfsContext &ctx, const QString &filter, const TRfsCounter &counter)
{
    return runSet([&] {
        TSetFiles set(ctx, names({"KA000HED", "KG000SS0"}), counter);
        if (!set.created())
            return false;
        const QString condition = SksCondition(filter);
        auto heads = set.query(QStringLiteral("select * from tavn.ka000hed where ") + condition +
                               (ctx.replicationRun ? QStringLiteral("\n   and stat_000='1' order by sifra000")
                                                   : QStringLiteral("\n   and type_000='S' and stat_000='1' order by sifra000")));
        auto values = set.query(QStringLiteral("select * from tavn.kg000ss0 where sifra000 in \n   (select sifra000 from "
                                               "tavn.ka000hed where ") +
                                condition +
                                QStringLiteral(" and type_000='S' and stat_000='1') \n   and stat_000='1' order by "
                                               "sifra000,kljuc000"));
        heads->execute();
        for (; !heads->eof(); heads->next())
            set.append(0, *heads, names({"SIFRA000", "DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"}), kStar);
        values->execute();
        for (; !values->eof(); values->next())
            set.append(1, *values, names({"SIFRA000", "KLJUC000", "OPIS_000", "OPIS1000"}), kStar);
        set.commit();
        return true;
    });
}

// For each form of KA900REP its lines and then its parts are fetched by the form's key. The filter
// is placed inside "in (...)" as written, so it has to be a list valid in SQL: "1,2" gives
// "sifra900 in (1,2) and stat_900='1'".
bool PrepareObr(TRfsContext &ctx, const QString &filter, const TRfsCounter &counter)
{
    return runSet([&] {
        TSetFiles set(ctx, names({"KA900REP", "KA901RAT", "KA902RPR"}), counter);
        if (!set.created())
            return false;
        const QString condition = allRows(filter) ? QString() : QStringLiteral("sifra900 in (") + filter + QStringLiteral(") and ");
        auto forms = set.query(QStringLiteral("select * from tavn.ka900rep where ") + condition +
                               QStringLiteral("stat_900='1' order by sifra900"));
        const QString bind = QStringLiteral("sifra900");
        auto lines = set.query(QStringLiteral("select * from tavn.ka901rat where sifra900=:sifra900 and stat_901='1' order by sifra901"), bind);
        auto parts = set.query(QStringLiteral("select * from tavn.ka902rpr where sifra900=:sifra900 and stat_902='1' order by sifra902"), bind);
        forms->execute();
        for (; !forms->eof(); forms->next()) {
            set.append(0, *forms, names({"SIFRA900", "DESC_900", "LEFT_900", "TOP_900", "RELX_900", "RELY_900"}), kStar);
            const qlonglong form = forms->fieldAsInteger(QStringLiteral("SIFRA900"));
            appendDetails(set, *lines, bind, form, 1,
                          names({"SIFRA900", "SIFRA901", "TYPE_901", "AXISX901", "AXISY901", "LENG_901", "PICT_901",
                                 "FONT_901", "COND_901", "ORDIN901", "DEFLT901", "INFO901", "DESC_901"}),
                          kStar);
            appendDetails(set, *parts, bind, form, 2,
                          names({"SIFRA900", "SIFRA902", "DESC_902", "INIT_902", "LEFT_902", "TOP__902", "RELX_902",
                                 "RELY_902"}),
                          kStar);
            ctx.aborted(0);
        }
        set.commit();
        return true;
    });
}

// Three levels: each parameter, its values, and for each value its extensions. filter007 must
// bring its own "where" unless it means all rows, whereas filter107 is a bare condition, with "%"
// standing for none.
bool PreparePar(TRfsContext &ctx, const QString &filter007, const QString &filter107, bool onlyDefault,
                const TRfsCounter &counter)
{
    return runSet([&] {
        TSetFiles set(ctx, names({"KA007PAR", "PR107PAR", "PR207EXT"}), counter);
        if (!set.created())
            return false;
        const bool by107 = filter107 != u"%";
        // The condition on values is used twice: here it limits the value rows, and in params107
        // it limits the parameters to those with at least one matching value.
        const QString values107 = by107 ? QStringLiteral(" and ") + filter107 + u' ' : QString();
        const QString params107 =
            by107 ? QStringLiteral(" and sifra007 in (select sifra007 from pr107par where ") + filter107 + u')' : QString();
        const QString ending = allRows(filter007) ? QStringLiteral(" where stat_007='1' ") + params107
                                                  : u' ' + filter007 + QStringLiteral(" and stat_007='1' ") + params107;
        auto params = set.query(QStringLiteral("select * from tavn.ka007par ") + ending + QStringLiteral(" order by sifra007"));
        // onlyDefault narrows the value rows alone; a parameter without such a row is still
        // written.
        auto values = set.query(QStringLiteral("select * from tavn.pr107par where sifra007=:sifra007 and stat_107='1' ") +
                                    (onlyDefault ? QStringLiteral(" and depen107='0000' ") : QString()) + values107 +
                                    QStringLiteral("  order by sifra107"),
                                QStringLiteral("sifra007"));
        auto extensions = set.query(
            QStringLiteral("select * from tavn.pr207ext where sifra107=:sifra107 and stat_207='1' order by sifra107"),
            QStringLiteral("sifra107"));
        const QStringList valueFields = names({"SIFRA007", "APP__007", "CLASS007", "ATTR_007", "DEPEN107", "WKSID107",
                                               "SIFRAX31", "USERDEF1", "TIP__X31", "SIFRA107", "VAL1_107", "DATUMIPL",
                                               "USER_IPL"});
        params->execute();
        for (; !params->eof(); params->next()) {
            set.append(0, *params,
                       names({"ATTR_007", "SIFRA007", "APP__007", "CLASS007", "DESC_007", "DEPEN007", "PCODE007",
                              "DESCL007", "DATUMIPL", "USER_IPL"}),
                       kStar);
            appendDetails(set, *values, QStringLiteral("sifra007"), params->fieldAsInteger(QStringLiteral("SIFRA007")), 1,
                          valueFields, kStar, [&](const TOracleQuery &value) {
                              // Runs while the values query is part-way through its rows, which
                              // works because the extensions have a query object of their own.
                              appendDetails(set, *extensions, QStringLiteral("sifra107"),
                                            value.fieldAsInteger(QStringLiteral("SIFRA107")), 2,
                                            names({"SIFRA107", "VAL1_207", "DATUMIPL", "USER_IPL"}), kStar);
                          });
            ctx.aborted(0);
        }
        set.commit();
        return true;
    });
}

// Each definition brings its texts from I_XML_X03 behind it. The update flag decides only the mark
// in POPRAVI, "*" or empty, for the rows of both files.
bool PrepareAhc(TRfsContext &ctx, const QString &filter, bool update, const TRfsCounter &counter)
{
    return runSet([&] {
        TSetFiles set(ctx, names({"PR908CXR", "I_XML_X03"}), counter);
        if (!set.created())
            return false;
        const QString popravi = update ? kStar : QString();
        const QString condition = allRows(filter) ? QString() : QStringLiteral("code_908 in (") + filter + QStringLiteral(") and");
        // The join supplies CODE_055 for the field added in CreateDbfFromOracleTable(). Being an
        // inner join, it leaves out definitions without a matching row in ka055hc0. A filter goes
        // into "in (...)" as written, so character codes must come with their quotes.
        auto definitions = set.query(QStringLiteral("select cxr.*,hc.code_055 from tavn.pr908cxr cxr, tavn.ka055hc0 hc where ") +
                                     condition +
                                     QStringLiteral(" stat_908='1' and code_908 IS NOT NULL  and hc.sifra055=cxr.sifra055 "
                                                    "order by sifra908"));
        auto texts = set.query(QStringLiteral("select * from tavn.i_xml_x03 where sifrax03=:sifrax03 and stat_x03='1' "),
                               QStringLiteral("sifrax03"));
        definitions->execute();
        for (; !definitions->eof(); definitions->next()) {
            set.append(0, *definitions,
                       names({"SIFRA908", "SIFRD908", "SIFRA055", "SIFRAX03", "DESC_908", "TYPE_908", "FILTR908",
                              "DATE_908", "STAT_908", "DATUMIPL", "USER_IPL", "CODE_908", "CODE_055"}),
                       popravi);
            // A definition without a SIFRAX03 has no key to look up, so the texts query is not run
            // for it.
            if (!definitions->fieldIsNull(QStringLiteral("SIFRAX03")))
                appendDetails(set, *texts, QStringLiteral("sifrax03"), definitions->fieldAsInteger(QStringLiteral("SIFRAX03")),
                              1, names({"SIFRAX03", "TYPE_X03", "XML__003", "STAT_X03", "DATUMIPL", "USER_IPL"}), popravi);
            ctx.aborted(0);
        }
        set.commit();
        return true;
    });
}
