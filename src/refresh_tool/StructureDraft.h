#pragma once

#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/RfsContext.h"

#include <QList>
#include <QString>
#include <QStringList>

// The work of the two structure editors without their windows: the proposal of a table's
// structure from the data dictionary, the text of a ".str" or ".mst" file with the DBF fields it
// asks for, and the rows of a file read back.

// One row of an editor's grid: "PR", "UPD", "Kolona", "Tip", "Dol", "Dec", "Null", "odv-kolona",
// "odv-tabela".
struct TStructureRow {
    bool transfer = false;
    bool update = false;
    QString column;
    QString type;
    QString width;
    QString decimals;
    QString nullable;
    QString masterColumn;
    QString masterTable;

    bool operator==(const TStructureRow &) const = default;
};

// What an editor proposes for a table: its rows, the key line ("name type"), the AUTO column and
// the numbering statement's lines (empty when the key holds the AUTO column).
struct TStructureProposal {
    QList<TStructureRow> rows;
    QString key;
    QString autoColumn;
    QStringList autoStatement;
};

// The default AUTO column of a general table: "SIFRA" and the three characters from the name's
// first digit on (when that digit is not its last character), else "XXXXXXXX"; the status column
// likewise with "STAT_".
QString DefaultAutoColumn(const QString &table);
QString DefaultStatusColumn(const QString &table);
// A detail table's default AUTO column: "SIFRA" and the 3rd to 5th characters of the name.
QString DefaultAutoColumnMD(const QString &table);

// Reads owner.table's columns in column order and proposes the general table's structure
// (replication keeps DATUMIPL and USER_IPL and updates the status column).
TStructureProposal ProposeStructure(TRfsContext &ctx, const QString &owner, const QString &table, bool replication);
// The same for a detail table: no key or numbering, DATE columns 10 wide.
TStructureProposal ProposeStructureMD(TRfsContext &ctx, const QString &owner, const QString &table);

// A detail table's DBF field: long VARCHAR2 as LONG, numbers character fields (one wider with
// decimals), DATE a date field of 8, LONG and LOBs memo fields of 10.
void MapOracleTypeToDbfMD(QString &type, int &width, int &decimals);

// The text of a structure file with the DBF fields of its table and the master tables it names.
struct TStructureText {
    QStringList lines;
    QList<tipDBFStruktura> fields;
    QStringList masters;
};

// A ".str" file: TABELA, KLJUC, AUTO, STRUKTURA and one line per transferred row; POPRAVI leads
// the DBF fields. Key columns travel and are never updated (their rows are changed so). A width
// or decimals that is no integer throws std::runtime_error.
TStructureText ComposeStructure(const QString &owner, const QString &table, const QStringList &keyLines,
                                const QString &autoColumn, const QStringList &autoLines, QList<TStructureRow> &rows);
// A ".mst" file: TABELA, STRUKTURA and one line per transferred row; no POPRAVI field.
TStructureText ComposeStructureMD(const QString &owner, const QString &table, const QList<TStructureRow> &rows);

// A structure file read back for an editor: the owner and table, key lines, AUTO column and
// statement, and the rows with the widths and decimals as the file writes them.
struct TLoadedStructure {
    QString owner;
    QString table;
    QStringList keyLines;
    QString autoColumn;
    QString autoStatement;
    QList<TStructureRow> rows;
};
TLoadedStructure ReadStructureRows(const QStringList &lines);
