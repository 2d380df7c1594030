// The dialect adapter as its callers use it, without a server: one statement translated, and
// the same text as the text of dynamic SQL that the server translates when it runs (with and
// without a RETURNING INTO). Every input ends, translated, left as it is or refused with an
// Oracle error, and a translation keeps the literals, quoted names and boundaries of the text.
#include "FuzzSupport.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/pg/DialectAdapter.h"
#include "platform/ora/pg/OracleRules.h"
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

// Stops the run with what went wrong.
void fail(const QString &what)
{
    fprintf(stderr, "%s\n", qPrintable(what));
    __builtin_trap();
}

// Stops the run when an error is not Oracle's.
void checkOracleError(const EOracleError &e)
{
    if (!e.message().startsWith(u"ORA-") && !e.message().startsWith(u"PLS-"))
        fail(e.message());
}

// The text as dynamic SQL: its statement keeps the text's literals, names and boundaries.
void translateDynamic(const QString &sql, ora::pg::Catalog &catalog, bool returningInto)
{
    try {
        ora::pg::DynamicText dynamic;
        if (!ora::pg::translateDynamicText(sql, catalog, dynamic, returningInto))
            return;
        ora::pg::Translation tr;
        tr.kind = dynamic.definition ? ora::pg::StatementKind::Ddl : ora::pg::StatementKind::Dml;
        tr.sql = dynamic.sql;
        const QString fault = adaptertest::boundaryFault(sql, tr, &catalog);
        if (!fault.isEmpty())
            fail(fault);
    } catch (const EOracleError &e) {
        checkOracleError(e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = fuzz::textOf(data, size);
    FuzzCatalog catalog;
    static const ora::pg::DialectAdapter adapter;
    try {
        const ora::pg::Translation tr = adapter.translate(sql, catalog);
        const QString fault = adaptertest::boundaryFault(sql, tr, &catalog);
        if (!fault.isEmpty())
            fail(fault);
    } catch (const EOracleError &e) {
        checkOracleError(e);
    }
    translateDynamic(sql, catalog, false);
    translateDynamic(sql, catalog, true);
    return 0;
}
