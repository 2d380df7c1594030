#include "platform/ora/OracleQuery.h"

#include "platform/ora/OracleDates.h"
#include "platform/ora/OracleLob.h"
#include "platform/ora/OracleSession.h"

#include <QRegularExpression>

TOracleQuery::TOracleQuery(QObject *parent) : QObject(parent)
{
}

TOracleQuery::TOracleQuery(TOracleSession *session, QObject *parent) : QObject(parent), session_(session)
{
}

TOracleQuery::~TOracleQuery() = default;

void TOracleQuery::setSql(const QString &sql)
{
    close();
    sql_ = sql;
}

void TOracleQuery::addSqlLine(const QString &line)
{
    close();
    if (!sql_.isEmpty())
        sql_ += u'\n';
    sql_ += line;
}

ora::Variable *TOracleQuery::variable(const QString &name)
{
    QString n = name.startsWith(u':') ? name.mid(1) : name;
    for (ora::Variable &v : vars_)
        if (v.name.compare(n, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

const ora::Variable *TOracleQuery::variable(const QString &name) const
{
    return const_cast<TOracleQuery *>(this)->variable(name);
}

void TOracleQuery::declareVariable(const QString &name, TOracleType type)
{
    if (ora::Variable *v = variable(name)) {
        v->type = type;
        v->value = QVariant();
        return;
    }
    ora::Variable v;
    v.name = (name.startsWith(u':') ? name.mid(1) : name).toUpper();
    v.type = type;
    vars_ << v;
}

void TOracleQuery::deleteVariables()
{
    vars_.clear();
    cursors_.clear();
    lobs_.clear();
}

bool TOracleQuery::hasVariable(const QString &name) const
{
    return variable(name) != nullptr;
}

void TOracleQuery::setVariable(const QString &name, const QVariant &value)
{
    ora::Variable *v = variable(name);
    if (!v)
        throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(name.toUpper()));
    v->value = value;
}

QVariant TOracleQuery::getVariable(const QString &name) const
{
    const ora::Variable *v = variable(name);
    if (!v)
        throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(name.toUpper()));
    return v->value;
}

void TOracleQuery::setComplexVariable(const QString &name, TOracleQuery *cursor)
{
    ora::Variable *v = variable(name);
    if (!v)
        throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(name.toUpper()));
    for (auto &c : cursors_)
        if (c.first == v->name) {
            c.second = cursor;
            return;
        }
    cursors_.append({v->name, cursor});
}

void TOracleQuery::setComplexVariable(const QString &name, TLOBLocator *lob)
{
    ora::Variable *v = variable(name);
    if (!v)
        throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(name.toUpper()));
    for (auto &l : lobs_)
        if (l.first == v->name) {
            l.second = lob;
            return;
        }
    lobs_.append({v->name, lob});
}

namespace {

// A query that locks its rows locks them all when it runs, as Oracle does.
bool locksRows(const QString &sql)
{
    static const QRegularExpression forUpdate(QStringLiteral("\\bfor\\s+update\\b"), QRegularExpression::CaseInsensitiveOption);
    return forUpdate.match(sql).hasMatch();
}

} // namespace

void TOracleQuery::execute()
{
    if (fromCursor_ && sql_.trimmed().isEmpty())
        return; // the rows of a cursor arrived with the statement that opened it
    run(readBuffer_ > 0 && cursors_.isEmpty() && lobs_.isEmpty() && !locksRows(sql_));
}

