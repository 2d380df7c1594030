// Routines with PRAGMA AUTONOMOUS_TRANSACTION. The routine's own work becomes a routine of its
// own (name$$$at), in which COMMIT and ROLLBACK mark how its transaction ends; the routine
// the callers call runs that work in a second session of the database through
// oracompat.autonomous_call (db/standin), which commits or rolls it back there, and hands
// back its result and OUT parameters.
#include "platform/ora/pg/PlsqlParts.h"

namespace ora::pg {

using namespace Qt::StringLiterals;

int autonomousPragma(const Src &s, const Routine &r)
{
    for (int k = r.is + 1; k < r.end && s.w(k) != u"BEGIN"_s; ++k) {
        if ((s.w(k) == u"PROCEDURE"_s || s.w(k) == u"FUNCTION"_s) && isName(s.in, k + 1)) {
            Routine inner;
            readRoutine(s, k, inner);
            k = std::max(k, inner.semi);
            continue;
        }
        if (s.w(k) == u"PRAGMA"_s && s.w(k + 1) == u"AUTONOMOUS_TRANSACTION"_s && s.sym(k + 2, u';'))
            return k;
    }
    return -1;
}

QString autonomousWorkName(const QString &pgName)
{
    return pgName.endsWith(u'"') ? pgName.chopped(1) + QStringLiteral("$$$at\"") : pgName + QStringLiteral("$$$at");
}

namespace {

// The statement, as the second session runs it, that calls the work routine with the
// parameters' values: a format() of them.
QString remoteCall(const Routine &r, const QString &work, const std::vector<Parameter> &params)
{
    QStringList places, values;
    for (const Parameter &p : params) {
        places << (p.in ? QStringLiteral("%L::%s") : QStringLiteral("NULL::%s"));
        if (p.in)
            values << p.name;
        values << QStringLiteral("pg_typeof(%1)").arg(p.name);
    }
    const QString call = work + u'(' + places.join(QStringLiteral(", ")) + u')';
    const QString statement = r.function ? QStringLiteral("SELECT (%1)::text").arg(call) : QStringLiteral("CALL ") + call;
    return QStringLiteral("format(%1%2)").arg(sqlLiteral(statement),
                                              values.isEmpty() ? QString() : QStringLiteral(", ") + values.join(QStringLiteral(", ")));
}

} // namespace

void autonomousRoutine(Output &out, const Src &s, const Routine &r, const QString &schemaName, const QString &pgName,
                       const QHash<QString, QString> &types, const QHash<QString, QString> &values)
{
    const std::vector<Parameter> params =
        r.params >= 0 ? parameterList(s, r.params, r.paramsEnd, types, values) : std::vector<Parameter>();
    QStringList outAfterDefaults; // (the routine's work sets them to NULL)
    const QStringList declared = parameterTexts(params, r.name, r.function ? nullptr : &outAfterDefaults);
    QStringList outs;
    for (const Parameter &p : params)
        if (p.out)
            outs << p.name;
    const QString call = remoteCall(r, schemaName + autonomousWorkName(pgName), params);
    QString body;
    if (r.function) {
        body = QStringLiteral("RETURN (oracompat.autonomous_call(%1, 1))[1];").arg(call);
    } else if (outs.isEmpty()) {
        body = QStringLiteral("PERFORM oracompat.autonomous_call(%1, 0);").arg(call);
    } else {
        body = QStringLiteral("tavr$out := oracompat.autonomous_call(%1, %2);").arg(call).arg(outs.size());
        for (int i = 0; i < outs.size(); ++i)
            body += QStringLiteral("\n%1 := tavr$out[%2];").arg(outs[i]).arg(i + 1);
    }
    const QString tag = DialectAdapter::dollarTag(body);
    out.add(QStringLiteral("CREATE OR REPLACE %1 %2%3(%4)%5 LANGUAGE plpgsql AS %6\nDECLARE tavr$out text[];\nBEGIN\n%7\nEND\n%6;\n")
                .arg(r.function ? u"FUNCTION" : u"PROCEDURE", schemaName, pgName, declared.join(QStringLiteral(", ")),
                     r.function ? QStringLiteral(" RETURNS ") + r.returns : QString(), tag, body),
            s.pos(r.is));
}

void autonomousTrigger(Output &out, int at, const QString &fn, const QString &table, const Translation &body)
{
    const QString work = autonomousWorkName(fn);
    const QString tag = DialectAdapter::dollarTag(body.sql);
    out.add(QStringLiteral("CREATE OR REPLACE FUNCTION %1(new %2, old %2, tg_op text) RETURNS %2 LANGUAGE plpgsql AS %3\n"
                           "DECLARE tavr$tx oracompat.autonomous_transaction;\nBEGIN\n")
                .arg(work, table, tag),
            at);
    out.addTranslated(body);
    const QString call = QStringLiteral("format(%1, NEW, OLD, TG_OP)")
                             .arg(sqlLiteral(QStringLiteral("SELECT (%1(%L::%2, %L::%2, %L))::text").arg(work, table)));
    out.add(QStringLiteral("\nRETURN new;\nEND\n%1;\n"
                           "CREATE OR REPLACE FUNCTION %2() RETURNS trigger LANGUAGE plpgsql AS $tavr$\n"
                           "DECLARE tavr$out text[] := oracompat.autonomous_call(%3, 1);\nBEGIN\n"
                           "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n"
                           "IF tavr$out[1] IS NOT NULL THEN NEW := tavr$out[1]::%4; END IF;\nRETURN NEW;\nEND\n$tavr$;\n")
                .arg(tag, fn, call, table),
            at);
}

} // namespace ora::pg
