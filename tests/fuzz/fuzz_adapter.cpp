// The dialect adapter as its callers use it: one statement translated, without a server.
// Every input ends, translated or refused with an Oracle error, and a translation keeps the
// literals, quoted names and boundaries of the caller's text.
#include "FuzzSupport.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/pg/DialectAdapter.h"
#include "support/AdapterProperties.h"

#include <cstdio>

namespace {

// A catalogue with one schema, one package of a function and a procedure, and links
// of every name but those beginning NO.
class FuzzCatalog : public ora::pg::Catalog {
public:
    bool isSchema(const QString &schema) override { return schema == u"scott"; }
    bool isPackage(const QString &, const QString &package) override { return package == u"pk"; }
    char routineKind(const QString &, const QString &name) override
    {
        return name.endsWith(u"$f") ? 'f' : (name.endsWith(u"$p") ? 'p' : 0);
    }
    QString lookup(const QString &sql, const QStringList &args) override
    {
        if (sql.contains(u"db_link_schema") && !args.value(0).startsWith(u"NO"))
            return QStringLiteral("remote_schema");
        return QString();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = fuzz::textOf(data, size);
    FuzzCatalog catalog;
    static const ora::pg::DialectAdapter adapter;
    try {
        const ora::pg::Translation tr = adapter.translate(sql, catalog);
        const QString fault = adaptertest::boundaryFault(sql, tr, &catalog);
        if (!fault.isEmpty()) {
            fprintf(stderr, "%s\n", qPrintable(fault));
            __builtin_trap();
        }
    } catch (const EOracleError &e) {
        if (!e.message().startsWith(u"ORA-") && !e.message().startsWith(u"PLS-")) {
            fprintf(stderr, "%s\n", qPrintable(e.message()));
            __builtin_trap();
        }
    }
    return 0;
}
