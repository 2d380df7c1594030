#pragma once

#include "refresh_tool/RefreshResult.h"
#include "refresh_tool/RfsContext.h"

#include <QList>
#include <functional>

// The refresh of the four fixed sets from the DBF files of the data folder: the common code
// lists, the print forms, the parameters and the analyses of medical data. Each run writes its
// result file into "rezultati" below the data folder, its summary lines into the run log and its
// run row (kinds "SKS", "OBR", "PARAMETRI", "MEDANALIZE").

struct TFixedSetOptions {
    bool checkOnly = false;
    // The folder of the set's DBF files and result folder (the page's path field); empty is the
    // data folder.
    QString folder;
    // The code lists' "brez sporočil": no question after a failed write.
    bool quiet = false;
    // Shows the run's counters, one entry per table, after every row.
    std::function<void(const QList<refresh::TRefreshTable> &)> showCounters;
};

// Each returns true when the run ended with the error mark "N": every write succeeded and no
// lookup, conversion or file error ended it early (such an end is told, recorded with "D").
bool RefreshSks(TRfsContext &ctx, const TFixedSetOptions &options);
bool RefreshObr(TRfsContext &ctx, const TFixedSetOptions &options);
// Adds the parameters the database lacks, each with its values and their extensions in one
// transaction, rolled back when any of its inserts fails.
bool RefreshPar(TRfsContext &ctx, const TFixedSetOptions &options);
// The analysis definitions and their XML texts (a CLOB written through a LOB locator), each
// definition with its XML in one transaction.
bool RefreshAhc(TRfsContext &ctx, const TFixedSetOptions &options);
