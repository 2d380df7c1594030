/*
 * Does the text and dictionary work for viewing a table's data: it keeps selections in a settings
 * file, builds the select and its filter, and writes and runs the scripts that switch off or drop
 * the foreign keys pointing at a table and bring them back. Names from outside are checked by
 * plainName for the select and quoted for the scripts. Scripts hold one statement per line
 * followed by a "/" line, the form runScript takes apart. The restore script has to be prepared
 * before a drop is run, since it is built from the dictionary.
 */
#include "devtools/tabDataWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/IniFile.h"

#include <QHash>
#include <QRegularExpression>
#include <set>

namespace {

const QString kSection = QStringLiteral("SELECTED");
// ORA-00904: a name of the data statement that no plain identifier can hold.
constexpr int kInvalidIdentifier = 904;
// Names of the data statement are at most 30 characters before the ".".
constexpr int kOwnerLength = 30;
// A line break follows every seventh column of the data statement.
constexpr int kNamesPerLine = 7;

// Gives one row per foreign key column. Only keys that refer to the table's primary key are found,
// not those that refer to a unique constraint. The order keeps the rows of one key together, which
// prepareScripts needs.
const QString kAllFK = QStringLiteral(
    "select fk.owner,fk.table_name,fk.constraint_name,col.column_name,col.position,fk.delete_rule,\n"
    "       pk.constraint_name pk_name\n"
    "   from all_constraints fk,all_constraints pk,all_cons_columns col\n"
    "  where   pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P' and\n"
    "               fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name  and\n"
    "               col.owner=fk.r_owner and col.constraint_name=fk.constraint_name\n"
    "order by fk.owner,fk.constraint_name,col.position ");
const QString kPKColumns = QStringLiteral(
    "select column_name from all_cons_columns\n"
    "    where owner= :upor and constraint_name= :cons\n"
    "order by position");

// The name as it stands in the data statement: a plain identifier, which the statement's
// upper case keeps as it is.
QString plainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    // An empty name, one starting with a digit and one with a blank inside fail here, before any
    // statement is sent. Callers that catch EOracleError treat this like an error from the server.
    if (!plain.match(name).hasMatch())
        throw EOracleError(kInvalidIdentifier, EOracleError::format(kInvalidIdentifier,
                                                                    u'"' + name + QStringLiteral("\": invalid identifier")));
    return name;
}

// One foreign key read for the scripts.
struct ForeignKeyRead {
    QString owner;
    QString table;
    QString name;
    QString deleteRule;
    // In position order, so that each column pairs with the primary key column at the same place
    // in the references list.
    QStringList columns;
};

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << quotedIdentifier(n);
    return quoted.join(u',');
}

QString deleteClause(const QString &rule)
{
    if (rule == u"CASCADE")
        return QStringLiteral(" on delete cascade");
    if (rule == u"SET NULL")
        return QStringLiteral(" on delete set null");
    // NO ACTION is Oracle's default and is not written in the constraint.
    return {};
}

} // namespace

// The table comes first: "EMP.SCOTT" gives table EMP and owner SCOTT. Without a dot the whole text
// is the table and the owner stays empty.
TSavedSelection TSavedSelection::fromText(const QString &text)
{
    TSavedSelection s;
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) {
        s.table = text;
        return s;
    }
    // No blanks around either, as the settings file keeps none around a value; the owner cut
    // before a surrogate pair that does not fit.
    s.table = text.left(dot).trimmed();
    QString owner = text.mid(dot + 1, kOwnerLength);
    if (owner.size() == kOwnerLength && owner.back().isHighSurrogate())
        owner.chop(1);
    s.owner = owner.trimmed();
    return s;
}

QList<TSavedSelection> savedselections::load(const QString &iniPath)
{
    static const QRegularExpression numbered(QStringLiteral("^S_(?:TAB|COL|FILT)(\\d+)$"));
    QHash<QString, QString> values; // the section, read once; of a key that stands twice, the first
    for (const QString &line : win::IniFile(iniPath).sectionValues(kSection)) {
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq).toUpper();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1));
    }
    // The selections up to the count S_STEVILO says that have a key in the file.
    const int count = values.value(QStringLiteral("S_STEVILO")).toInt();
    // Ordered and free of duplicates, so S_TAB1, S_COL1 and S_TAB4 with a count of 5 give
    // selections 1 and 4. Going through the keys present, rather than counting up to S_STEVILO,
    // keeps the work small however large that number is.
    std::set<int> numbers;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // A key that does not match yields an empty capture, hence 0, which the range test drops.
        const int n = numbered.match(it.key()).captured(1).toInt();
        if (n >= 1 && n <= count)
            numbers.insert(n);
    }
    QList<TSavedSelection> out;
    for (int i : numbers) {
        const QString n = QString::number(i);
        TSavedSelection s = TSavedSelection::fromText(values.value(QStringLiteral("S_TAB") + n));
        s.columns = values.value(QStringLiteral("S_COL") + n);
        s.filter = values.value(QStringLiteral("S_FILT") + n);
        out.append(s);
    }
    return out;
}

