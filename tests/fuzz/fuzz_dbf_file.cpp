// DBF tables with their FPT memo file and a CDX index built on them. The input: two bytes
// giving the length of the table file (little-endian), the table file, then the memo file (FPT or DBT).
#include "FuzzSupport.h"
#include "platform/xbase/DbfError.h"
#include "platform/xbase/DbfTable.h"

namespace {

void readAll(xbase::DbfTable &table)
{
    const int fields = int(table.fields().size());
    for (table.first(); !table.eof(); table.next()) {
        (void)table.isDeleted();
        for (int f = 0; f < fields; ++f) {
            (void)table.text(f);
            (void)table.bytes(f);
        }
    }
}

// An index on the first character field, then a seek of the first record's key.
void indexAndSeek(xbase::DbfTable &table)
{
    for (const xbase::FieldDef &field : table.fields()) {
        if (field.type != 'C')
            continue;
        table.buildIndex(fuzz::folder().filePath(QStringLiteral("table.cdx")), field.name);
        const QString key = table.eof() ? QString() : table.text(field.name);
        (void)table.seek(key, xbase::SeekMode::Prefix);
        readAll(table);
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t tableSize = std::min(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const QString path = fuzz::writeFile(QStringLiteral("table.dbf"), fuzz::bytesOf(data + 2, tableSize));
    const QByteArray memo = fuzz::bytesOf(data + 2 + tableSize, size - 2 - tableSize);
    fuzz::writeFile(QStringLiteral("table.fpt"), memo);
    fuzz::writeFile(QStringLiteral("table.dbt"), memo);
    try {
        {
            xbase::DbfTable shared(path, xbase::OpenMode::Shared);
            readAll(shared);
        }
        xbase::DbfTable exclusive(path, xbase::OpenMode::Exclusive);
        indexAndSeek(exclusive);
    } catch (const win::FileError &) {
        // a damaged file is told, as DbfError or FileError
    }
    return 0;
}
