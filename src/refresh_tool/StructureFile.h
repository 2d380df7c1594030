#pragma once

#include "refresh_tool/RfsContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A key column of a general table: its name and type word (upper-cased).
struct tipKljuc {
    QString name;
    QString type;
};

// A column of a general table as its structure file describes it.
struct tipKolone {
    QString name;
    bool update = false;
    QString type; // upper-cased type word
    int width = 0;
    int decimals = 0;
    int position = 1; // 1 for the first column, then the previous position plus its width
    QString masterColumn;
    QString masterTable;
};

// The current structure: what the last parsed ".str" or ".mst" file describes.
struct TRfsStructure {
    QString table; // as given, with the owner when the file has one
    QList<tipKljuc> keys;
    QString autoColumn;
    QString autoStatement; // upper-cased
    QList<tipKolone> columns;
};

QString TrimBoth(const QString &text);
// The trimmed text before the first ","; the line keeps at most the 100 characters after it
// (an empty rest when there is no ",").
QString NextCommaField(QString &line);

// Checks columns of one table in dba_tab_columns. Construct with owner and table ("OWNER.TABLE"
// or TABLE with the logon user as owner).
class TColumnCheck {
public:
    TColumnCheck(TRfsContext &ctx, const QString &table);
    // True when the column exists; otherwise, when asked to, shows
    // owner "." table "  polje: " column "  NE OBSTAJA!".
    bool CheckColumnExists(const QString &column, bool showMessage);

private:
    TRfsContext &ctx_;
    QString owner_;
    QString table_;
};

// Parses the lines of a structure file and checks its columns; on success replaces the
// structure and returns the number of columns, otherwise leaves it alone and returns -1 (each
// missing column has shown its message). A width or decimals that is no integer throws
// std::runtime_error with the conversion message, a width below 0 or above 32767 one that
// names the line.
int ParseStructureFile(TRfsContext &ctx, const QStringList &lines, TRfsStructure &structure);
// The same, with the check of a column of a table ("OWNER.TABLE" or TABLE) given.
int ParseStructureLines(const TRfsContext &ctx, const QStringList &lines, TRfsStructure &structure,
                        const std::function<bool(const QString &table, const QString &column)> &columnExists);