void TOracleQuery::run(bool paged)
{
    if (!session_ || !session_->isConnected())
        throw EOracleError(3114, EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
    close();
    errorLine_ = errorPosition_ = 0;
    TSessionGuard guard(session_->lock());
    try {
        if (paged) {
            cursor_ = session_->connection().openCursor(sql_, vars_);
            fetchPage();
        } else {
            ora::ExecResult result = session_->connection().execute(sql_, vars_);
            setRows(std::move(result.rows));
            rowsProcessed_ = result.rowsProcessed;
        }
    } catch (const EOracleError &e) {
        closeCursor();
        errorLine_ = e.errorLine();
        errorPosition_ = e.errorPosition();
        throw;
    }
    for (const auto &c : std::as_const(cursors_)) {
        const ora::Variable *v = variable(c.first);
        if (c.second && v) {
            c.second->close();
            c.second->setRows(v->cursor);
            c.second->fromCursor_ = true;
            c.second->rowsProcessed_ = v->cursor ? v->cursor->rowCount() : 0;
        }
    }
    for (const auto &l : std::as_const(lobs_))
        if (const ora::Variable *v = variable(l.first); v && l.second)
            l.second->assign(*v);
}

void TOracleQuery::setRows(std::shared_ptr<ora::ResultSet> rows)
{
    rows_ = std::move(rows);
    rowCount_ = rows_ ? rows_->rowCount() : 0;
    fieldCount_ = rows_ ? rows_->fieldCount() : 0;
}

// The next page of a query read in pages, in the place of the current one.
void TOracleQuery::fetchPage()
{
    TSessionGuard guard(session_->lock());
    pageStart_ += rowCount_;
    setRows(cursor_->fetch(readBuffer_));
    rowsProcessed_ = cursor_->rowsProcessed();
    if (cursor_->atEnd() || rowCount_ == 0)
        closeCursor();
}

void TOracleQuery::closeCursor()
{
    if (!cursor_)
        return;
    cursor_->close();
    cursor_.reset();
}

void TOracleQuery::close()
{
    closeCursor();
    setRows(nullptr);
    fromCursor_ = false;
    row_ = 0;
    pageStart_ = 0;
    rowsProcessed_ = 0;
}

bool TOracleQuery::eof() const
{
    return pageRow() >= rowCount_;
}

void TOracleQuery::next()
{
    if (eof())
        return;
    ++row_;
    if (cursor_ && eof())
        fetchPage();
}

void TOracleQuery::first()
{
    if (pageStart_ > 0)
        run(true); // the first page is gone: the query reads its rows again
    row_ = 0;
}

int TOracleQuery::rowCount() const
{
    if (!cursor_ && pageStart_ == 0)
        return rowCount_;
    // A query read in pages: the whole result, read again, the current row kept.
    auto *self = const_cast<TOracleQuery *>(this);
    const int row = row_;
    self->run(false);
    self->row_ = row;
    return rowCount_;
}

int TOracleQuery::fieldCount() const
{
    return fieldCount_;
}

QString TOracleQuery::fieldName(int index) const
{
    return rows_ && index >= 0 && index < rows_->fieldCount() ? rows_->fieldName(index) : QString();
}

int TOracleQuery::fieldIndex(const QString &name) const
{
    if (!rows_)
        return -1;
    for (int c = 0; c < rows_->fieldCount(); ++c)
        if (rows_->fieldName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TOracleQuery::requireField(const QString &name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw EOracleError(0, QStringLiteral("Field %1 does not exist").arg(name.toUpper()));
    return c;
}

void TOracleQuery::checkRow(int index) const
{
    if (index < 0 || index >= fieldCount_)
        throw EOracleError(0, QStringLiteral("Field index %1 out of range").arg(index));
}

QString TOracleQuery::field(int index) const
{
    checkRow(index);
    return eof() ? QString() : rows_->text(pageRow(), index);
}

QString TOracleQuery::field(const QString &name) const
{
    return field(requireField(name));
}

QString TOracleQuery::fieldDisplayText(int index) const
{
    if (fieldKind(index) != ora::FieldKind::Date || fieldIsNull(index))
        return field(index);
    return dateTimeDisplayText(fieldValue(index).toDateTime(), session_->dateFormat());
}

QString TOracleQuery::fieldDisplayText(const QString &name) const
{
    return fieldDisplayText(requireField(name));
}

QVariant TOracleQuery::fieldValue(int index) const
{
    checkRow(index);
    return eof() ? QVariant() : rows_->value(pageRow(), index);
}

ora::FieldKind TOracleQuery::fieldKind(int index) const
{
    checkRow(index);
    return rows_->fieldKind(index);
}

QVariant TOracleQuery::fieldValue(const QString &name) const
{
    return fieldValue(requireField(name));
}

qlonglong TOracleQuery::fieldAsInteger(const QString &name) const
{
    const QVariant v = fieldValue(name);
    return v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong();
}

double TOracleQuery::fieldAsFloat(const QString &name) const
{
    return fieldValue(name).toDouble();
}

QDateTime TOracleQuery::fieldAsDate(const QString &name) const
{
    return fieldValue(name).toDateTime();
}

bool TOracleQuery::fieldIsNull(int index) const
{
    checkRow(index);
    return eof() || rows_->isNull(pageRow(), index);
}

bool TOracleQuery::fieldIsNull(const QString &name) const
{
    return fieldIsNull(requireField(name));
}
