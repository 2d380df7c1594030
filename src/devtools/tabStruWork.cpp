/*
 * Reads the Oracle dictionary into plain lists for a table structure browser and builds and runs
 * the statements that change constraints, indexes and triggers. Each list method opens its own
 * query on the shared session, binds the owner and name values and copies the rows out, so nothing
 * stays open between calls. The one state that steers them is link_: setLink checks it once, and
 * the reads that work over a link splice linkPart behind the view names. Constraints take two
 * steps, constraintsRead for the raw rows and constraintRows for the display. Reads let
 * EOracleError through to the caller, while execDyn turns it into text.
 */
#include "devtools/tabStruWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"

#include <QRegularExpression>

namespace {

// ORA-02019: the text in the link box names no database link.
constexpr int kNoSuchLink = 2019;

void bindText(TOracleQuery &q, const QString &name, const QString &value)
{
    q.declareVariable(name, otString);
    q.setVariable(name, value);
}

// Owner and table bound as :upor and :tabela.
void bindTable(TOracleQuery &q, const QString &owner, const QString &table)
{
    bindText(q, QStringLiteral("upor"), owner);
    bindText(q, QStringLiteral("tabela"), table);
}

// A type that occurs within the text "NUMBER" shows precision and scale.
bool numberType(const QString &type) { return !type.isEmpty() && QStringLiteral("NUMBER").contains(type); }

// Fills the fields both column queries share, read by name because their select lists differ.
// Length, precision and comment are left to the caller: columnSearch has the server sort out the
// NUMBER case, tableColumns does it here.
TStruColumn columnOf(const TOracleQuery &q)
{
    TStruColumn c;
    c.owner = q.field(QStringLiteral("OWNER"));
    c.table = q.field(QStringLiteral("TABLE_NAME"));
    c.name = q.field(QStringLiteral("COLUMN_NAME"));
    c.type = q.field(QStringLiteral("DATA_TYPE"));
    c.nullable = q.field(QStringLiteral("NULLABLE"));
    c.columnId = q.field(QStringLiteral("COLUMN_ID"));
    // The dictionary keeps the default expression as it was typed, with any spaces or line break
    // behind it, hence the trim.
    c.defaultValue = q.field(QStringLiteral("DATA_DEFAULT")).trimmed();
    return c;
}

// The result is spliced into the order by clause, where a bind cannot name a column, so only the
// listed names pass. The comparison respects case: "Data_type" is kept, "data_type" falls back to
// Column_id.
QString sortColumn(const QString &item)
{
    static const QStringList items{QStringLiteral("Column_name"), QStringLiteral("Column_id"),
                                   QStringLiteral("Data_length"), QStringLiteral("Data_type"),
                                   QStringLiteral("Nullable")};
    return items.contains(item) ? item : QStringLiteral("Column_id");
}

// Types without a label of their own, such as "U" for a unique key, are shown as the dictionary
// letter.
QString constraintType(const QString &type)
{
    if (type == u"R")
        return QStringLiteral("Ref.");
    if (type == u"P")
        return QStringLiteral("PK");
    if (type == u"C")
        return QStringLiteral("Cons.");
    return type;
}

} // namespace

// The link becomes part of the SQL text, since a bind cannot stand for a link name, so its form is
// checked first. "prod.world" is stored as "PROD.WORLD" and makes linkPart return "@PROD.WORLD";
// "1abc" throws and leaves the earlier link in place. An empty text passes and switches back to
// the connected database.
void TTableStructure::setLink(const QString &link)
{
    static const QRegularExpression linkName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#.]*$"));
    if (!link.isEmpty() && !linkName.match(link).hasMatch())
        throw EOracleError(kNoSuchLink,
                           EOracleError::format(kNoSuchLink, QStringLiteral("connection description for remote "
                                                                            "database not found")));
    link_ = link.toUpper();
}

QStringList TTableStructure::fixedOwners()
{
    return {QStringLiteral("TAVN"),        QStringLiteral("FAKTUR"),    QStringLiteral("TAVRELO_PRENOS"),
            QStringLiteral("TAVR_SERVIS"), QStringLiteral("TAVR_UTIL"), QStringLiteral("TAVR_AUDIT"),
            QStringLiteral("QZC")};
}

