#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TOracleDataSet;
class TOracleQuery;
class TOracleSession;

// One row of the call builder's argument grid: an argument of the chosen routine (no name for
// a function's return value), its data type in lower case, IN, OUT or IN/OUT, and the value
// the user typed.
struct TCallArgument {
    QString name;
    QString dataType;
    QString inOut;
    QString value;
};

// One column of the select builder's grid: shown ("+") or not, its name and type, and the
// filter the user typed.
struct TSelectColumn {
    QString name;
    QString dataType;
    bool show = false;
    QString filter;
    // The other cells of the grid: length, precision, scale, nullable and default.
    QString length, precision, scale, nullable, defaultValue;
};

// A procedure or function of an owner, or a package with its members, as the objects tree
// lists them.
struct TRoutineEntry {
    QString owner;
    QString type; // PROCEDURE or FUNCTION
    QString name;
};
struct TPackageEntry {
    QString owner;
    QString package;
    QStringList members;
};

// The worksheet's writing tools: the call block of a routine, the select statement over a
// table's columns, the conversion of a program's string literal into SQL, and the text of
// a result grid; with the dictionary lists they are built from.
class TWorkSheetTools {
public:
    // Runs a dictionary query whose binds are strings.
    static void runDictionaryQuery(TOracleQuery &query, const QString &sql,
                                   const QList<QPair<QString, QString>> &binds);

    // ---- Call builder ------------------------------------------------------------------
    // The procedures and functions of the owners like ownerLike whose names are like nameLike.
    static QList<TRoutineEntry> routines(TOracleSession &session, const QString &ownerLike, const QString &nameLike);
    // The packages of those owners having members like nameLike, each with its members.
    static QList<TPackageEntry> packages(TOracleSession &session, const QString &ownerLike, const QString &nameLike);
    // The arguments of a routine (package "A": any package or none), in order; the
    // placeholder row of a routine without arguments is left out.
    static QList<TCallArgument> arguments(TOracleSession &session, const QString &owner, const QString &name,
                                          const QString &package);
    // The anonymous block calling the routine of the tree node's text with the grid's
    // arguments (gridInUse: the grid is shown), lines broken by newLine.
    static QString callBlock(const QString &nodeText, const QList<TCallArgument> &grid, bool gridInUse,
                             const QString &newLine);

    // ---- Select builder ----------------------------------------------------------------
    static QStringList tables(TOracleSession &session, const QString &ownerLike, const QString &tableLike);
    static QList<TSelectColumn> tableColumns(TOracleSession &session, const QString &owner, const QString &table);
    // The lines of the select statement over owner.table: the shown columns (all when none),
    // with the live alias and the row id when live, and the filters as the where line.
    static QStringList selectStatement(const QString &owner, const QString &table, const QList<TSelectColumn> &columns,
                                       bool live);
    // The where line of the filters, empty when no column has one.
    static QString whereLine(const QList<TSelectColumn> &columns);

    // ---- Converter and text export -----------------------------------------------------
    // The lines of plain SQL in a program's string literal whose lines are joined by the
    // source form of a line break (#$D#$A, or #$A); false when the text holds no #$D#$A.
    static bool convertProgramString(const QString &text, QStringList &lines);
    // The rows of a dataset as text: a header of the field names each followed by three
    // blanks, a line of 80 "-", and one line per row with the fields' texts joined by the
    // separator. The dataset is moved from its first row to its end.
    static QStringList gridText(TOracleDataSet &data, const QString &separator);
};