void savedselections::save(const QString &iniPath, const QList<TSavedSelection> &selections)
{
    win::IniFile ini(iniPath);
    ini.writeAll([&] {
        int n = 0;
        for (const TSavedSelection &s : selections) {
            if (s.text().isEmpty())
                continue;
            // The number grows only for selections that are kept, so the keys have no gaps and
            // S_STEVILO equals the last number written. load ignores keys with higher numbers.
            const QString key = QString::number(++n);
            ini.writeString(kSection, QStringLiteral("S_TAB") + key, s.text());
            ini.writeString(kSection, QStringLiteral("S_COL") + key, s.columns);
            ini.writeString(kSection, QStringLiteral("S_FILT") + key, s.filter);
        }
        ini.writeInteger(kSection, QStringLiteral("S_STEVILO"), n);
    });
}

// The columns ename and sal of scott.emp give "SELECT XX.ENAME ,XX.SAL ,ROWID FROM SCOTT.EMP XX";
// over the link hq they give "SELECT ENAME,SAL FROM SCOTT.EMP@HQ", with neither alias nor rowid.
QString TTableData::dataStatement(const QStringList &marked, const QString &owner, const QString &table,
                                  const QString &link)
{
    QString list;
    if (link.isEmpty()) {
        for (int i = 0; i < marked.size(); ++i) {
            if (i > 0)
                list += u',';
            list += QStringLiteral("XX.") + plainName(marked[i]) + u' ';
            if ((i + 1) % kNamesPerLine == 0)
                list += QStringLiteral("\r\n");
        }
        // Oracle does not accept a bare * beside another select item, so the alias is needed for
        // all columns plus rowid.
        list = (marked.isEmpty() ? QStringLiteral("XX.*") : list) + QStringLiteral(",rowid");
    } else {
        QStringList names;
        for (const QString &m : marked)
            names << plainName(m);
        list = marked.isEmpty() ? QStringLiteral("*") : names.join(u',');
    }
    QString from = plainName(owner) + u'.' + plainName(table);
    if (link.isEmpty()) {
        from += QStringLiteral(" XX");
    } else {
        // A link name may contain dots, as in HQ.WORLD, so each part is checked alone. plainName
        // is called only for its exception; an empty part throws too.
        for (const QString &part : link.split(u'.'))
            plainName(part);
        from += u'@' + link;
    }
    return (QStringLiteral("select ") + list + QStringLiteral(" from ") + from).toUpper();
}

QString TTableData::upperOutsideLiterals(const QString &filter)
{
    QString out;
    out.reserve(filter.size());
    bool inside = false;
    for (const QChar c : filter) {
        // A doubled quote inside a literal flips the state twice and so leaves it unchanged:
        // ename='O''Neil' or job='x' becomes ENAME='O''Neil' OR JOB='x'. After an unclosed quote
        // the rest stays as typed.
        if (c == u'\'')
            inside = !inside;
        out += inside || c == u'\'' ? c : c.toUpper();
    }
    return out;
}

QString TTableData::appliedFilter(const QString &filter)
{
    // A lone WHERE, in any case and with blanks around it, counts as no filter; other text is
    // returned untouched.
    return filter.trimmed().compare(u"WHERE", Qt::CaseInsensitive) == 0 ? QString() : filter;
}

bool TTableData::largeObjectType(const QString &type)
{
    // Every string contains the empty one, so without the first test a column of unknown type
    // would count as a large object.
    return !type.isEmpty() && QStringLiteral("CLOB,BLOB,LOB").contains(type);
}