QStringList TTableStructure::owners() const
{
    // The fixed names stay at the head in their own order, and they are listed whether or not
    // ALL_USERS has such a user.
    QStringList out = fixedOwners();
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("SELECT USERNAME FROM ALL_USERS\norder by USERNAME"));
    q.execute();
    for (; !q.eof(); q.next())
        if (!out.contains(q.field(0), Qt::CaseInsensitive))
            out << q.field(0);
    return out;
}

QList<QPair<QString, QString>> TTableStructure::dbLinks() const
{
    QList<QPair<QString, QString>> out;
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select db_link,userName from ALL_db_links"));
    q.execute();
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(1)});
    return out;
}

// Both values are LIKE patterns: "%" stands for any run of characters and "_" for one, so an
// underscore in a plain table name also matches other characters in that place.
QList<TStruTable> TTableStructure::tables(const QString &ownerPattern, const QString &tablePattern) const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("SELECT owner,table_name,tablespace_name FROM  ALL_TABLES") + linkPart() +
             QStringLiteral(" WHERE OWNER like :upor AND TABLE_NAME like :tabela  order by owner,table_name"));
    bindTable(q, ownerPattern, tablePattern);
    q.execute();
    QList<TStruTable> out;
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(1), q.field(2)});
    return out;
}

QList<TStruColumn> TTableStructure::columnSearch(const QString &ownerPattern, const QString &tablePattern,
                                                 const QString &columnPattern) const
{
    // The decode calls shift the columns for NUMBER and keep the dictionary names as aliases:
    // NUMBER(8,2) comes back with DATA_LENGTH 8 and DATA_PRECISION 2. The rows can therefore be
    // copied without looking at the type.
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("SELECT OWNER,TABLE_NAME,COLUMN_NAME,DATA_TYPE,\n"
                            "  decode(DATA_TYPE,'NUMBER',DATA_PRECISION,DATA_LENGTH) DATA_LENGTH,\n"
                            "  decode(DATA_TYPE,'NUMBER',DATA_SCALE,DATA_PRECISION) DATA_PRECISION,\n"
                            "  NULLABLE,COLUMN_ID,DATA_DEFAULT FROM ALL_TAB_COLUMNS") +
             linkPart() +
             QStringLiteral("\n WHERE OWNER like :upor AND TABLE_NAME like :tabela and column_name like :kolona\n"
                            "order by owner,table_name,column_id"));
    bindTable(q, ownerPattern, tablePattern);
    bindText(q, QStringLiteral("kolona"), columnPattern);
    q.execute();
    QList<TStruColumn> out;
    for (; !q.eof(); q.next()) {
        TStruColumn c = columnOf(q);
        c.length = q.field(QStringLiteral("DATA_LENGTH"));
        c.precision = q.field(QStringLiteral("DATA_PRECISION"));
        out.append(c);
    }
    return out;
}

QList<TStruColumn> TTableStructure::tableColumns(const QString &owner, const QString &table,
                                                 const QString &sortItem) const
{
    const QString link = linkPart();
    TOracleQuery q(session_);
    // The link has to follow each of the two view names, or one side of the join would be read
    // from the connected database. The sort column is qualified with tabCol because COLUMN_NAME
    // exists in both views. ALL_COL_COMMENTS has a row for a column without a comment too, so the
    // join does not drop it.
    q.setSql(QStringLiteral("SELECT tabCol.* , tabCom.Comments FROM  ALL_TAB_COLUMNS") + link +
             QStringLiteral(" tabCol, ALL_COL_COMMENTS") + link + QStringLiteral(" tabCom ") +
             QStringLiteral(" WHERE tabCol.OWNER=:upor AND tabCol.TABLE_NAME= :tabela and ") +
             QStringLiteral("       tabCom.OWNER=:upor AND tabCom.TABLE_NAME= :tabela and ") +
             QStringLiteral("       tabCom.COLUMN_NAME=tabCol.COLUMN_NAME ") + QStringLiteral(" order by tabCol.") +
             sortColumn(sortItem));
    bindTable(q, owner, table);
    q.execute();
    QList<TStruColumn> out;
    for (; !q.eof(); q.next()) {
        TStruColumn c = columnOf(q);
        // NUMBER(10,2) shows length 10 and precision 2, taken from DATA_PRECISION and DATA_SCALE;
        // VARCHAR2(30) shows length 30 from DATA_LENGTH. An empty type counts as not numeric,
        // which numberType tests on its own because every string contains the empty one.
        const bool number = numberType(c.type);
        c.length = q.field(number ? QStringLiteral("DATA_PRECISION") : QStringLiteral("DATA_LENGTH"));
        c.precision = q.field(number ? QStringLiteral("DATA_SCALE") : QStringLiteral("DATA_PRECISION"));
        c.comment = q.field(QStringLiteral("COMMENTS"));
        out.append(c);
    }
    return out;
}

