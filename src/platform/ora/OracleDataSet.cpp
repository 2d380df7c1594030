/*
 * Holds the rows of an Oracle query as a Qt table model that can be moved through, edited and
 * written back. open() runs the query in readOpening() and puts the result in place in
 * showOpening(); further rows are fetched as moving or a view asks for them. An edit lives in
 * editing_ until post(), which writes it by ROWID or, with cached updates, keeps it on the row
 * until applyUpdates(). Fetched values stay packed in raw buffers, and value() lays pending
 * changes over them. The signals sent on moving also make detail datasets read again.
 */
#include "platform/ora/OracleDataSet.h"

#include "platform/ora/OracleDates.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/pg/SqlTokenizer.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

using Guard = TSessionGuard;

namespace {
// The block size of the rows as read.
const size_t kChunkSize = 256 * 1024;

// Strings and memos: compared as text by LIKE.
bool isTextKind(ora::FieldKind k)
{
    return k == ora::FieldKind::String || k == ora::FieldKind::Memo;
}
} // namespace

struct TOracleDataSet::Change {
    enum Kind { Inserted, Modified } kind = Modified;
    quint64 seq = 0;
    // values and changed have one entry per field. The bit tells a field set to null from one not
    // touched: both hold an empty value, but an update writes the first and leaves the second
    // alone.
    std::vector<QVariant> values;
    QBitArray changed;

    Change(Kind k, int fields) : kind(k), values(size_t(fields)), changed(fields) {}
    bool any() const { return changed.count(true) > 0; }
};

