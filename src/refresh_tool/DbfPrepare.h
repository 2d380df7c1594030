#pragma once

#include "refresh_tool/RfsContext.h"
#include "refresh_tool/StructureFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace xbase {
class DbfTable;
}
class TOracleQuery;

// A DBF field definition: name, type letter ("C" character, "M" memo, "D" date), width and
// decimals.
struct tipDBFStruktura {
    QString name;
    QString type;
    int width = 0;
    int decimals = 0;
};

// The rows a prepare's query reads from the server at a time: however long the export, only
// that many rows are held in memory.
constexpr int kPrepareReadBuffer = 1000;

// Copies the query's column into the DBF field: a null leaves it empty, a date and time is
// written "DD.MM.YYYY[ HH:MM:SS]", binary values go into a memo untranslated, numbers as Oracle
// prints them.
void copyColumn(xbase::DbfTable &dbf, int field, const TOracleQuery &query, int column);

// Maps an Oracle column (data_type, width, decimals) to its DBF field: numbers and dates
// become character fields, long texts, character widths over 254 and LOBs memo fields.
void MapOracleTypeToDbf(QString &type, int &width, int &decimals);

// Creates the FoxPro table. On failure shows "Neuspešno kreiranje tabele:" + the file name and
// returns false; no file is then written.
bool CreateDbf(const QString &fileName, const QList<tipDBFStruktura> &fields);

// Creates the DBF file from the columns of owner.table (all_tab_columns): POPRAVI C(1) first,
// then one field per column, for PR908CXR also CODE_055 C(10). The file is fileName, or the
// data folder + the table name when it is empty.
bool CreateDbfFromOracleTable(TRfsContext &ctx, const QString &owner, const QString &table,
                              const QString &fileName = QString());

// Opens the data folder's table exclusively into dataset and, with an index expression, builds
// that index into the table's own ".cdx" as the active order. A failure shows
// "NE MOREM ODPRETI tabele: " + table or "NE MOREM KREIRATI indeksa: " + table + " (" + expression
// + ")" and gives false.
bool OpenDbf(const TRfsContext &ctx, std::unique_ptr<xbase::DbfTable> &dataset, const QString &table,
             const QString &indexExpression);
// The same in the given folder, telling nothing: the refusal ("NE MOREM ...") or empty when the
// table opened.
QString OpenDbfIn(const QString &folder, std::unique_ptr<xbase::DbfTable> &dataset, const QString &table,
                  const QString &indexExpression);

// For a detail table the name before its first "." (the table's own DBF file); otherwise the
// name unchanged.
QString DbfNameOf(const QString &name, bool detail);

// The filter of a replication run: the condition on DATUMIPL since the given date, put into
// the WHERE clause before a top-level ORDER BY.
QString WithReplicationCondition(const QString &filter, const QString &since);

// Rows written so far: the counter's index (the table of a set) and its value.
using TRfsCounter = std::function<void(int table, int rows)>;

// Exports the rows of the current structure's table into its DBF file (the structure file's
// name without its extension; the file must exist). In a replication run the filter is
// extended by the DATUMIPL condition (the caller keeps the extended text). The rows replace the
// file's only when the query succeeded; "Prekini" keeps the rows exported so far.
bool PrepareGeneralTable(TRfsContext &ctx, const TRfsStructure &structure, const QString &structureFile,
                         QString &filter, bool detail, const TRfsCounter &counter = {});

// The condition of the common code lists' filter: (sifra000 like '<item>' or ...).
QString SksCondition(const QString &filter);

// The fixed sets: each writes all its files into temporaries and puts them in place only when
// every query succeeded.
bool PrepareSks(TRfsContext &ctx, const QString &filter, const TRfsCounter &counter = {});
// Print forms: "%" or empty for all, else a list of form numbers.
bool PrepareObr(TRfsContext &ctx, const QString &filter, const TRfsCounter &counter = {});
// Parameters: the 007 filter is "%" or a whole WHERE clause, the 107 filter "%" or a condition
// on PR107PAR; onlyDefault keeps the values of DEPEN107 '0000'.
bool PreparePar(TRfsContext &ctx, const QString &filter007, const QString &filter107, bool onlyDefault,
                const TRfsCounter &counter = {});
// Analyses of medical data: "%" or empty for all, else a list of quoted codes; POPRAVI "*" only
// with update ("tudi update").
bool PrepareAhc(TRfsContext &ctx, const QString &filter, bool update, const TRfsCounter &counter = {});