// Adds the clicked column to the sort list if the filter has an ORDER BY, otherwise as the start
// of a condition. "ORDER BY HIREDATE" and SAL give "ORDER BY HIREDATE ,SAL"; "WHERE" and ENAME
// give "WHERE ENAME=", ready for a value. No result means the filter stays as it is: it is empty,
// or the part after the keyword already contains the column's name.
std::optional<QString> TTableData::titleClickFilter(const QString &filter, const QString &column)
{
    const qsizetype orderBy = filter.indexOf(QStringLiteral("ORDER BY"), 0, Qt::CaseInsensitive);
    const bool ordering = orderBy >= 0;
    QString rest;
    if (ordering) {
        rest = filter.mid(orderBy + 8);
    } else {
        const qsizetype where = filter.indexOf(QStringLiteral("WHERE"), 0, Qt::CaseInsensitive);
        rest = filter.mid(where < 0 ? 4 : where + 5);
    }
    QString joiner;
    if (rest.size() > 7) {
        const QString last = rest.trimmed().toUpper().right(1);
        if (ordering)
            joiner = QStringLiteral(",");
        else if (last == u"A" || last == u"N" || last == u"D")
            joiner = rest.at(rest.size() - 2) != u' ' ? QStringLiteral(" ") : QString();
        else
            joiner = QStringLiteral(" AND ");
    }
    if (rest.contains(column) || filter.isEmpty())
        return std::nullopt;
    return filter + u' ' + joiner + column + (ordering ? QString() : QStringLiteral("="));
}

TReferenceScripts TTableData::prepareScripts(const QString &owner, const QString &table, bool drop) const
{
    TOracleQuery q(session_);
    q.setSql(kAllFK);
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    q.setVariable(QStringLiteral("upor"), owner);
    q.setVariable(QStringLiteral("tabela"), table);
    q.execute();
    QList<ForeignKeyRead> keys;
    QString pkName;
    for (; !q.eof(); q.next()) {
        const QString keyOwner = q.field(0);
        const QString keyName = q.field(2);
        // A change of owner or name starts a new key; further rows of the same key only add a
        // column.
        if (keys.isEmpty() || keys.last().owner != keyOwner || keys.last().name != keyName)
            keys.append({keyOwner, q.field(1), keyName, q.field(5), {}});
        keys.last().columns << q.field(3);
        // Each row carries the same name, since a table has at most one primary key.
        pkName = q.field(6);
    }
    QStringList pkColumns;
    // Only the add constraint statements name the primary key columns, so disabling does without
    // this query.
    if (drop && !keys.isEmpty()) {
        TOracleQuery pk(session_);
        pk.setSql(kPKColumns);
        pk.declareVariable(QStringLiteral("upor"), otString);
        pk.declareVariable(QStringLiteral("cons"), otString);
        pk.setVariable(QStringLiteral("upor"), owner);
        pk.setVariable(QStringLiteral("cons"), pkName);
        pk.execute();
        for (; !pk.eof(); pk.next())
            pkColumns << pk.field(0);
    }
    TReferenceScripts out;
    out.keys = int(keys.size());
    const QString slash = QStringLiteral("/");
    for (const ForeignKeyRead &k : keys) {
        const QString head = QStringLiteral("alter table ") + qualifiedName(k.owner, k.table);
        const QString name = quotedIdentifier(k.name);
        if (!drop) {
            out.disable << head + QStringLiteral(" disable constraint ") + name + u' ' << slash;
            out.restore << head + QStringLiteral(" enable constraint ") + name + u' ' << slash;
            continue;
        }
        out.disable << head + QStringLiteral(" drop constraint ") + name << slash;
        // The whole definition is written out because the key is gone from the dictionary once the
        // drop has run.
        out.restore << head + QStringLiteral(" add constraint ") + name + QStringLiteral(" foreign key(") +
                           quotedList(k.columns) + QStringLiteral(") references ") + qualifiedName(owner, table) +
                           u'(' + quotedList(pkColumns) + u')' + deleteClause(k.deleteRule) + u' '
                    << slash;
    }
    return out;
}

QString TTableData::restoreFileName(const QString &commentsFolder, const QString &table)
{
    // The parts are joined as they are, so the folder has to end with its separator.
    return commentsFolder + table + QStringLiteral(".SQL");
}

TScriptRun TTableData::runScript(const QString &script) const
{
    TScriptRun run;
    for (const QString &line : script.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        // Each remaining line is sent as a complete statement, so a statement must not span lines.
        if (line.trimmed().isEmpty() || line.startsWith(u'/'))
            continue;
        try {
            TOracleQuery q(session_);
            q.setSql(line);
            q.execute();
        } catch (const EOracleError &e) {
            // A failure is noted with its statement and the run goes on, so one refused key does
            // not keep the others from being restored.
            run.failures << line + QStringLiteral("\r\n") + e.message();
        }
    }
    return run;
}