namespace {

// A packed row: the end offset of each field's bytes (quint32 each), a bit per field for NULL,
// then the bytes (UTF-8 text, or the raw bytes of a binary field).
struct PackedField {
    bool isNull = true;
    QByteArray bytes;
};

char *packFields(const std::vector<PackedField> &fields)
{
    // Three fields "AB", NULL and "C" give the end offsets 2, 2 and 3, one byte of NULL bits with
    // bit 1 set, and the bytes "ABC" from offset 13 (3 * 4 + 1). packRow() builds the same layout
    // and packedBytes() reads it, so the three must change together.
    const size_t n = fields.size();
    const size_t head = n * sizeof(quint32) + (n + 7) / 8;
    size_t total = head;
    for (const PackedField &f : fields)
        total += size_t(f.bytes.size());
    // At least one byte is asked for because malloc(0) may return null, and a null buffer means a
    // row that has nothing from the server.
    char *buf = static_cast<char *>(std::malloc(qMax<size_t>(total, 1)));
    auto *nulls = reinterpret_cast<quint8 *>(buf + n * sizeof(quint32));
    std::memset(nulls, 0, (n + 7) / 8);
    quint32 at = 0;
    for (size_t c = 0; c < n; ++c) {
        if (fields[c].isNull)
            nulls[c / 8] |= quint8(1u << (c % 8));
        std::memcpy(buf + head + at, fields[c].bytes.constData(), size_t(fields[c].bytes.size()));
        at += quint32(fields[c].bytes.size());
        std::memcpy(buf + c * sizeof(quint32), &at, sizeof at);
    }
    return buf;
}

// The bytes of field col of a packed row of n fields; false for NULL.
bool packedBytes(const char *buf, int n, int col, const char *&data, int &len)
{
    const auto *nulls = reinterpret_cast<const quint8 *>(buf + size_t(n) * sizeof(quint32));
    if (nulls[col / 8] & (1u << (col % 8)))
        return false;
    // Field 0 has no predecessor, so its start stays 0; a later field starts where the one before
    // it ends.
    quint32 start = 0, end = 0;
    if (col > 0)
        std::memcpy(&start, buf + size_t(col - 1) * sizeof(quint32), sizeof start);
    std::memcpy(&end, buf + size_t(col) * sizeof(quint32), sizeof end);
    // The pointer leads into the row's buffer and is good only as long as that buffer lives. A
    // length of 0 with the result true is an empty value, not NULL.
    data = buf + size_t(n) * sizeof(quint32) + size_t(n + 7) / 8 + start;
    len = int(end - start);
    return true;
}

QStringList splitFields(const QString &list)
{
    // Blank pieces are dropped before positions are counted, so " DEPT; ;NO " gives DEPT and NO.
    // Master and detail fields are paired by these positions.
    QStringList out;
    for (const QString &s : list.split(u';', Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

bool isClauseWord(const QString &w)
{
    // Used in two ways: such a word after a table name is not its alias, and outside parentheses
    // it ends the FROM or WHERE part.
    static const QStringList words = {
        QStringLiteral("WHERE"),     QStringLiteral("GROUP"),   QStringLiteral("ORDER"), QStringLiteral("HAVING"),
        QStringLiteral("CONNECT"),   QStringLiteral("START"),   QStringLiteral("UNION"), QStringLiteral("MINUS"),
        QStringLiteral("INTERSECT"), QStringLiteral("FOR")};
    return words.contains(w);
}

bool isJoinWord(const QString &w)
{
    static const QStringList words = {QStringLiteral("JOIN"),  QStringLiteral("INNER"),   QStringLiteral("LEFT"),
                                      QStringLiteral("RIGHT"), QStringLiteral("FULL"),    QStringLiteral("CROSS"),
                                      QStringLiteral("NATURAL"), QStringLiteral("ON"),    QStringLiteral("OUTER")};
    return words.contains(w);
}

EOracleError notModifiable()
{
    return EOracleError(0, QStringLiteral("Cannot modify a read-only dataset"));
}

} // namespace

TOracleDataSet::TOracleDataSet(QObject *parent) : QAbstractTableModel(parent)
{
}

TOracleDataSet::TOracleDataSet(TOracleSession *session, QObject *parent) : QAbstractTableModel(parent), session_(session)
{
}

TOracleDataSet::~TOracleDataSet()
{
    // Frees without the signals of close(). The rows hold plain pointers, so clearRows() has to
    // run before the containers go away.
    cursor_.reset();
    clearRows();
}

void TOracleDataSet::setSession(TOracleSession *session)
{
    // Closes while session_ still names the old session, whose lock is needed for closing the
    // cursor.
    close();
    session_ = session;
}

void TOracleDataSet::setSql(const QString &sql)
{
    // Conditions typed for the old statement are dropped with it, since they belong to its fields.
    // Declared variables stay.
    close();
    sql_ = sql;
    qbeActive_ = false;
    qbeValues_.clear();
}

void TOracleDataSet::addSqlLine(const QString &line)
{
    close();
    if (!sql_.isEmpty())
        sql_ += u'\n';
    sql_ += line;
}

// ---------------------------------------------------------------------------------------------
// Variables

void TOracleDataSet::declareVariable(const QString &name, TOracleType type)
{
    // Names are kept in upper case without the colon, so ":Dept", "dept" and "DEPT" are one
    // variable. The other variable methods bring a name into the same form.
    const QString n = (name.startsWith(u':') ? name.mid(1) : name).toUpper();
    for (ora::Variable &v : vars_)
        if (v.name == n) {
            // Declaring a known name again changes its type and clears its value, so declare first
            // and set afterwards.
            v.type = type;
            v.value = QVariant();
            return;
        }
    ora::Variable v;
    v.name = n;
    v.type = type;
    vars_ << v;
}

void TOracleDataSet::deleteVariables()
{
    vars_.clear();
}

bool TOracleDataSet::hasVariable(const QString &name) const
{
    const QString n = (name.startsWith(u':') ? name.mid(1) : name).toUpper();
    return std::any_of(vars_.cbegin(), vars_.cend(), [&](const ora::Variable &v) { return v.name == n; });
}

void TOracleDataSet::setVariable(const QString &name, const QVariant &value)
{
    const QString n = (name.startsWith(u':') ? name.mid(1) : name).toUpper();
    for (ora::Variable &v : vars_)
        if (v.name == n) {
            v.value = value;
            return;
        }
    // Setting does not declare: an unknown name is an error here, unlike in takeMasterValues(),
    // which declares what it needs.
    throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(n));
}

QVariant TOracleDataSet::getVariable(const QString &name) const
{
    const QString n = (name.startsWith(u':') ? name.mid(1) : name).toUpper();
    for (const ora::Variable &v : vars_)
        if (v.name == n)
            return v.value;
    throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(n));
}

QList<ora::Variable> TOracleDataSet::userVariables() const
{
    // Works on a copy, so that callers can append their own binds and a cursor left in a variable
    // is not handed to the next statement; vars_ keeps its own.
    QList<ora::Variable> vars = vars_;
    for (ora::Variable &v : vars)
        v.cursor.reset();
    return vars;
}

// ---------------------------------------------------------------------------------------------
// Opening and reading

TOracleSession &TOracleDataSet::requireSession() const
{
    if (!session_ || !session_->isConnected())
        throw EOracleError(3114, EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
    return *session_;
}

void TOracleDataSet::fail(const EOracleError &e)
{
    // Remembers where the statement failed, for callers that see the exception too late or not at
    // all, as in fetchMore() and setData().
    errorLine_ = e.errorLine();
    errorPosition_ = e.errorPosition();
}

void TOracleDataSet::open()
{
    // The old rows go before the new query runs, so after a failed query the dataset is closed and
    // does not show old data.
    close();
    showOpening(readOpening());
}

TOracleDataSet::Opening TOracleDataSet::readOpening()
{
    requireSession();
    // The master's values must be in vars_ before the copy below is taken, otherwise the detail
    // would be read with the values of the previous master row.
    if (master_)
        takeMasterValues();
    QString text = sql_;
    QList<ora::Variable> vars = userVariables();
    if (qbeActive_) {
        QStringList conditions;
        // The longer operators stand before their first characters: ">=10" has to match ">=" and
        // leave "10", not ">" and leave "=10".
        static const char *const ops[] = {"<>", "!=", ">=", "<=", "=", ">", "<"};
        for (int i = 0; i < qbeValues_.size() && i < qbeFields_.size(); ++i) {
            const QString v = qbeValues_[i].trimmed();
            if (v.isEmpty() || qbeFields_[i] == u"ROWID")
                continue;
            QString op = QStringLiteral("="), value = v;
            for (const char *o : ops)
                if (v.startsWith(QLatin1String(o))) {
                    op = QLatin1String(o);
                    value = v.mid(int(std::strlen(o))).trimmed();
                    break;
                }
            QString column = columnRef(qbeFields_[i]);
            // A wildcard turns equality into LIKE, with or without a typed "=": "A%" becomes LIKE
            // with the value A%. Fields that are not text are compared through TO_CHAR.
            // fieldNames_ and kinds_ still describe the last opening here, because close() does
            // not clear them.
            if (op == u"=" && (value.contains(u'%') || value.contains(u'_'))) {
                op = QStringLiteral("LIKE");
                const int k = fieldIndex(qbeFields_[i]);
                if (k >= 0 && !isTextKind(kinds_[size_t(k)]))
                    column = QStringLiteral("TO_CHAR(") + column + u')';
            }
            // The typed value goes in as a bind and not into the text, so quotes in it need no
            // treatment. The number in the name is the field's position, which keeps the binds
            // apart.
            ora::Variable var;
            var.name = QStringLiteral("TAVR_QBE%1").arg(i);
            var.type = otString;
            var.value = value;
            vars << var;
            conditions << column + u' ' + op + QStringLiteral(" :") + var.name;
        }
        // The statement becomes an inner query, so the conditions apply to its result columns and
        // its own WHERE, GROUP BY or ORDER BY need not be taken apart.
        if (!conditions.isEmpty())
            text = QStringLiteral("SELECT * FROM (\n") + sql_ + QStringLiteral("\n) WHERE ")
                   + conditions.join(QStringLiteral(" AND "));
    }
    return readCursor(text, vars);
}

TOracleDataSet::Opening TOracleDataSet::readCursor(const QString &text, QList<ora::Variable> vars)
{
    // Clears the position of an earlier error, so that after a success the old place is not
    // reported.
    errorLine_ = errorPosition_ = 0;
    Opening opening;
    // The lock covers both the opening and the first fetch, since both use the session's
    // connection.
    Guard g(session_->lock());
    try {
        opening.cursor = session_->connection().openCursor(text, vars);
        opening.first = opening.cursor->fetch(queryAllRecords_ ? 0 : readBuffer_);
    } catch (const EOracleError &e) {
        fail(e);
        throw;
    }
    // The format travels with the rows, because showOpening() packs and later reads date texts
    // with it.
    opening.dateFormat = session_->dateFormat();
    return opening;
}

void TOracleDataSet::showOpening(Opening opening)
{
    // Does nothing when open() has closed already; it is needed when rows are still shown. From
    // here to the end of the reset the fields, the rows and the position change together, so a
    // view does not see new rows under old columns.
    close();
    const std::shared_ptr<ora::ResultSet> first = std::move(opening.first);
    cursor_ = std::move(opening.cursor);
    dateFormat_ = opening.dateFormat;
    beginResetModel();
    clearRows();
    fieldNames_.clear();
    kinds_.clear();
    for (int c = 0; c < first->fieldCount(); ++c) {
        fieldNames_ << first->fieldName(c);
        kinds_.push_back(first->fieldKind(c));
    }
    rows_.reserve(size_t(first->rowCount()));
    for (int r = 0; r < first->rowCount(); ++r)
        rows_.push_back(Row{packRow(*first, r, false), nullptr});
    // Without a field named ROWID this is -1 and canModify() is false, which makes the dataset
    // read-only.
    rowidField_ = fieldIndex(QStringLiteral("ROWID"));
    state_ = dsBrowse;
    // With rows both positions are at the first one, and bof_ is true while eof_ is false. An
    // empty result sets both flags and has no current row.
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    endResetModel();
    rowsProcessed_ = cursor_->rowsProcessed();
    parseUpdatingTable();
    emit stateChanged(state_);
    emit afterOpen();
    emit afterScroll();
}

void TOracleDataSet::clearRows()
{
    // A row buffer is freed by its origin: one from own allocation is in owned_, one as read lies
    // inside a block of chunks_. This covers the buffers kept in deleted_ too, so they are not
    // freed one by one. Cached changes that were not applied are lost here.
    for (Row &r : rows_)
        delete r.change;
    rows_.clear();
    deleted_.clear();
    for (char *buf : owned_)
        std::free(buf);
    owned_.clear();
    for (char *chunk : chunks_)
        std::free(chunk);
    chunks_.clear();
    chunkUsed_ = 0;
    editing_.reset();
    editingNewRow_ = false;
    modified_ = false;
}

void TOracleDataSet::close()
{
    // With nothing open there are no signals either, so the second close() during an opening stays
    // silent.
    if (state_ == dsInactive && rows_.empty() && !cursor_)
        return;
    if (cursor_) {
        try {
            if (session_) {
                Guard g(session_->lock());
                cursor_->close();
            }
        } catch (const EOracleError &) {
            // The connection is gone: nothing is left to close.
        }
        cursor_.reset();
    }
    // The field names and kinds are left as they are; enterQBE() and the query conditions use them
    // after closing.
    beginResetModel();
    clearRows();
    state_ = dsInactive;
    current_ = -1;
    bof_ = eof_ = true;
    endResetModel();
    emit stateChanged(state_);
    emit afterClose();
    emit afterScroll();
}

void TOracleDataSet::refresh()
{
    // Goes back to the same row number, not to the same record: when rows were added or removed
    // before it, another record is current.
    const int row = current_;
    open();
    if (row > 0)
        moveBy(row);
}

int TOracleDataSet::fetchRows(int count)
{
    // A return of 0 means that nothing was added, which the loops in moveBy(), last() and append()
    // take as their end.
    if (!cursor_ || cursor_->atEnd() || state_ == dsQBE)
        return 0;
    if (!session_)
        throw EOracleError(3114, EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
    std::shared_ptr<ora::ResultSet> rs;
    {
        // The lock is held for the fetch alone and released before the model signals, whose
        // receivers may use the session themselves.
        Guard g(session_->lock());
        rs = cursor_->fetch(count);
    }
    const int n = rs->rowCount();
    if (n == 0)
        return 0;
    // The new rows go behind the present ones, so existing row numbers and current_ stay valid.
    const int at = int(rows_.size());
    beginInsertRows({}, at, at + n - 1);
    for (int r = 0; r < n; ++r)
        rows_.push_back(Row{packRow(*rs, r, false), nullptr});
    endInsertRows();
    return n;
}

char *TOracleDataSet::packRow(const ora::ResultSet &rs, int row, bool own)
{
    // Built in a reused buffer, then copied into one block of the exact size.
    const int n = rs.fieldCount();
    const size_t head = size_t(n) * sizeof(quint32) + size_t(n + 7) / 8;
    // The string keeps its capacity from row to row, which saves an allocation for each field. It
    // is one per thread, so datasets in different threads do not share it.
    thread_local std::string scratch;
    scratch.assign(head, '\0');
    for (int c = 0; c < n; ++c) {
        if (rs.isNull(row, c)) {
            scratch[size_t(n) * sizeof(quint32) + size_t(c) / 8] |= char(1u << (c % 8));
        } else if (rs.fieldKind(c) == ora::FieldKind::Binary) {
            const QByteArray b = rs.value(row, c).toByteArray();
            scratch.append(b.constData(), size_t(b.size()));
        } else if (datesWithTimes_ && rs.fieldKind(c) == ora::FieldKind::Date) {
            scratch.append(dateTimeDisplayText(rs.value(row, c).toDateTime(), dateFormat_).toStdString());
        } else {
            rs.appendText(row, c, scratch);
        }
        // Ends are counted from behind the head, as packedBytes() expects. The address is taken
        // anew for each field because append() may have moved the string's memory.
        const quint32 end = quint32(scratch.size() - head);
        std::memcpy(scratch.data() + size_t(c) * sizeof(quint32), &end, sizeof end);
    }
    // A row that may be replaced singly gets its own block; fetched rows go into the shared ones,
    // which cannot be freed in part.
    char *buf = own ? ownBuffer(static_cast<char *>(std::malloc(qMax<size_t>(scratch.size(), 1))))
                    : chunkBuffer(scratch.size());
    std::memcpy(buf, scratch.data(), scratch.size());
    return buf;
}

char *TOracleDataSet::chunkBuffer(size_t size)
{
    // Rows as read live side by side in large blocks, freed when the dataset closes.
    const size_t aligned = (size + 7) & ~size_t(7);
    // A row larger than the block size gets a block of its own length. chunkUsed_ is then at or
    // above the limit, so the next row starts a new block.
    if (chunks_.empty() || chunkUsed_ + aligned > kChunkSize) {
        const size_t bytes = qMax(aligned, kChunkSize);
        chunks_.push_back(static_cast<char *>(std::malloc(bytes)));
        chunkUsed_ = 0;
    }
    char *p = chunks_.back() + chunkUsed_;
    chunkUsed_ += aligned;
    return p;
}

char *TOracleDataSet::ownBuffer(char *buf)
{
    owned_.insert(buf);
    return buf;
}

void TOracleDataSet::releaseBuffer(char *buf)
{
    // A pointer into a shared block is not in owned_ and is left alone, so callers may pass a row
    // buffer of either origin, or null.
    if (buf && owned_.erase(buf))
        std::free(buf);
}

QVariant TOracleDataSet::convertText(const QString &text, int col) const
{
    switch (kinds_[size_t(col)]) {
    case ora::FieldKind::Number: {
        bool ok = false;
        // Whole numbers are tried first because a double holds about 15 digits exactly:
        // 9007199254740993 would come back as 9007199254740992.
        const qlonglong i = text.toLongLong(&ok);
        if (ok)
            return i;
        return text.toDouble();
    }
    case ora::FieldKind::Float: return text.toDouble();
    case ora::FieldKind::Date: {
        const QDateTime d = datesWithTimes_ ? dateTimeFromDisplayText(text, dateFormat_)
                                            : QDateTime::fromString(text, qtDateFormat(dateFormat_));
        // A text that does not fit the date format is returned as text, so the value is still seen
        // and not turned into null.
        return d.isValid() ? QVariant(d) : QVariant(text);
    }
    case ora::FieldKind::String:
    case ora::FieldKind::Binary:
    case ora::FieldKind::Memo:
    case ora::FieldKind::Other: break;
    }
    return text;
}

QVariant TOracleDataSet::unpack(const char *buf, int col) const
{
    const char *data = nullptr;
    int len = 0;
    // NULL becomes an invalid value, while an empty text that is not NULL becomes an empty string.
    if (!packedBytes(buf, fieldCount(), col, data, len))
        return QVariant();
    if (kinds_[size_t(col)] == ora::FieldKind::Binary)
        return QByteArray(data, len);
    return convertText(QString::fromUtf8(data, len), col);
}

QString TOracleDataSet::displayText(const QVariant &v, int col) const
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return datesWithTimes_ ? dateTimeDisplayText(v.toDateTime(), dateFormat_)
                               : v.toDateTime().toString(qtDateFormat(dateFormat_));
    if (kinds_[size_t(col)] == ora::FieldKind::Binary)
        return QStringLiteral("(BLOB)");
    // Fifteen digits hide the rounding of binary fractions, so 0.1 + 0.2 shows as 0.3. bindOf()
    // uses 17 for writing, where the exact value matters.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QVariant TOracleDataSet::value(int row, int col) const
{
    if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= fieldCount())
        return QVariant();
    // The newest layer wins: first the edit in progress on the current row, then a cached change,
    // then the row as read. A new row has no buffer, so its untouched fields are null.
    if (row == current_ && editing_ && editing_->changed.testBit(col))
        return editing_->values[size_t(col)];
    const Row &r = rows_[size_t(row)];
    if (r.change && r.change->changed.testBit(col))
        return r.change->values[size_t(col)];
    return r.buf ? unpack(r.buf, col) : QVariant();
}

QString TOracleDataSet::text(int row, int col) const
{
    if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= fieldCount())
        return QString();
    const Row &r = rows_[size_t(row)];
    const bool overlaid = (row == current_ && editing_ && editing_->changed.testBit(col))
                          || (r.change && r.change->changed.testBit(col));
    // A field without a pending change is returned in the very text it was packed with, without a
    // conversion there and back. Changed values and binary fields need displayText().
    if (overlaid || !r.buf || kinds_[size_t(col)] == ora::FieldKind::Binary)
        return displayText(value(row, col), col);
    const char *data = nullptr;
    int len = 0;
    return packedBytes(r.buf, fieldCount(), col, data, len) ? QString::fromUtf8(data, len) : QString();
}

QString TOracleDataSet::cellText(int row, int col) const
{
    // The placeholder keeps long texts out of the grid; text() still returns the content, and
    // data() gives that to an editor. The column must be a valid one, as kinds_ is read before any
    // range check.
    if (kinds_[size_t(col)] == ora::FieldKind::Memo && !value(row, col).isNull())
        return QStringLiteral("(MEMO)");
    return text(row, col);
}

int TOracleDataSet::fieldIndex(const QString &name) const
{
    // Case does not matter, and with duplicate names the first field is found.
    for (int c = 0; c < fieldNames_.size(); ++c)
        if (fieldNames_[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

static int requireField(const TOracleDataSet &ds, const QString &name)
{
    const int c = ds.fieldIndex(name);
    if (c < 0)
        throw EOracleError(0, QStringLiteral("Field '%1' not found").arg(name.toUpper()));
    return c;
}

QVariant TOracleDataSet::fieldValue(const QString &name) const
{
    const int c = requireField(*this, name);
    // While conditions are being entered there is no record, so the typed condition stands in for
    // the value.
    if (state_ == dsQBE)
        return qbeValues_.value(c);
    return value(current_, c);
}

QString TOracleDataSet::fieldText(const QString &name) const
{
    const int c = requireField(*this, name);
    if (state_ == dsQBE)
        return qbeValues_.value(c);
    return text(current_, c);
}

bool TOracleDataSet::fieldIsNull(const QString &name) const
{
    // An empty string counts as null, as Oracle itself treats it.
    const QVariant v = fieldValue(name);
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

void TOracleDataSet::setFieldValue(const QString &name, const QVariant &v)
{
    const int c = requireField(*this, name);
    // Conditions are kept as typed and need neither edit mode nor a table that can be written.
    if (state_ == dsQBE) {
        qbeValues_[c] = v.toString();
        emit dataChanged(index(0, c), index(0, c));
        emit fieldChanged(c);
        return;
    }
    if (!isEditing())
        throw EOracleError(0, QStringLiteral("Dataset not in edit or insert mode"));
    // Empty input is stored as null, but its bit is still set, so an update writes the NULL.
    const bool empty = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    editing_->values[size_t(c)] = empty ? QVariant() : v;
    editing_->changed.setBit(c);
    // This flag decides in checkBrowseMode() whether leaving the row posts or drops the edit.
    modified_ = true;
    emit dataChanged(index(current_, c), index(current_, c));
    emit fieldChanged(c);
}

// ---------------------------------------------------------------------------------------------
// Moving

void TOracleDataSet::moveTo(int row)
{
    if (row == current_)
        return;
    current_ = row;
    emit afterScroll();
}

bool TOracleDataSet::setCurrentRow(int row)
{
    if (state_ == dsInactive || state_ == dsQBE || row < 0)
        return false;
    // While rows are inserted or removed a view may move its own current index and call back here;
    // current_ is then set by the code doing the change, so the request is accepted without
    // effect.
    if (row == current_ || reshaping_)
        return true;
    // The target may not have been read yet. Fetching stops when the row exists or the cursor
    // gives nothing more.
    while (row >= int(rows_.size()) && fetchRows(readBuffer_) > 0) {
    }
    if (row >= int(rows_.size()))
        return false;
    // Leaving the row can post or cancel it. With an untouched new row 3 and target 5, the cancel
    // removes row 3, and the record wanted is then row 4.
    const size_t rowsBefore = rows_.size();
    const int from = current_;
    checkBrowseMode();
    // A new row dropped above the target moved it up.
    if (rows_.size() < rowsBefore && from < row)
        --row;
    bof_ = eof_ = false;
    moveTo(row);
    return true;
}

int TOracleDataSet::moveBy(int distance)
{
    if (state_ == dsInactive || state_ == dsQBE)
        return 0;
    // Comes before the target is worked out, because a cancelled new row changes both current_ and
    // the number of rows. A failing post throws, and the position stays.
    if (distance != 0)
        checkBrowseMode();
    if (rows_.empty()) {
        bof_ = eof_ = true;
        return 0;
    }
    int target = current_ + distance;
    // Asks for at least the rows missing up to the target, so a far jump does not need one fetch
    // per buffer.
    if (distance > 0)
        while (target >= int(rows_.size()) && fetchRows(qMax(readBuffer_, target - int(rows_.size()) + 1)) > 0) {
        }
    const int last = int(rows_.size()) - 1;
    // The flags tell that a move went over the edge, not that it reached the last row. With 3 rows
    // and current row 2, next() aims at 3, sets eof_ and stays on row 2, so a loop until eof_
    // handles the last row too.
    bof_ = target < 0 || (distance < 0 && target <= 0 && current_ == 0);
    eof_ = target > last;
    target = qBound(0, target, last);
    if (distance > 0)
        bof_ = false;
    if (distance < 0)
        eof_ = false;
    const int moved = target - current_;
    moveTo(target);
    return moved;
}

void TOracleDataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (modified_)
        post();
    else
        cancel();
}

void TOracleDataSet::first()
{
    if (state_ == dsInactive || state_ == dsQBE)
        return;
    checkBrowseMode();
    bof_ = true;
    eof_ = rows_.empty();
    if (!rows_.empty())
        moveTo(0);
}

void TOracleDataSet::prior()
{
    moveBy(-1);
}

void TOracleDataSet::next()
{
    moveBy(1);
}

void TOracleDataSet::last()
{
    if (state_ == dsInactive || state_ == dsQBE)
        return;
    checkBrowseMode();
    // The last row is known only when the cursor is exhausted, so the rest is read first.
    while (fetchRows(0) > 0) {
    }
    eof_ = true;
    bof_ = rows_.empty();
    if (!rows_.empty())
        moveTo(int(rows_.size()) - 1);
}

// ---------------------------------------------------------------------------------------------
// Editing

bool TOracleDataSet::canModify() const
{
    // Writing needs both a ROWID among the fields, to address the row, and a table name found by
    // parseUpdatingTable().
    return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !readOnly_ && rowidField_ >= 0
           && !table_.isEmpty();
}

void TOracleDataSet::setState(TDataSetState s)
{
    // An unchanged state sends no signal; cancel() relies on knowing this.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void TOracleDataSet::edit()
{
    if (isEditing())
        return;
    if (!canModify())
        throw notModifiable();
    // There is no record to change in an empty dataset, so editing starts a new one.
    if (rows_.empty()) {
        insert();
        return;
    }
    // The row itself is not touched: the edit is a separate layer, and dropping it in cancel()
    // brings the old values back.
    editing_ = std::make_unique<Change>(Change::Modified, fieldCount());
    editingNewRow_ = false;
    modified_ = false;
    setState(dsEdit);
    emit afterEdit();
}

void TOracleDataSet::beginInsert(int at)
{
    // Keeps setCurrentRow() from acting on calls that views make during the insertion, while
    // current_ still has its old meaning.
    reshaping_ = true;
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, Row{});
    endInsertRows();
    reshaping_ = false;
    current_ = at;
    editing_ = std::make_unique<Change>(Change::Inserted, fieldCount());
    editingNewRow_ = true;
    // Stays false even when master values are filled in below, so a new detail row the user leaves
    // untouched is dropped and not written.
    modified_ = false;
    bof_ = eof_ = false;
    // A new detail row belongs to the master's current row.
    if (master_ && master_->isActive() && master_->currentRow() >= 0) {
        const QStringList from = splitFields(masterFields_);
        // Without detail fields the same names are used on both sides. The lists are paired by
        // position, and surplus names of the longer one are ignored.
        const QStringList to = splitFields(detailFields_.isEmpty() ? masterFields_ : detailFields_);
        for (int i = 0; i < from.size() && i < to.size(); ++i) {
            const int c = fieldIndex(to[i]);
            if (c >= 0 && master_->fieldIndex(from[i]) >= 0) {
                editing_->values[size_t(c)] = master_->fieldValue(from[i]);
                editing_->changed.setBit(c);
            }
        }
    }
    setState(dsInsert);
    emit afterScroll();
    emit afterInsert();
}

void TOracleDataSet::insert()
{
    if (!canModify())
        throw notModifiable();
    checkBrowseMode();
    // The new row takes the place of the current one, which moves down by one.
    beginInsert(current_ < 0 ? 0 : current_);
}

void TOracleDataSet::append()
{
    if (!canModify())
        throw notModifiable();
    checkBrowseMode();
    // The rest is read first, since later fetches add rows at the end and would land behind the
    // new row.
    while (fetchRows(0) > 0) {
    }
    beginInsert(int(rows_.size()));
}

QString TOracleDataSet::rowidOf(int row) const
{
    // Read from the buffer and not through value(), so pending changes do not matter. A new row
    // without a buffer gives an empty string.
    if (rowidField_ < 0 || row < 0 || row >= int(rows_.size()) || !rows_[size_t(row)].buf)
        return QString();
    return unpack(rows_[size_t(row)].buf, rowidField_).toString();
}

QString TOracleDataSet::columnRef(const QString &field) const
{
    // Names the server folded come back in upper case; others were quoted in the table.
    if (field == field.toUpper())
        return field;
    return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

static ora::Variable bindOf(const QString &name, const QVariant &v, ora::FieldKind kind)
{
    ora::Variable var;
    var.name = name;
    // The field's kind is tested before the value's type, because a memo usually arrives as a
    // plain string and still has to be bound as a CLOB.
    if (kind == ora::FieldKind::Binary) {
        var.type = otBLOB;
        var.value = v.toByteArray();
    } else if (kind == ora::FieldKind::Memo) {
        var.type = otCLOB;
        var.value = v.toString();
    } else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        var.type = otDate;
        var.value = v;
    } else {
        var.type = otString;
        // Seventeen digits are enough to get the same double back from the text.
        var.value = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    }
    return var;
}

static EOracleError changedByAnother()
{
    return EOracleError(0, QStringLiteral("Record has been changed by another user"));
}

QString TOracleDataSet::writeInsert(const Change &c)
{
    QStringList columns, values;
    QList<ora::Variable> vars;
    for (int col = 0; col < fieldCount(); ++col) {
        // Fields left null are not named in the statement, so the server can fill in their column
        // defaults.
        if (col == rowidField_ || !c.changed.testBit(col) || c.values[size_t(col)].isNull())
            continue;
        const QString bind = QStringLiteral("TAVR_V%1").arg(col);
        columns << columnRef(fieldNames_[col]);
        values << u':' + bind;
        vars << bindOf(bind, c.values[size_t(col)], kinds_[size_t(col)]);
    }
    // An INSERT needs at least one column, so a row without values names the first field that is
    // not the ROWID and gives it NULL.
    if (columns.isEmpty()) {
        for (int col = 0; col < fieldCount() && columns.isEmpty(); ++col)
            if (col != rowidField_) {
                columns << columnRef(fieldNames_[col]);
                values << QStringLiteral("NULL");
            }
    }
    // The execution puts the new ROWID into this variable. It has to stay last in the list, where
    // it is picked up below.
    ora::Variable out;
    out.name = QStringLiteral("TAVR_NEWROWID");
    vars << out;
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ROWID INTO :TAVR_NEWROWID")
                            .arg(table_, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    Guard g(requireSession().lock());
    session_->connection().execute(sql, vars);
    return vars.last().value.toString();
}

QString TOracleDataSet::writeUpdate(const QString &rowid, const Change &c)
{
    QStringList sets;
    QList<ora::Variable> vars;
    for (int col = 0; col < fieldCount(); ++col) {
        if (col == rowidField_ || !c.changed.testBit(col))
            continue;
        const QString bind = QStringLiteral("TAVR_V%1").arg(col);
        sets << columnRef(fieldNames_[col]) + QStringLiteral(" = :") + bind;
        vars << bindOf(bind, c.values[size_t(col)], kinds_[size_t(col)]);
    }
    // No changed field means no statement; the row keeps its ROWID.
    if (sets.isEmpty())
        return rowid;
    ora::Variable r;
    r.name = QStringLiteral("TAVR_ROWID");
    r.value = rowid;
    ora::Variable out;
    out.name = QStringLiteral("TAVR_NEWROWID");
    vars << r << out;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE ROWID = :TAVR_ROWID RETURNING ROWID INTO :TAVR_NEWROWID")
                            .arg(table_, sets.join(QStringLiteral(", ")));
    Guard g(requireSession().lock());
    const ora::ExecResult res = session_->connection().execute(sql, vars);
    // No row has this ROWID now, so it was deleted or moved since it was read. Reporting it keeps
    // the edit from vanishing silently.
    if (res.rowsProcessed == 0)
        throw changedByAnother();
    // The ROWID after the update may differ from the one before, so callers go on with the
    // returned one.
    return vars.last().value.toString();
}

void TOracleDataSet::writeDelete(const QString &rowid)
{
    QList<ora::Variable> vars;
    ora::Variable r;
    r.name = QStringLiteral("TAVR_ROWID");
    r.value = rowid;
    vars << r;
    Guard g(requireSession().lock());
    const ora::ExecResult res = session_->connection().execute(
        QStringLiteral("DELETE FROM %1 WHERE ROWID = :TAVR_ROWID").arg(table_), vars);
    if (res.rowsProcessed == 0)
        throw changedByAnother();
}

void TOracleDataSet::rereadRow(int row, const QString &rowid)
{
    // The row as it is now: the values merged, then read again by its ROWID so that what
    // the server filled in (defaults, triggers) shows.
    std::vector<PackedField> fields(static_cast<size_t>(fieldCount()));
    // Collects the merged values while the old buffer and the pending change still exist, which is
    // why post() and applyUpdates() drop the change only after this call.
    for (int c = 0; c < fieldCount(); ++c) {
        const QVariant v = c == rowidField_ ? QVariant(rowid) : value(row, c);
        if (v.isNull())
            continue;
        fields[size_t(c)].isNull = false;
        fields[size_t(c)].bytes = kinds_[size_t(c)] == ora::FieldKind::Binary ? v.toByteArray() : displayText(v, c).toUtf8();
    }
    Row &r = rows_[size_t(row)];
    releaseBuffer(r.buf);
    r.buf = ownBuffer(packFields(fields));
    // Without a parsed table or a ROWID the row cannot be queried singly, and the merged values
    // are what is shown.
    if (fromEnd_ < 0 || qualifier_.isEmpty() || rowid.isEmpty())
        return;
    const QString cond = qualifier_ + QStringLiteral(".ROWID = :TAVR_ROWID");
    // "select e.*, e.rowid from emp e where a=1 or b=2 order by c" becomes "... where e.ROWID =
    // :TAVR_ROWID AND ( a=1 or b=2 )". The parentheses keep an OR from reaching past the ROWID
    // condition, and ORDER BY and what follows is cut off.
    QString sql = whereStart_ >= 0 ? sql_.left(whereStart_) + u' ' + cond + QStringLiteral(" AND (")
                                         + sql_.mid(whereStart_, whereEnd_ - whereStart_) + u')'
                                   : sql_.left(fromEnd_) + QStringLiteral(" WHERE ") + cond;
    QList<ora::Variable> vars = userVariables();
    ora::Variable v;
    v.name = QStringLiteral("TAVR_ROWID");
    v.value = rowid;
    vars << v;
    try {
        Guard g(requireSession().lock());
        const ora::ExecResult res = session_->connection().execute(sql, vars);
        // The field count must match, since unpack() reads the buffer with fieldCount(). When the
        // row no longer meets the query's WHERE, no row comes back and the merged values stay.
        if (res.rows && res.rows->rowCount() == 1 && res.rows->fieldCount() == fieldCount()) {
            releaseBuffer(r.buf);
            r.buf = packRow(*res.rows, 0, true);
        }
    } catch (const EOracleError &) {
        // The row was written; it shows as posted.
    }
}

void TOracleDataSet::post()
{
    if (!isEditing())
        return;
    emit beforePost();
    const int row = current_;
    if (cachedUpdates_) {
        Row &r = rows_[size_t(row)];
        // The number is given at the first change and kept by later edits of the same row, so the
        // row keeps its place in the order of writing. A second edit adds its fields to the first
        // one's.
        if (!r.change) {
            r.change = new Change(editingNewRow_ ? Change::Inserted : Change::Modified, fieldCount());
            r.change->seq = ++changeSeq_;
        }
        for (int c = 0; c < fieldCount(); ++c)
            if (editing_->changed.testBit(c)) {
                r.change->values[size_t(c)] = editing_->values[size_t(c)];
                r.change->changed.setBit(c);
            }
    } else {
        QString rowid;
        try {
            // On an error the edit and the state stay as they are, so the user can correct the row
            // and post again.
            rowid = editingNewRow_ ? writeInsert(*editing_) : writeUpdate(rowidOf(row), *editing_);
        } catch (const EOracleError &e) {
            fail(e);
            throw;
        }
        // Runs while editing_ is still set, because the merged row takes the new values from it.
        rereadRow(row, rowid);
    }
    editing_.reset();
    editingNewRow_ = false;
    modified_ = false;
    setState(dsBrowse);
    emit dataChanged(index(row, 0), index(row, qMax(0, fieldCount() - 1)));
    emit fieldChanged(-1);
    emit afterPost();
}

void TOracleDataSet::cancel()
{
    // The typed conditions are kept for the next time; the state returns to browsing only if a
    // cursor is still there.
    if (state_ == dsQBE) {
        beginResetModel();
        state_ = cursor_ ? dsBrowse : dsInactive;
        endResetModel();
        emit stateChanged(state_);
        emit afterScroll();
        return;
    }
    if (!isEditing())
        return;
    const int row = current_;
    const bool wasNew = editingNewRow_;
    editing_.reset();
    editingNewRow_ = false;
    modified_ = false;
    if (wasNew) {
        // Set directly, so that receivers of the removal signals find no edit in progress that
        // they would try to post or cancel.
        state_ = dsBrowse;
        reshaping_ = true;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        reshaping_ = false;
        // Put back so that setState() below sees a change and sends stateChanged.
        state_ = dsInsert;
        current_ = rows_.empty() ? -1 : qMin(row, int(rows_.size()) - 1);
        eof_ = bof_ = rows_.empty();
    } else {
        emit dataChanged(index(row, 0), index(row, qMax(0, fieldCount() - 1)));
    }
    setState(dsBrowse);
    emit fieldChanged(-1);
    emit afterCancel();
    emit afterScroll();
}

void TOracleDataSet::deleteRecord()
{
    // The server does not know a row still being inserted, so deleting it is the same as
    // cancelling it.
    if (state_ == dsInsert) {
        cancel();
        return;
    }
    if (!canModify())
        throw notModifiable();
    if (rows_.empty())
        throw EOracleError(0, QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (state_ == dsEdit)
        cancel();
    emit beforeDelete();
    const int row = current_;
    Row &r = rows_[size_t(row)];
    if (cachedUpdates_) {
        // A row inserted since the last apply needs no DELETE and just disappears. For other rows
        // the buffer moves to deleted_, where cancelUpdates() finds it, and the null keeps the
        // release below from freeing it.
        if (!(r.change && r.change->kind == Change::Inserted)) {
            deleted_.push_back({++changeSeq_, rowidOf(row), row, r.buf});
            r.buf = nullptr;
        }
    } else {
        try {
            // Done before the row leaves the model, so a refused deletion leaves the record on the
            // screen.
            writeDelete(rowidOf(row));
        } catch (const EOracleError &e) {
            fail(e);
            throw;
        }
    }
    reshaping_ = true;
    beginRemoveRows({}, row, row);
    releaseBuffer(r.buf);
    delete r.change;
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    reshaping_ = false;
    // The record that followed moves up and becomes current; after the last one was deleted, the
    // one before it does.
    current_ = rows_.empty() ? -1 : qMin(row, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    emit afterDelete();
    emit afterScroll();
}

void TOracleDataSet::refreshRecord()
{
    if (state_ != dsBrowse || current_ < 0)
        return;
    const Row &r = rows_[size_t(current_)];
    if (r.change)
        return; // a cached change shows what will be written
    rereadRow(current_, rowidOf(current_));
    emit dataChanged(index(current_, 0), index(current_, qMax(0, fieldCount() - 1)));
    emit fieldChanged(-1);
}

// ---------------------------------------------------------------------------------------------
// Cached updates

void TOracleDataSet::setCachedUpdates(bool on)
{
    // Without cached updates nothing would write the waiting changes later, so switching off
    // discards them.
    if (!on && cachedUpdates_ && updatesPending())
        cancelUpdates();
    cachedUpdates_ = on;
}

bool TOracleDataSet::updatesPending() const
{
    if (!deleted_.empty())
        return true;
    return std::any_of(rows_.cbegin(), rows_.cend(), [](const Row &r) { return r.change != nullptr; });
}

void TOracleDataSet::applyUpdates(bool commit)
{
    // An edit still open becomes a cached change first and is written with the others.
    checkBrowseMode();
    struct Op {
        quint64 seq;
        int row;     // -1 for a deletion
        size_t deleted;
    };
    std::vector<Op> ops;
    for (size_t i = 0; i < deleted_.size(); ++i)
        ops.push_back({deleted_[i].seq, -1, i});
    for (int r = 0; r < int(rows_.size()); ++r)
        if (rows_[size_t(r)].change)
            ops.push_back({rows_[size_t(r)].change->seq, r, 0});
    // Repeats the changes in the order they were made, whatever row they are on: a deletion that
    // frees a unique value runs before a later insertion that uses it again.
    std::sort(ops.begin(), ops.end(), [](const Op &a, const Op &b) { return a.seq < b.seq; });
    std::vector<std::pair<int, QString>> written;
    if (!ops.empty()) {
        // Held over the whole series, so other users of the session cannot get between the
        // statements. The write methods take the lock again, so it has to allow nesting in one
        // thread.
        Guard g(requireSession().lock());
        session_->savepoint(QStringLiteral("TAVR_APPLY"));
        try {
            for (const Op &op : ops) {
                if (op.row < 0) {
                    writeDelete(deleted_[op.deleted].rowid);
                    continue;
                }
                const Change &c = *rows_[size_t(op.row)].change;
                written.emplace_back(op.row, c.kind == Change::Inserted ? writeInsert(c) : writeUpdate(rowidOf(op.row), c));
            }
        } catch (const EOracleError &e) {
            try {
                // Undoes the statements of this call and leaves earlier work of the transaction
                // alone. The cached changes are still on the rows, so the call can be repeated.
                session_->rollbackToSavepoint(QStringLiteral("TAVR_APPLY"));
            } catch (const EOracleError &) {
                // The transaction ended with the error: nothing of it stayed.
            }
            fail(e);
            throw;
        }
    }
    // Without commit the writes stay in the open transaction, but the dataset treats them as
    // applied and forgets the changes.
    if (commit)
        session_->commit();
    for (Deleted &d : deleted_)
        releaseBuffer(d.buf);
    deleted_.clear();
    for (const auto &[row, rowid] : written) {
        const int saved = current_;
        current_ = -1; // the row's own change is merged below
        rereadRow(row, rowid);
        current_ = saved;
        // The change may go only now, because rereadRow() has just merged it into the new buffer.
        delete rows_[size_t(row)].change;
        rows_[size_t(row)].change = nullptr;
    }
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, qMax(0, fieldCount() - 1)));
    emit fieldChanged(-1);
}

void TOracleDataSet::cancelUpdates()
{
    if (isEditing())
        cancel();
    beginResetModel();
    // Runs backwards, so erasing an inserted row does not shift the rows still to be visited.
    for (int r = int(rows_.size()) - 1; r >= 0; --r) {
        Row &row = rows_[size_t(r)];
        if (!row.change)
            continue;
        const bool inserted = row.change->kind == Change::Inserted;
        delete row.change;
        row.change = nullptr;
        if (inserted) {
            releaseBuffer(row.buf);
            rows_.erase(rows_.begin() + r);
        }
    }
    // Undoes the deletions last to first, because each position was noted after the earlier ones.
    // From A B C, deleting A and then B notes position 0 twice; putting back B and then A gives A
    // B C again.
    for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
        const int at = qMin(it->at, int(rows_.size()));
        rows_.insert(rows_.begin() + at, Row{it->buf, nullptr});
    }
    deleted_.clear();
    endResetModel();
    current_ = rows_.empty() ? -1 : qBound(0, current_, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    emit fieldChanged(-1);
    emit afterScroll();
}

// ---------------------------------------------------------------------------------------------
// Query by example

void TOracleDataSet::enterQBE()
{
    if (isEditing())
        cancel();
    // The conditions are laid out by field, so the query has to run once before its fields are
    // known.
    if (fieldNames_.isEmpty())
        open();
    // With the same fields the earlier conditions are kept and can be refined; with other fields
    // they would stand under the wrong columns.
    if (qbeFields_ != fieldNames_) {
        qbeFields_ = fieldNames_;
        qbeValues_ = QStringList();
        for (int i = 0; i < fieldNames_.size(); ++i)
            qbeValues_ << QString();
    }
    beginResetModel();
    state_ = dsQBE;
    endResetModel();
    emit stateChanged(state_);
    emit afterScroll();
}

void TOracleDataSet::executeQBE()
{
    // With blank conditions in all fields the plain statement is run, so emptying the row shows
    // the whole result again.
    qbeActive_ = std::any_of(qbeValues_.cbegin(), qbeValues_.cend(), [](const QString &v) { return !v.trimmed().isEmpty(); });
    state_ = dsBrowse;
    try {
        open();
    } catch (const EOracleError &) {
        // Back to the conditions, as the user typed them, to be corrected.
        if (!fieldNames_.isEmpty())
            enterQBE();
        throw;
    }
}

void TOracleDataSet::clearQBE()
{
    // Noted before the fields are cleared; a dataset without conditions is not read again for
    // nothing.
    const bool wasActive = qbeActive_ || state_ == dsQBE;
    qbeActive_ = false;
    qbeValues_.clear();
    qbeFields_.clear();
    if (wasActive && session_ && session_->isConnected() && !sql_.isEmpty()) {
        state_ = dsBrowse;
        open();
    }
}

QString TOracleDataSet::qbeValue(const QString &field) const
{
    const int i = qbeFields_.indexOf(field.toUpper());
    return i >= 0 ? qbeValues_.value(i) : QString();
}

// ---------------------------------------------------------------------------------------------
// Master and detail

void TOracleDataSet::setMaster(TOracleDataSet *m)
{
    if (master_)
        disconnect(master_, nullptr, this, nullptr);
    master_ = m;
    if (m) {
        connect(m, &TOracleDataSet::afterScroll, this, &TOracleDataSet::masterMoved);
        // Posting can change the very fields the detail is linked by, without the master moving.
        connect(m, &TOracleDataSet::afterPost, this, &TOracleDataSet::masterMoved);
    }
}

void TOracleDataSet::takeMasterValues()
{
    for (const QString &f : splitFields(masterFields_)) {
        QVariant v;
        // Without a current master row the values are null, and a condition such as "deptno =
        // :deptno" then matches nothing, which leaves the detail empty.
        if (master_->isActive() && master_->currentRow() >= 0 && master_->state() != dsQBE && master_->fieldIndex(f) >= 0)
            v = master_->fieldValue(f);
        if (!hasVariable(f))
            declareVariable(f, otString);
        // Dates are handed over as text in a fixed form, independent of the display format.
        if (v.typeId() == QMetaType::QDateTime)
            v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        setVariable(f, v.isNull() ? QVariant() : QVariant(v.toString()));
    }
}

void TOracleDataSet::masterMoved()
{
    if (!master_ || sql_.isEmpty() || !session_ || !session_->isConnected())
        return;
    if (!master_->isActive()) {
        close();
        return;
    }
    // The detail's unposted edit is dropped, not written, because it belongs to the master row
    // just left.
    if (isEditing())
        cancel();
    try {
        open();
    } catch (const EOracleError &) {
        // The detail stays closed; its error position is kept.
    }
}

// ---------------------------------------------------------------------------------------------
// The updating table

void TOracleDataSet::parseUpdatingTable()
{
    using ora::pg::SqlToken;
    // Cleared first, so that each early return below leaves an empty table name and with it a
    // read-only dataset.
    table_.clear();
    qualifier_.clear();
    fromEnd_ = whereStart_ = whereEnd_ = -1;
    const std::vector<SqlToken> all = ora::pg::tokenize(sql_);
    std::vector<SqlToken> t;
    for (const SqlToken &k : all)
        if (ora::pg::isSignificant(k))
            t.push_back(k);
    auto word = [&](size_t i) { return i < t.size() ? ora::pg::upperWord(sql_, t[i]) : QString(); };
    auto sym = [&](size_t i, QStringView s) { return i < t.size() && t[i].kind == SqlToken::Symbol && t[i].text(sql_) == s; };
    // With an empty table list, text that does not start with SELECT stays without a table.
    if (word(0) != u"SELECT")
        return;
    int depth = 0;
    size_t from = 0;
    // Only a FROM outside parentheses counts; one inside a subquery of the select list is passed
    // over.
    for (size_t i = 0; i < t.size(); ++i) {
        if (sym(i, u"("))
            ++depth;
        else if (sym(i, u")"))
            --depth;
        else if (depth == 0 && word(i) == u"FROM") {
            from = i;
            break;
        }
    }
    // A subquery or a quoted name behind FROM is not a plain word and gives no table to write to.
    if (from == 0 || from + 1 >= t.size() || t[from + 1].kind != SqlToken::Word)
        return;
    size_t i = from + 1;
    QString table = t[i].text(sql_).toString();
    QString name = table;
    // Collects a qualified name: "scott.emp" gives the table scott.emp, while name keeps the last
    // part, emp, for addressing columns.
    while (sym(i + 1, u".") && i + 2 < t.size()) {
        i += 2;
        name = t[i].text(sql_).toString();
        table += u'.' + name;
    }
    // A link or a join is not written to.
    if (sym(i + 1, u"@"))
        return;
    QString alias;
    if (i + 1 < t.size() && (t[i + 1].kind == SqlToken::Word || t[i + 1].kind == SqlToken::QuotedIdent)
        && !isClauseWord(word(i + 1)) && !isJoinWord(word(i + 1)))
        alias = t[i + 1].text(sql_).toString();
    // The end of the FROM clause and the WHERE conditions.
    depth = 0;
    // Notes offsets into sql_ for rereadRow(): the end of FROM, and the conditions from behind
    // WHERE to the next clause, semicolon or end of text. Words inside parentheses are skipped, so
    // a subquery's WHERE is not taken for the outer one.
    for (size_t k = i + 1; k < t.size(); ++k) {
        if (sym(k, u"("))
            ++depth;
        else if (sym(k, u")"))
            --depth;
        if (depth != 0)
            continue;
        const QString w = word(k);
        if (w == u"WHERE" && whereStart_ < 0 && fromEnd_ < 0) {
            fromEnd_ = t[k].pos;
            whereStart_ = t[k].pos + t[k].len;
        } else if (isClauseWord(w) && w != u"WHERE") {
            if (fromEnd_ < 0)
                fromEnd_ = t[k].pos;
            if (whereStart_ >= 0 && whereEnd_ < 0)
                whereEnd_ = t[k].pos;
            break;
        } else if (sym(k, u";")) {
            if (fromEnd_ < 0)
                fromEnd_ = t[k].pos;
            if (whereStart_ >= 0 && whereEnd_ < 0)
                whereEnd_ = t[k].pos;
            break;
        }
    }
    if (fromEnd_ < 0)
        fromEnd_ = int(sql_.size());
    if (whereStart_ >= 0 && whereEnd_ < 0)
        whereEnd_ = int(sql_.size());
    table_ = table;
    // An alias hides the table name in the statement, so "from scott.emp e" needs e.ROWID, and
    // without the alias emp.ROWID.
    qualifier_ = alias.isEmpty() ? name : alias;
}

// ---------------------------------------------------------------------------------------------
// The item model

int TOracleDataSet::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // While conditions are entered the model shows a single row for them; the records stay in
    // memory behind it.
    return state_ == dsQBE ? 1 : int(rows_.size());
}

int TOracleDataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fieldCount();
}

QVariant TOracleDataSet::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid())
        return QVariant();
    const int col = idx.column();
    if (role == Qt::TextAlignmentRole) {
        const ora::FieldKind k = kinds_[size_t(col)];
        return k == ora::FieldKind::Number || k == ora::FieldKind::Float ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (state_ == dsQBE)
        return qbeValues_.value(col);
    // A view shows the short form of a memo, while an editor gets the full text, so that leaving
    // it does not write the placeholder.
    return role == Qt::DisplayRole ? cellText(idx.row(), col) : text(idx.row(), col);
}

bool TOracleDataSet::setData(const QModelIndex &idx, const QVariant &v, int role)
{
    if (!idx.isValid() || role != Qt::EditRole)
        return false;
    try {
        if (state_ == dsQBE) {
            setFieldValue(fieldNames_[idx.column()], v);
            return true;
        }
        if (!canModify() || idx.column() == rowidField_)
            return false;
        // Moving to the edited row can post the row left behind; if that fails, the exception ends
        // in the handler below and nothing is set.
        if (idx.row() != current_ && !setCurrentRow(idx.row()))
            return false;
        if (!isEditing()) {
            // Opening and closing a cell editor without a change does not put the row into edit
            // mode.
            if (text(idx.row(), idx.column()) == v.toString())
                return false;
            edit();
        }
        setFieldValue(fieldNames_[idx.column()], v);
        return true;
    } catch (const EOracleError &e) {
        // The exception must not pass through the view that called, so it ends as a refusal, with
        // the error position kept.
        fail(e);
        return false;
    }
}

Qt::ItemFlags TOracleDataSet::flags(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The ROWID addresses the record and cannot be typed over, neither as a value nor as a
    // condition.
    if ((state_ == dsQBE && idx.column() != rowidField_) || (canModify() && idx.column() != rowidField_))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TOracleDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows have no titles: the grid draws its indicator there.
    return orientation == Qt::Horizontal ? QVariant(fieldNames_.value(section)) : QVariant();
}

bool TOracleDataSet::canFetchMore(const QModelIndex &parent) const
{
    // Gives the same answer as the first test in fetchRows(), so a view does not keep asking for
    // rows that will not come.
    return !parent.isValid() && state_ != dsQBE && cursor_ && !cursor_->atEnd();
}

void TOracleDataSet::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    // Called by the view while it scrolls, so a failed fetch is only noted and the rows read so
    // far remain.
    try {
        fetchRows(readBuffer_);
    } catch (const EOracleError &e) {
        fail(e);
    }
}
