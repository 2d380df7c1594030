#pragma once

#include <QString>
#include <QStringList>

class TOracleSession;

// The work of the structure validation without its widgets: the table INVALID_ROWS of the
// logged-on user, the owner's tables of a filter, and ANALYZE ... VALIDATE STRUCTURE of one.
class TValiStruWork {
public:
    explicit TValiStruWork(TOracleSession *session) : session_(session) {}

    // Empties INVALID_ROWS, creating it when it is missing. Throws EOracleError when it can
    // be neither emptied nor created.
    void prepareInvalidRows();
    // The owner's tables whose names begin with the filter.
    QStringList tables(const QString &owner, const QString &filter) const;
    // Validates one table; the server's error, empty when it found nothing wrong.
    QString analyze(const QString &owner, const QString &table, bool cascade);
    // Rows recorded in INVALID_ROWS.
    int invalidRows() const;

    // The statements of the window's lists.
    static QString tablesSql();
    static QString invalidRowsSql();

private:
    TOracleSession *session_;
};
