#pragma once

#include "refresh_tool/RfsContext.h"
#include "refresh_tool/StructureFile.h"

#include <QString>
#include <functional>

class TOracleQuery;
namespace xbase {
class DbfTable;
}

// The refresh of one general table from the DBF file its structure file describes: new keys are
// inserted, changed updated columns updated (only rows marked "*" in POPRAVI, nothing in
// check-only mode), master codes translated through the master's DBF file and table, and an AUTO
// column numbered by NEXTVAL, GETSEQUENCE or a MAX( statement.

// The counters of the page: "Zapisov:", "Novih:", "Različnih:", "Dodanih:", "Popravljenih :",
// "Napak:".
struct TGeneralCounters {
    int rows = 0;
    int fresh = 0;
    int different = 0;
    int inserted = 0;
    int updated = 0;
    int errors = 0;
};

struct TGeneralRefreshOptions {
    bool checkOnly = false;
    std::function<void(const TGeneralCounters &)> showCounters;
};

// Refreshes the structure's table from the DBF file named as the structure file without its
// extension. True when the run ended with the error mark "N". Writes "rezultati/<table>.rez", the
// summary line into the run log and the run row with the table's name as its kind.
bool RefreshGeneralTable(TRfsContext &ctx, const TRfsStructure &structure, const QString &structureFile,
                         const TGeneralRefreshOptions &options, TGeneralCounters *result = nullptr);

// The value followed by blanks up to width (at most 17 of them), unless the type begins "VARCHAR".
QString PadCharValue(const QString &value, int width, const QString &type);
// Declares the variable by the type word: "CHAR,VARCHAR2", "DATE", "CLOB,BLOB" strings,
// "INTEGER" integers, "NUMBER" floating-point numbers; any other word is told ("NAPAČEN TIP : ")
// and declared as a string.
void DeclareVariableForType(TOracleQuery &statement, const QString &name, const QString &type);
// Sets the variable from the current DBF row's field of the same name as its type word says.
void BindDbfValue(TOracleQuery &statement, const xbase::DbfTable &dbf, const QString &name, bool pad, int width,
                  const QString &type);
// A DBF date text ("DD.MM.YYYY" or with " HH:MM:SS") in the full form to_date reads.
QString FullDateText(const QString &text);
