#pragma once

#include "refresh_tool/RfsContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace xbase {
class DbfTable;
struct FieldDef;
} // namespace xbase

// One block of the groups' or pallets' settings: the group (or pallet) code, whether the block
// carries services ("STORITVE" in its header) and its list of activity codes.
struct tipGrupaStr {
    QString code;
    bool services = false;
    QStringList items;
};

// The parsed settings: the blocks in file order and the list of all their codes, each
// followed by "," and the whole preceded by "," (",K1,K12,"), so that a code counts as listed
// only when it is one of them.
struct TGroupSettings {
    QList<tipGrupaStr> blocks;
    QString allCodes;

    // The first block of the code, or nullptr.
    const tipGrupaStr *blockOf(const QString &code) const;
};

// The groups' settings (xg_grupe.str): "###" opens a block, its header gives the code and the
// services mark, the lines up to "POLJA" list the activity codes; lines are trimmed.
TGroupSettings ParseGroupSettings(const QStringList &lines);
// The pallets' settings (xp_palet.str): "###" opens a block, its header gives the code and the
// services mark; lines are trimmed on the right only, other lines are ignored.
TGroupSettings ParsePalletSettings(const QStringList &lines);
// The groups 023 typed into their page: one code per line, trimmed; as the list of all codes.
QString ReadGroup023Codes(const QStringList &lines);
// Whether the block takes the activity: every activity when its list is empty or "*", else
// the activities it lists.
bool BlockTakesActivity(const tipGrupaStr &block, const QString &activity);

// "DD.MM.YYYY HH:MI:SS" as the files carry it: "DD.MM.YYYY" when the time is midnight.
QString DateTextForDbf(const QString &text);
// "DD.MM.YYYY[ HH:MI:SS]" as "YYYY.MM.DD[ HH:MI:SS]", which sorts as the stamps do.
QString DateTextSortable(const QString &text);
// The text filled with blanks to the width.
QString PadRightTo(const QString &text, int width);
// The text, or "0" when it is empty.
QString ZeroIfEmpty(const QString &text);

// One DBF file of a set: its name in the data folder, its fields and, when it is sought, its
// index file and key expression.
struct TGroupFileSpec {
    QString file;
    QList<xbase::FieldDef> fields;
    QString indexFile;
    QString indexExpression;
};

// The files of groups (ten), groups 023 (three) and pallets (three), in the order of their
// datasets.
const QList<TGroupFileSpec> &groupFileSpecs();
const QList<TGroupFileSpec> &group023FileSpecs();
const QList<TGroupFileSpec> &palletFileSpecs();

// The open files of one set, standing on their first rows.
class TGroupFiles {
public:
    // Opens every file of the set exclusively from the data folder and builds its index. A
    // prepare (empty) creates a missing file from its fields and empties each; a refresh
    // leaves them as they are and fails (throws) on a missing file before anything is opened.
    TGroupFiles(const TRfsContext &ctx, const QList<TGroupFileSpec> &specs, bool empty);
    ~TGroupFiles();
    TGroupFiles(const TGroupFiles &) = delete;
    TGroupFiles &operator=(const TGroupFiles &) = delete;

    xbase::DbfTable &operator[](int n) { return *files_[size_t(n)]; }
    // Writes and closes every file.
    void close();

private:
    std::vector<std::unique_ptr<xbase::DbfTable>> files_;
};