// Runs one query for the indexes and a second one per index for its columns. The first filters by
// the owner of the table, not of the index, so indexes that another user created on the table are
// listed as well.
QList<TStruIndex> TTableStructure::indexes(const QString &owner, const QString &table) const
{
    const QString link = linkPart();
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("SELECT * from all_indexes") + link +
             QStringLiteral("   where table_owner=:upor and table_name=:tabela order by index_name"));
    bindTable(q, owner, table);
    q.execute();
    TOracleQuery cols(session_);
    cols.setSql(QStringLiteral("SELECT * from all_ind_columns") + link +
                QStringLiteral("  where index_owner=:owner and index_name=:index_name  order by column_position"));
    // Text and variables are set up once; in the loop only the values change before the query is
    // executed again.
    cols.declareVariable(QStringLiteral("owner"), otString);
    cols.declareVariable(QStringLiteral("index_name"), otString);
    QList<TStruIndex> out;
    for (; !q.eof(); q.next()) {
        TStruIndex idx{q.field(QStringLiteral("OWNER")), q.field(QStringLiteral("INDEX_NAME")), {}};
        // The index owner comes from the row, since it can differ from the table's owner passed
        // in.
        cols.setVariable(QStringLiteral("owner"), idx.owner);
        cols.setVariable(QStringLiteral("index_name"), idx.name);
        cols.execute();
        QStringList names;
        for (; !cols.eof(); cols.next())
            names << cols.field(QStringLiteral("COLUMN_NAME"));
        idx.columns = names.join(QStringLiteral(", "));
        out.append(idx);
    }
    return out;
}

// Returns one row per constraint and column. The outer join keeps a constraint that has no column
// rows, with an empty column. The order by name and position matters to constraintRows, which
// joins key columns in the order they arrive.
QList<TStruConstraintRead> TTableStructure::constraintsRead(const QString &owner, const QString &table) const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral(
        "SELECT con.constraint_name,con.validated,con.constraint_type, con.r_constraint_name,con.search_condition,"
        "con.status,col.column_name FROM  ALL_CONSTRAINTS con,    (select constraint_name,column_name,position "
        "from all_cons_columns        where  owner=:UPOR and table_name=:TABELA ) col  WHERE con.OWNER=:UPOR  AND  "
        "con.TABLE_NAME=:TABELA  and        col.constraint_name(+)=con.constraint_name\n"
        "order by con.constraint_name,col.position"));
    bindTable(q, owner, table);
    q.execute();
    QList<TStruConstraintRead> out;
    // The positions follow the select list; field 1, the validated flag, is left out.
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(2), q.field(3), q.field(4), q.field(5), q.field(6)});
    return out;
}

// Folds the rows of a primary key into one and maps the others one to one. Rows PK_A/ID and
// PK_A/NR become a single row "ID,NR", while a foreign key over two columns stays two rows, such
// as "PK_B  -  X" and "PK_B  -  Y". A check constraint shows its condition instead of a column.
QList<TStruConstraint> TTableStructure::constraintRows(const QList<TStruConstraintRead> &read)
{
    QList<TStruConstraint> out;
    // Index in out of the primary key's row, -1 until one is met. An index is kept rather than a
    // reference because append can move the elements.
    int pkRow = -1;
    for (const TStruConstraintRead &r : read) {
        if (r.type == u"P" && pkRow >= 0 && out[pkRow].name == r.name) {
            out[pkRow].value += u',' + r.column;
            continue;
        }
        QString value;
        if (r.type == u"C")
            value = r.searchCondition;
        else if (r.type == u"P")
            value = r.column;
        else
            value = r.rConstraint + QStringLiteral("  -  ") + r.column;
        if (r.type == u"P")
            pkRow = int(out.size());
        out.append({r.name, value, constraintType(r.type), r.status});
    }
    return out;
}

