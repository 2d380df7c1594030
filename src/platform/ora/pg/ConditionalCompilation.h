#pragma once

// Conditional compilation of PL/SQL: the selection directives $IF ... $THEN ... $ELSIF ...
// $ELSE ... $END, the error directive $ERROR ... $END, the inquiry directives $$name and the
// constants of DBMS_DB_VERSION are resolved over the tokens before a block or unit is
// translated. Text that is not selected becomes blanks, so that lines keep their numbers.
#include "platform/ora/pg/DialectAdapter.h"

namespace ora::pg {

// A catalogue for a text being compiled: flags given by ALTER ... COMPILE PLSQL_CCFLAGS
// instead of the session's, and the caller's text before conditional compilation.
class CompilationCatalog : public Catalog {
public:
    CompilationCatalog(Catalog &base, const QString &flags, const QString &original)
        : base_(base), flags_(flags), original_(original)
    {
    }
    bool isSchema(const QString &schema) override { return base_.isSchema(schema); }
    bool isPackage(const QString &schema, const QString &package) override { return base_.isPackage(schema, package); }
    char routineKind(const QString &schema, const QString &name) override { return base_.routineKind(schema, name); }
    QString lookup(const QString &sql, const QStringList &args) override { return base_.lookup(sql, args); }
    bool insidePackage(const QString &schema, const QString &package) override { return base_.insidePackage(schema, package); }
    Parameters routineParameters(const QString &schema, const QString &name) override { return base_.routineParameters(schema, name); }
    std::vector<Overload> routineOverloads(const QString &schema, const QString &name) override
    {
        return base_.routineOverloads(schema, name);
    }
    QString resultType(const QString &schema, const QString &name) override { return base_.resultType(schema, name); }
    // The flags (null: the session's).
    const QString &flags() const { return flags_; }
    // The text before conditional compilation (null when none was done).
    const QString &original() const { return original_; }

private:
    Catalog &base_;
    QString flags_, original_;
};

// The text after conditional compilation, with the place in sql of each offset of it; false
// when sql holds nothing of it. Throws Oracle's error of a directive that cannot be resolved
// and of a selected $ERROR.
struct Preprocessed {
    QString text;
    PositionMap map;
};
bool conditionalCompilation(const QString &sql, Catalog &catalog, Preprocessed &out);

// The part [from, to) of text, a text that conditional compilation made of the caller's
// text when the catalogue says so: the same part of the caller's text (the two differ only
// inside it).
QString beforeConditionalCompilation(Catalog &catalog, const QString &text, int from, int to);

} // namespace ora::pg
