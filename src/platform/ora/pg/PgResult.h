#pragma once

#include "platform/ora/OracleDriver.h"

#include <QSet>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ora::pg {

// Writes dates in an Oracle date format (DD, MM, YYYY, YY, RR, RRRR, HH24, HH, MI, SS).
class DateFormatter {
public:
    explicit DateFormatter(const QString &oracleFormat = QStringLiteral("DD.MM.YYYY"));
    // Whether Oracle takes the text as a date format: its elements, punctuation and quoted
    // text; anything else Oracle refuses with ORA-01821.
    static bool recognized(const QString &oracleFormat);
    QString format(int year, int month, int day, int hour, int minute, int second) const;
    QString oracleFormat() const { return format_; }

private:
    struct Part {
        enum Kind { Literal, Year4, Year2, Month, Day, Hour24, Hour12, Minute, Second } kind;
        QString literal;
    };
    QString format_;
    std::shared_ptr<const std::vector<Part>> parts_; // shared: result sets copy the formatter
    int maxLength_ = 0;
};

// Type classes of the server's type identifiers; the string types of orafce have no fixed ids.
// CLOB, NCLOB and LONG columns are text columns: text is a memo when it comes from a column
// of a table or view, a string when it comes from an expression or from the server's own
// relations (the dictionary's VARCHAR2 columns are text too).
struct TypeMap {
    QSet<unsigned> extraStringTypes;
    unsigned oracleDate = 1114; // orafce's DATE, a timestamp to the second
    QSet<unsigned> systemRelations;
    // table: the relation a column comes from, 0 for an expression.
    FieldKind kind(unsigned oid, unsigned table) const;
};

// Number text as Oracle prints it: rounded to Oracle's 38 significant digits, no trailing
// zeros after the point. The view is of text, or of scratch when the digits had to change.
std::string_view oracleNumberView(const char *text, int len, std::string &scratch);
QString oracleNumberText(const char *text, int len);
// Parses "YYYY-MM-DD[ HH:MM:SS[.fff]]"; false when the text is not such a date.
bool parseIsoDate(const char *text, int len, int &y, int &mo, int &d, int &h, int &mi, int &s);

class PgResultSet : public ResultSet {
public:
    PgResultSet(PGresult *res, const TypeMap &types, const DateFormatter &dates);
    ~PgResultSet() override;

    int rowCount() const override { return rows_; }
    int fieldCount() const override { return cols_; }
    QString fieldName(int col) const override { return names_[col]; }
    FieldKind fieldKind(int col) const override { return kinds_[col]; }
    bool isNull(int row, int col) const override;
    QString text(int row, int col) const override;
    QVariant value(int row, int col) const override;
    void appendText(int row, int col, std::string &out) const override;

private:
    PGresult *res_;
    int rows_;
    int cols_;
    std::vector<QString> names_;
    std::vector<FieldKind> kinds_;
    DateFormatter dates_;
};

// Converts one value of a result as the field kind says (for OUT binds).
QVariant convertValue(PGresult *res, int row, int col, FieldKind kind);

} // namespace ora::pg