QList<TStruTrigger> TTableStructure::triggers(const QString &owner, const QString &table) const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select trigger_name,status,trigger_type,triggering_event,referencing_names,"
                            "       when_clause,description,trigger_body from all_triggers") +
             linkPart() + QStringLiteral("  where owner=:upor and table_name=:tabela order by trigger_name"));
    bindTable(q, owner, table);
    q.execute();
    QList<TStruTrigger> out;
    // The fields go into TStruTrigger by position, so the select list and the order of the
    // struct's members must change together.
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(1), q.field(2), q.field(3), q.field(4), q.field(5), q.field(6), q.field(7)});
    return out;
}

// The two view kinds differ in view name, name column and text column, and all three are chosen
// from materialized. With viewSearch the match is left to a stored function on the server, which
// must exist for the statement to parse, even when the text is "*".
QList<TStruView> TTableStructure::views(const QString &ownerPattern, const QString &text, bool materialized,
                                        bool viewSearch) const
{
    const QString view = materialized ? QStringLiteral("all_Mviews") : QStringLiteral("all_views");
    const QString name = materialized ? QStringLiteral("mview_name") : QStringLiteral("view_name");
    TOracleQuery q(session_);
    if (viewSearch) {
        q.setSql(QStringLiteral("select * from ") + view + QStringLiteral("\nwhere owner like :upor and (:tabela='*' or ") +
                 QStringLiteral("\n    tavn.pckTavrMemo.instrAllViews(:upor,") + view + u'.' + name +
                 QStringLiteral(",:tabela)>0 )\norder by owner,") + name);
        bindTable(q, ownerPattern, text);
    } else {
        // This text has no :tabela, so only the owner is bound; Oracle rejects a bind for a name
        // the statement lacks.
        q.setSql(QStringLiteral("select * from ") + view + QStringLiteral("\nwhere owner like :upor\norder by owner,") + name);
        bindText(q, QStringLiteral("upor"), ownerPattern);
    }
    q.execute();
    QList<TStruView> out;
    // The name column is spliced in lower case above but fetched in upper case, the way Oracle
    // reports unquoted column names.
    for (; !q.eof(); q.next())
        out.append({q.field(QStringLiteral("OWNER")), q.field(name.toUpper()),
                    q.field(materialized ? QStringLiteral("QUERY") : QStringLiteral("TEXT"))});
    return out;
}

// Probes by running the real search and dropping its rows. Any Oracle error counts as not
// available, so a lost connection gives false just like a missing function.
bool TTableStructure::viewSearchAvailable() const
{
    try {
        views(QStringLiteral("TAVN"), QStringLiteral("*"), false, true);
        return true;
    } catch (const EOracleError &) {
        return false;
    }
}

// The action is inserted as it is, so it has to be one of the keywords named in the header; "drop"
// yields "alter table ... drop constraint ...". Quoting the constraint name keeps its exact case,
// so it must be passed as the dictionary spells it.
QString TTableStructure::constraintStatement(const QString &owner, const QString &table, const QString &action,
                                             const QString &name)
{
    return QStringLiteral("alter table ") + qualifiedName(owner, table) + u' ' + action +
           QStringLiteral(" constraint ") + quotedIdentifier(name);
}

QString TTableStructure::dropIndexStatement(const QString &owner, const QString &index)
{
    return QStringLiteral("drop index ") + qualifiedName(owner, index);
}

QString TTableStructure::triggerStatement(const QString &owner, const QString &trigger, bool enable)
{
    return QStringLiteral("alter trigger ") + qualifiedName(owner, trigger) +
           (enable ? QStringLiteral(" enable") : QStringLiteral(" disable"));
}

// An empty result means success, so callers test the text rather than catch. In Oracle a data
// definition statement also commits the open transaction of the session, so work pending on it
// becomes permanent.
QString TTableStructure::execDyn(const QString &sql) const
{
    try {
        TOracleQuery q(session_);
        q.setSql(sql);
        q.execute();
        return {};
    } catch (const EOracleError &e) {
        return e.message();
    }
}
