/*
 * Builds the PL/SQL text that brings a written table in line with a read one, runs it on a worker
 * thread and follows its progress through a database pipe. The parameters come from the caller or
 * from a script file: readRefreshFile splits it into blocks and prepareFileBlock adds columns and
 * keys from the dictionary. buildRefreshBlock then returns either refusals or the text.
 * TRefreshRun executes that text on one session while a timer reads the pipe on the other, and
 * applyPipeMessage turns each message into counters and error lines. The letters after each "?"
 * must therefore agree between the text builder and applyPipeMessage.
 */
#include "admin/RefreshWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "shell/allGrantWork.h"

#include <QEventLoop>
#include <algorithm>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

namespace {

const QString kBreak = QStringLiteral("\n       ");

bool isName(const QString &name)
{
    return TGrantAll::isIdentifier(name);
}

// A data type as a cursor parameter takes it: words and an optional precision.
bool isDataType(const QString &type)
{
    // NUMBER, LONG RAW, VARCHAR2(30) and NUMBER(10, 2) match. An empty type does not, so a key
    // column given without a type is refused in refusedNames.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_ ]*(\\(\\s*\\d+\\s*(,\\s*\\d+\\s*)?\\))?$"));
    return re.match(type).hasMatch();
}

bool isCharacterType(const QString &type)
{
    // The comparison is with the bare type name, so VARCHAR2(30) counts as not being a character
    // type. The effect is small: its value is then wrapped in to_char in the error texts.
    const QString t = type.trimmed().toUpper();
    return t == QLatin1String("CHAR") || t == QLatin1String("VARCHAR") || t == QLatin1String("VARCHAR2");
}

// The names the parameters give, each checked; a refusal per name that is no identifier.
QStringList refusedNames(const TRefreshParams &p)
{
    // Identifiers cannot be bound as variables and go into the text as they are, so each one is
    // checked here before buildRefreshBlock joins any of them into a statement.
    QStringList refusals;
    auto check = [&refusals](const QString &what, const QString &name) {
        // Empty names pass this check: the link is optional, and buildRefreshBlock has already
        // turned away empty owners and tables. An empty key column gets its own refusal below.
        if (!name.isEmpty() && !isName(name))
            refusals << QStringLiteral("%1 \"%2\" is not a valid name").arg(what, name);
    };
    check(QStringLiteral("Owner"), p.sourceOwner);
    check(QStringLiteral("Table"), p.sourceTable);
    check(QStringLiteral("Database link"), p.link);
    check(QStringLiteral("Owner"), p.destOwner);
    check(QStringLiteral("Table"), p.destTable);
    for (const TRefreshKey &k : p.keys) {
        check(QStringLiteral("Key column"), k.column);
        if (k.column.isEmpty())
            refusals << QStringLiteral("Key column without a name");
        if (!isDataType(k.type))
            refusals << QStringLiteral("Data type \"%1\" of key column %2 is not valid").arg(k.type, k.column);
    }
    for (const TRefreshColumn &c : p.columns)
        check(QStringLiteral("Column"), c.name);
    if (p.sequence) {
        check(QStringLiteral("Sequence column"), p.seqField);
        // A sequence may carry its owner: APP.SEQ_ID gives two parts, each checked as a name,
        // while A.B.C gives three and is refused.
        const QStringList parts = p.seqName.split(u'.');
        if (parts.size() > 2 || !std::all_of(parts.begin(), parts.end(), isName))
            refusals << QStringLiteral("Sequence \"%1\" is not a valid name").arg(p.seqName);
    }
    if (p.procedure && !p.procName.isEmpty())
        check(QStringLiteral("Procedure"), p.procName);
    // keyPieces numbers the cursor parameters with one character, from sUnique1 to sUnique9; a
    // tenth key would give a parameter name that is no identifier.
    if (p.keys.size() > 9)
        refusals << QStringLiteral("At most nine key columns can be used");
    return refusals;
}

// The pieces of the text that depend on the key columns.
struct KeyPieces {
    // params and conditions form the head and the where clause of the keyed cursors. readKeys are
    // the arguments that look up a written row for a read one, writtenKeys those for the opposite
    // lookup. The two text lists name the row in an error message.
    QStringList params, conditions, readKeys, writtenKeys, readTexts, writtenTexts;
};

KeyPieces keyPieces(const QList<TRefreshKey> &keys)
{
    KeyPieces k;
    for (int i = 0; i < keys.size(); ++i) {
        const QString col = keys[i].column;
        const QString type = keys[i].type.left(30);
        // The digit is computed from the character "1": i = 0 gives sUnique1 and i = 8 gives
        // sUnique9. The order of the keys must stay the same in all the lists, as cursor arguments
        // are matched by position.
        const QString param = QStringLiteral("sUnique") + QChar(u'1' + i);
        k.params << param + u' ' + type;
        // The trailing blank is needed: the conditions are joined with "and " and followed
        // directly by "for update". Two keys ID and KIND give "ID=sUnique1 and KIND=sUnique2 for
        // update;".
        k.conditions << col + u'=' + param + u' ';
        k.readKeys << QStringLiteral("rS.") + col;
        k.writtenKeys << QStringLiteral("rD.") + col;
        if (isCharacterType(type)) {
            k.readTexts << QStringLiteral("rS.") + col;
            k.writtenTexts << QStringLiteral("rD.") + col;
        } else {
            k.readTexts << QStringLiteral("to_char(rS.") + col + u')';
            k.writtenTexts << QStringLiteral("to_char(rD.") + col + u')';
        }
    }
    return k;
}

// The pieces of the text that depend on the columns.
struct ColumnPieces {
    QString insertClause, updateList, condition;
};

ColumnPieces columnPieces(const TRefreshParams &p)
{
    // Marks decide both what is updated and when. With at least one mark, the update list holds
    // marked columns and the condition tests them for a difference. With none, the list takes
    // every column except the two excluded below, and the condition stays empty, so matched rows
    // are updated without a test.
    bool anyMarked = false;
    for (const TRefreshColumn &c : p.columns)
        anyMarked = anyMarked || c.marked;
    QString cols, vals, updates, condition;
    int updateCount = 0;
    for (int i = 0; i < p.columns.size(); ++i) {
        const TRefreshColumn &c = p.columns[i];
        const bool isSeq = p.sequence && c.name == p.seqField;
        // For the sequence column the insert takes the variable iSeq, which the block fills just
        // before the INSERT, instead of the value read. The name comparison is case-sensitive.
        const QString value = isSeq ? QStringLiteral("iSeq") : QStringLiteral("rS.") + c.name;
        if (i > 0) {
            cols += u',';
            vals += u',';
            // Breaks the line before the 7th, 14th and further seventh columns: at i = 6, (6 + 1)
            // % 7 is 0. Names and values break at the same places, so the two lists stay aligned
            // when read.
            if ((i + 1) % 7 == 0) {
                cols += kBreak;
                vals += kBreak;
            }
        }
        cols += c.name;
        vals += value;
        // These two columns are still copied by the insert, but they are neither compared nor
        // updated, even when marked.
        const bool tested = c.name != QLatin1String("DATUMIPL") && c.name != QLatin1String("USER_IPL");
        if (!tested)
            continue;
        if (c.marked || !anyMarked) {
            // A line break follows each third assignment: with updateCount at 3 the fourth one
            // starts a new line.
            if (updateCount > 0)
                updates += updateCount % 3 == 0 ? QStringLiteral(",") + kBreak : QStringLiteral(",");
            updates += c.name + u'=' + value;
            ++updateCount;
        }
        if (c.marked) {
            const QString s = QStringLiteral("rS.") + c.name, d = QStringLiteral("rD.") + c.name;
            // In SQL a comparison with null yields null, so "<>" alone would miss a change to or
            // from null. The second half is true when exactly one side is null: 5 against null
            // gives true, while null against null leaves the IF untaken. The first test opens the
            // IF and later ones are added with "or", so one differing column is enough.
            condition += (condition.isEmpty() ? QStringLiteral("IF ") : QStringLiteral(" or ")) +
                         QStringLiteral("((%1<> %2) or ( ( %1 is null or %2 is null) and not (%1 is null and %2 is null)) )")
                             .arg(s, d) +
                         QStringLiteral("\n     ");
        }
    }
    ColumnPieces pieces;
    pieces.insertClause = QStringLiteral("     (") + cols + QStringLiteral(")\n    values \n     (") + vals + QStringLiteral(");");
    pieces.updateList = updates;
    if (!condition.isEmpty())
        condition += QStringLiteral("        THEN");
    pieces.condition = p.update ? condition : QStringLiteral("#");
    return pieces;
}

QString progressLine(const QString &pipe, const QString &items)
{
    // items is an SQL expression, not plain text: it must be a complete operand between two "||".
    // With "'?D'||to_char(stDel)" after 500 counted rows and 3 deletions, the message sent is "
    // ?S500?D3?".
    return QStringLiteral("sendtoPipe('%1',' ?S'||to_char(st)||%2||'?');").arg(pipe, items);
}

} // namespace

QString TRefreshParams::readTable() const
{
    // The link is part of the result, so a table of the same owner and name behind a link does not
    // count as the same table in buildRefreshBlock.
    QString name = sourceOwner + u'.' + sourceTable;
    if (!link.isEmpty())
        name += u'@' + link;
    return name;
}

QString TRefreshParams::writtenTable() const
{
    return destOwner + u'.' + destTable;
}

// Turns the parameters into one PL/SQL text, or into refusals with no text. The text reads the
// source row by row, looks each row up in the written table by key, then updates or inserts; an
// optional second pass deletes written rows whose key the source lacks. It has no COMMIT, so its
// changes and its table lock last until the running session's transaction ends.
TRefreshBuild buildRefreshBlock(const TRefreshParams &p)
{
    TRefreshBuild b;
    const QString read = p.readTable(), written = p.writtenTable();
    const bool missing =
        p.sourceOwner.isEmpty() || p.sourceTable.isEmpty() || p.destOwner.isEmpty() || p.destTable.isEmpty();
    // Without keys the lookup cursor would have no where clause, and refreshing a table from
    // itself makes no sense, so these cases end before the names are checked.
    if (p.keys.isEmpty() || missing || read == written) {
        if (p.keys.isEmpty())
            b.refusals << QStringLiteral("Primary key on destination table is missing");
        b.refusals << (read == written ? QStringLiteral("Same tables!") : QStringLiteral("Data is Missing !"));
        return b;
    }
    b.refusals = refusedNames(p);
    if (!b.ok())
        return b;

    const KeyPieces k = keyPieces(p.keys);
    const ColumnPieces c = columnPieces(p);
    const QString pipe = p.pipeName;
    const QString params = k.params.join(u','), conditions = k.conditions.join(QStringLiteral("and "));
    const QString sep = QStringLiteral("||'  '||");
    QStringList t;
    // With a procedure name the text creates the procedure, and executing it compiles the code
    // without refreshing any rows. Otherwise it is an anonymous block that does the work when
    // executed.
    t << (p.procedure && !p.procName.isEmpty() ? QStringLiteral("CREATE OR REPLACE PROCEDURE ") + p.procName + QStringLiteral(" IS")
                                               : QStringLiteral("DECLARE"));
    t << QStringLiteral("  CURSOR cPrava is select * from ") + read + u';' << QStringLiteral("  rS ") + read + QStringLiteral("%ROWTYPE;");
    // "for update" is required by the "where current of cOrig" of the update further down. The
    // delete pass relies on cOrigDelete in the same way.
    t << QStringLiteral(" CURSOR cOrig(") + params + QStringLiteral(") is select * from ") + written
      << QStringLiteral("    where ") + conditions + QStringLiteral("for update;") << QStringLiteral("  rD ") + written + QStringLiteral("%ROWTYPE;");
    if (p.deleteRows)
        t << QStringLiteral(" CURSOR cOrigDelete is select * from ") + written + QStringLiteral(" for update;")
          << QStringLiteral(" CURSOR cPravaDelete(") + params + QStringLiteral(") is select * from ") + read
          << QStringLiteral("    where ") + conditions + QStringLiteral("for update;");
    t << QStringLiteral("  popr INTEGER:=0;") << QStringLiteral("  ni INTEGER:=0;") << QStringLiteral("  st INTEGER:=0;")
      << QStringLiteral("  pipe INTEGER;") << QStringLiteral("  stDel INTEGER:=0;") << QStringLiteral("  stDelNe INTEGER:=0;")
      << QStringLiteral("  intSt INTEGER:=0;") << QStringLiteral("  rt INTEGER;") << QStringLiteral("  iError INTEGER:=0;");
    if (!p.update)
        t << QStringLiteral("  dovoliUpdate BOOLEAN:=false;");
    // The local function hides the cursor on the sequence. It is called once for each row to be
    // inserted, so a failed insert still uses up a number.
    if (p.sequence)
        t << QStringLiteral("  iSeq INTEGER;") << QStringLiteral("  FUNCTION f_getSequence RETURN INTEGER IS")
          << QStringLiteral("    cursor cSeq is select ") + p.seqName + QStringLiteral(".nextval from dual;")
          << QStringLiteral("    seq INTEGER;") << QStringLiteral("  BEGIN") << QStringLiteral("    OPEN cSeq;")
          << QStringLiteral("    FETCH cSeq INTO seq;") << QStringLiteral("    CLOSE cSeq;") << QStringLiteral("    RETURN seq;")
          << QStringLiteral("  END;") << QString();
    // Without a pipe, errors and the closing summary go through this local procedure, either into
    // a table or to dbms_output. With a pipe it is left out and the text calls sendtoPipe, which
    // the text does not declare, so it must be visible to the user who runs it.
    if (!p.pipe)
        t << QString() << QStringLiteral("  PROCEDURE f_error(type CHAR,cont CHAR) IS") << QStringLiteral("  BEGIN")
          << (p.saveErrors ? QStringLiteral("    insert into tavr_util.tavr_err (error_type,error_cont) values (type,cont);")
                           : QStringLiteral("    dbms_output.put_line(type||'  '||cont);"))
          << QStringLiteral("  END;") << QString();
    t << QStringLiteral("BEGIN");
    // The purge drops messages left under the same pipe name, so that an earlier run's counters do
    // not mix with this one's.
    if (p.pipe)
        t << QStringLiteral("  Pipe:=dbms_pipe.create_pipe('%1',20000);").arg(pipe)
          << QStringLiteral("  dbms_pipe.purge('%1');").arg(pipe) << QStringLiteral("  dbms_pipe.reset_buffer;")
          << QStringLiteral("  rt:=dbms_pipe.send_message('%1');").arg(pipe);
    // NOWAIT makes the text fail at once when another session holds a conflicting lock, instead of
    // waiting. The exclusive lock keeps other sessions from changing the written table during the
    // run, while they can still query it.
    t << QStringLiteral("  LOCK TABLE ") + written + QStringLiteral(" IN EXCLUSIVE MODE NOWAIT;") << QStringLiteral("  open cPrava;")
      << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cPrava into rS;") << QStringLiteral("    EXIT when cPrava%NOTFOUND;")
      << QStringLiteral("    st:=st+1;") << QStringLiteral("    open cOrig(") + k.readKeys.join(u',') + QStringLiteral(");")
      << QStringLiteral("    FETCH cOrig INTO rD;") << QStringLiteral("    IF cOrig%FOUND THEN");
    if (!p.update) {
        // PL/SQL requires a statement in each branch, so a found row needs an explicit null when
        // updates are off.
        t << QStringLiteral("      null;");
    } else {
        // The condition is empty when no column is marked; then both the IF and its END if must be
        // left out together.
        const bool conditional = !c.condition.isEmpty();
        if (conditional)
            t << QStringLiteral("      ") + c.condition;
        t << QStringLiteral("         popr:=popr+1;") << QStringLiteral("         update ") + written + QStringLiteral(" set ")
          << QStringLiteral("         ") + c.updateList << QStringLiteral("         where current of cOrig;");
        if (conditional)
            t << QStringLiteral("      END if;  ");
    }
    // The insert has a handler of its own, so a row that fails is counted and reported and the
    // loop goes on. The update above has none: an error there ends the whole text.
    t << QStringLiteral("    ELSE ") << QStringLiteral("      BEGIN");
    if (p.sequence)
        t << QStringLiteral("       iSeq:=f_getSequence;");
    t << QStringLiteral("       INSERT INTO ") + written << QStringLiteral("         ") + c.insertClause
      << QStringLiteral("        ni:=ni+1;") << QStringLiteral("      EXCEPTION") << QStringLiteral("        WHEN OTHERS THEN")
      << QStringLiteral("            iError:=iError+1;");
    // The key values with two blanks between them, such as "7  A", to tell which row failed.
    const QString readText = k.readTexts.join(sep), writtenText = k.writtenTexts.join(sep);
    // The report is cut to 95 characters, key values first, so long keys leave less room for the
    // server's error text. The line break sent here becomes a plain newline in applyPipeMessage.
    if (p.pipe)
        t << QStringLiteral("            sendtoPipe('%1','# ?+'||substr(%2||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');").arg(pipe, readText);
    else
        t << QStringLiteral("            f_error('UNIQUE+',substr(%1||'    '||SQLERRM,1,95));").arg(readText);
    // intSt spaces out the progress messages. It starts at 0 and reaches 100 after 100 rows, so
    // row 101 sends a message and sets it to 1, then row 201 does, and so on. Closing cOrig in
    // every pass is needed because the next row opens it again.
    t << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cOrig;")
      << QStringLiteral("    IF intST=100 THEN ") << QStringLiteral("       intST:=1;");
    if (p.pipe)
        t << QStringLiteral("       ") + progressLine(pipe, QStringLiteral("'?U'||to_char(popr)||'?I'||to_char(ni)"));
    t << QStringLiteral("    ELSE ") << QStringLiteral("       intST:=intst+1; ") << QStringLiteral("    END if; ")
      << QStringLiteral("  END LOOP;") << QStringLiteral("  close cPrava;");
    if (p.deleteRows) {
        // The second pass starts after the inserts, so it goes over the new rows too. st is not
        // reset: 1000 rows read and then 990 written rows gone through give ALL:1990. intST starts
        // at 1 here, so messages come at rows 100, 200 and so on.
        t << QString() << QStringLiteral("  -- DELETE") << QStringLiteral("  open cOrigDelete;") << QStringLiteral("  intST:=1;")
          << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cOrigDelete INTO rD;")
          << QStringLiteral("    EXIT WHEN cOrigDelete%NOTFOUND;") << QStringLiteral("    st:=st+1;")
          << QStringLiteral("    IF intST=100 THEN ") << QStringLiteral("       intST:=1;");
        // This message carries S and D and leaves out U and I; applyPipeMessage keeps the earlier
        // values of counters a message does not name.
        if (p.pipe)
            t << QStringLiteral("       ") + progressLine(pipe, QStringLiteral("'?D'||to_char(stDel)"));
        t << QStringLiteral("    ELSE ") << QStringLiteral("       intST:=intst+1; ") << QStringLiteral("    END if; ")
          << QStringLiteral("    open cPravaDelete(") + k.writtenKeys.join(u',') + QStringLiteral(");")
          << QStringLiteral("    FETCH cPravaDelete INTO rS;") << QStringLiteral("    IF cPravaDelete%NOTFOUND THEN")
          << QStringLiteral("      BEGIN") << QStringLiteral("        DELETE ") + written + QStringLiteral(" where current of cOrigDelete;")
          << QStringLiteral("        stDel:=stDel+1;") << QStringLiteral("      EXCEPTION") << QStringLiteral("        WHEN OTHERS THEN")
          << QStringLiteral("            iError:=iError+1;");
        if (p.pipe)
            t << QStringLiteral("            sendtoPipe('%1','# ?-'||substr(%2||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');").arg(pipe, writtenText);
        else
            t << QStringLiteral("         f_error('DELETE',substr(%1||'    '||SQLERRM,1,95));").arg(writtenText);
        // As with the insert, a failing delete, for instance one refused by a foreign key, is
        // counted and the pass goes on with the next row.
        t << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cPravaDelete;")
          << QStringLiteral("  END loop;") << QStringLiteral("  close cOrigDelete;");
    }
    // Ends with the closing bracket and semicolon of the call it is put into, which is why the two
    // calls below open a bracket they do not close themselves.
    const QString summary = QStringLiteral("'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  "
                                           "DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));");
    if (p.pipe)
        t << QStringLiteral("  sendtoPipe('%1','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');").arg(pipe);
    else
        t << QStringLiteral("  dbms_output.put_line('") + written + QStringLiteral("'||'  '||") + summary
          << QStringLiteral("  f_error('") + written + QStringLiteral("',") + summary;
    t << QStringLiteral("  END;");
    b.text = t.join(u'\n');
    return b;
}

// Applies one message to the running totals. Counters are absolute and replace the old value,
// while errors are appended, so reading several waiting messages in a row gives the same result as
// reading them one by one.
void applyPipeMessage(const QString &message, TRefreshProgress &progress)
{
    if (message.isEmpty())
        return;
    if (message.startsWith(u'/'))
        progress.ended = true;
    // Two lead characters come before the first letter. In " ?S120?U7?" the letter S stands at 2
    // and the next "?" at 6, so the value is "120" and the loop continues at 7 with U.
    int i = 2;
    while (i < message.size()) {
        const QChar letter = message[i];
        int end = message.indexOf(u'?', i + 1);
        // A last item without a closing "?" runs to the end of the message, which also ends the
        // loop.
        if (end < 0)
            end = message.size();
        QString value = message.mid(i + 1, end - i - 1);
        switch (letter.unicode()) {
        case u'S': progress.counter = value.toLongLong(); break;
        case u'U': progress.updated = value.toLongLong(); break;
        case u'I': progress.inserted = value.toLongLong(); break;
        case u'D': progress.deleted = value.toLongLong(); break;
        case u'+': progress.errors << QStringLiteral("ERROR ON INSERTING:   ") + value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); break;
        case u'-': progress.errors << QStringLiteral("ERROR ON DELETING:   ") + value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); break;
        default: break;
        }
        i = end + 1;
    }
}

namespace {

// The file's "OWNERS"... keys into a block's parameters.
void applyKey(TRefreshFileBlock &b, const QString &key, const QString &value)
{
    // Keys and values arrive in upper case from readRefreshFile, so the comparisons with TRUE hold
    // for any spelling in the file. Any other value switches the option off, and an unknown key is
    // ignored.
    TRefreshParams &p = b.params;
    const QString trimmed = value.trimmed();
    if (key == QLatin1String("OWNERS"))
        p.destOwner = trimmed;
    else if (key == QLatin1String("TABLES"))
        p.destTable = trimmed;
    else if (key == QLatin1String("DBLD"))
        p.link = trimmed;
    else if (key == QLatin1String("OWNERD"))
        p.sourceOwner = trimmed;
    else if (key == QLatin1String("TABLED"))
        p.sourceTable = trimmed;
    else if (key == QLatin1String("FIELDS")) {
        b.fields.clear();
        for (const QString &f : value.split(u','))
            b.fields << f.trimmed();
    } else if (key == QLatin1String("UPDATE"))
        p.update = trimmed == QLatin1String("TRUE");
    else if (key == QLatin1String("DELETE"))
        p.deleteRows = trimmed == QLatin1String("TRUE");
    else if (key == QLatin1String("UNIQUE")) {
        // Tells prepareFileBlock to keep these keys instead of asking the dictionary for the
        // primary key.
        b.unique = true;
        p.keys.clear();
        for (const QString &item : value.split(u',')) {
            // The first blank separates column and type: "ID NUMBER" gives ID and NUMBER. An item
            // without a blank gets an empty type, which buildRefreshBlock refuses.
            const int blank = item.indexOf(u' ');
            p.keys << TRefreshKey{item.left(blank < 0 ? item.size() : blank), blank < 0 ? QString() : item.mid(blank + 1).trimmed()};
        }
    } else if (key == QLatin1String("SEQUENCE")) {
        // Both parts are needed: "ID,APP.SEQ_ID" sets the column ID and the sequence APP.SEQ_ID,
        // while a value without a comma changes nothing.
        const int comma = value.indexOf(u',');
        if (comma >= 0) {
            p.sequence = true;
            p.seqField = value.left(comma).trimmed();
            p.seqName = value.mid(comma + 1, 50).trimmed();
        }
    } else if (key == QLatin1String("COMMIT"))
        b.commitStat = trimmed == QLatin1String("TRUE");
}

} // namespace

// Collects settings in one working block and stores a copy of it at each "#" line that follows
// some settings. Several "#" lines in a row therefore add no empty blocks, and settings after the
// last "#" are not returned.
QList<TRefreshFileBlock> readRefreshFile(const QStringList &lines)
{
    QList<TRefreshFileBlock> blocks;
    TRefreshFileBlock current;
    bool keysRead = false;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].toUpper();
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            if (keysRead) {
                // Counted from 1, this is the line of the "#" that closes the block, not the line
                // where it starts.
                current.line = n + 1;
                blocks << current;
                keysRead = false;
            }
            continue;
        }
        if (!keysRead) {
            // The first line of a new block clears just the table names and the link. Fields,
            // keys, sequence and the switches carry over from the block before until a line sets
            // them again.
            TRefreshParams &p = current.params;
            p.sourceOwner.clear();
            p.sourceTable.clear();
            p.link.clear();
            p.destOwner.clear();
            p.destTable.clear();
            keysRead = true;
        }
        const int eq = line.indexOf(u'=');
        // At most 200 characters after the equals sign are used. A line without the sign sets
        // nothing but still counts as the start of a block.
        if (eq >= 0)
            applyKey(current, line.left(eq).trimmed(), line.mid(eq + 1, 200));
    }
    return blocks;
}

QString refreshFileHelp()
{
    return QStringLiteral("STRUCTURE OF RFS SCRIPT FILE:\n#comment\nOWNERS=                   Source Owner Name\n"
                          "TABLES=                      Source Table Name\nDBLD=                          Destination Database Link\n"
                          "OWNERD=                   Destination Owner Name\nTABLED=                      Destination Table Name\n"
                          "FIELDS=field1,field2...   Fields Checked for Update  \nUPDATE=                     True,False (default False)\n"
                          "DELETE=                      True,False (default False)\nUNIQUE= field1 type1,... unique key structure\n"
                          "SEQUENCE=field_name,sequence_name\nCOMMIT=                     True,False  - Commit After Successful \n"
                          "Execution\n#next table\n.\n.\n.\n#                                     Obligatory at the End of File");
}

// ---- Dictionary ----------------------------------------------------------------------------

namespace {

// A dictionary view, over the link when one is given (the link checked as a name).
QString view(const QString &name, const QString &link)
{
    // A link that fails the name check is left out, and the query then goes to the local
    // dictionary.
    return link.isEmpty() || !TGrantAll::isIdentifier(link) ? name : name + u'@' + link;
}

void declareOwnerAndTable(TOracleQuery &q, const QString &owner, const QString &table)
{
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    // Oracle stores unquoted names in upper case, so the caller may pass them in any case. Names
    // quoted in lower case are not found this way.
    q.setVariable(QStringLiteral("upor"), owner.toUpper());
    q.setVariable(QStringLiteral("tabela"), table.toUpper());
}

} // namespace

// binds holds names and values in turn, and a last name without a value is skipped. Values are
// bound as given, without upper-casing, so tables and sequences need the owner as the dictionary
// stores it. The fields of a row are joined with a blank.
QStringList TRefreshDictionary::list(const QString &sql, const QStringList &binds) const
{
    TOracleQuery q(session_);
    q.setSql(sql);
    for (int i = 0; i + 1 < binds.size(); i += 2) {
        q.declareVariable(binds[i], otString);
        q.setVariable(binds[i], binds[i + 1]);
    }
    q.execute();
    QStringList out;
    for (; !q.eof(); q.next()) {
        QString row = q.field(0);
        for (int f = 1; f < q.fieldCount(); ++f)
            row += u' ' + q.field(f);
        out << row;
    }
    return out;
}

QStringList TRefreshDictionary::users(const QString &link) const
{
    return list(QStringLiteral("select username from ") + view(QStringLiteral("all_users"), link) + QStringLiteral("\norder by userName"), {});
}

QStringList TRefreshDictionary::tables(const QString &owner, const QString &link) const
{
    return list(QStringLiteral("select table_name from ") + view(QStringLiteral("all_tables"), link) +
                    QStringLiteral("\n where owner=:upor\norder by table_name"),
                {QStringLiteral("upor"), owner});
}

QList<TRefreshColumn> TRefreshDictionary::columns(const QString &owner, const QString &table, const QString &link) const
{
    TOracleQuery q(session_);
    // The order by column_id decides the order of the columns in the generated insert and update.
    q.setSql(QStringLiteral("select column_name,data_type from ") + view(QStringLiteral("all_tab_columns"), link) +
             QStringLiteral("\n where owner=:upor and table_name=:tabela\norder by column_id"));
    declareOwnerAndTable(q, owner, table);
    q.execute();
    QList<TRefreshColumn> out;
    for (; !q.eof(); q.next())
        out << TRefreshColumn{q.field(0), q.field(1), false};
    return out;
}

QList<TRefreshKey> TRefreshDictionary::primaryKey(const QString &owner, const QString &table, const QString &link) const
{
    TOracleQuery q(session_);
    // The constraint gives the key, all_cons_columns its columns and their order, and
    // all_tab_columns the data types that the cursor parameters need. A table without a primary
    // key gives an empty list, which buildRefreshBlock refuses.
    q.setSql(QStringLiteral("select c.column_name, c.data_type from %1 c, %2 k, %3 cc\n"
                            " where k.owner=:upor and k.table_name=:tabela and k.constraint_type='P'\n"
                            "   and cc.owner=k.owner and cc.constraint_name=k.constraint_name\n"
                            "   and c.owner=k.owner and c.table_name=k.table_name and c.column_name=cc.column_name\n"
                            " order by cc.position")
                 .arg(view(QStringLiteral("all_tab_columns"), link), view(QStringLiteral("all_constraints"), link),
                      view(QStringLiteral("all_cons_columns"), link)));
    declareOwnerAndTable(q, owner, table);
    q.execute();
    QList<TRefreshKey> out;
    for (; !q.eof(); q.next())
        out << TRefreshKey{q.field(0), q.field(1)};
    return out;
}

QStringList TRefreshDictionary::links() const
{
    QStringList out;
    // Cuts the domain off, so SALES.WORLD becomes SALES.
    for (const QString &l : list(QStringLiteral("select db_link from user_db_links"), {}))
        out << l.section(u'.', 0, 0);
    return out;
}

QStringList TRefreshDictionary::sequences(const QString &owner, const QString &pattern) const
{
    // The pattern ALL switches the name filter off; anything else is a LIKE pattern. The variable
    // stands twice in the statement but is bound once, by name.
    return list(QStringLiteral("select sequence_name from all_sequences\n where sequence_owner=:upor and (:ime='ALL' or "
                               "sequence_name like :ime)\norder by sequence_name"),
                {QStringLiteral("upor"), owner, QStringLiteral("ime"), pattern});
}

// Completes a block read from the file so that buildRefreshBlock can use it. Columns and keys both
// come from the read table, over its link. Unusable names leave the block as it is, and
// buildRefreshBlock then reports them.
void prepareFileBlock(TRefreshFileBlock &block, const TRefreshDictionary &dictionary)
{
    TRefreshParams &p = block.params;
    if (p.sourceOwner.isEmpty() || p.sourceTable.isEmpty() || !isName(p.sourceOwner) || !isName(p.sourceTable))
        return;
    p.columns = dictionary.columns(p.sourceOwner, p.sourceTable, p.link);
    // When no field of the block matches a column, nothing is marked, and the refresh updates
    // matched rows without comparing them.
    for (TRefreshColumn &c : p.columns)
        c.marked = block.fields.contains(c.name);
    if (!block.unique && !p.columns.isEmpty())
        p.keys = dictionary.primaryKey(p.sourceOwner, p.sourceTable, p.link);
}

// ---- Run -----------------------------------------------------------------------------------

QString refreshSessionId(TOracleSession *session)
{
    TOracleQuery q(session);
    q.setSql(QStringLiteral("select userenv('SESSIONID') from dual"));
    q.execute();
    return q.field(0);
}

// Two sessions are needed because the first is busy with the long execute for the whole run, while
// the pipe has to be read meanwhile. Both stay with the caller and must outlive this object. The
// reading block waits 0 seconds, so a tick does not hold up the event loop when the pipe is empty.
TRefreshRun::TRefreshRun(TOracleSession *runSession, TOracleSession *readSession, QObject *parent)
    : QObject(parent), runSession_(runSession), readSession_(readSession), reader_(new TOracleQuery(readSession, this)),
      poll_(new QTimer(this))
{
    // One message of the pipe, empty when none is waiting (what readPipe returns).
    reader_->setSql(QStringLiteral("declare\n  v varchar2(4000);\n  s integer;\nbegin\n  s := dbms_pipe.receive_message(:pipe, 0);\n"
                                   "  if s = 0 then\n    dbms_pipe.unpack_message(v);\n  end if;\n  :outniz := v;\n  :got := s;\nend;"));
    reader_->declareVariable(QStringLiteral("pipe"), otString);
    reader_->declareVariable(QStringLiteral("outniz"), otString);
    reader_->declareVariable(QStringLiteral("got"), otInteger);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, [this] {
        try {
            // Runs in this object's thread, the same one that changes progress_ elsewhere, so the
            // counters need no lock.
            readPipe();
        } catch (const EOracleError &) {
            // the pipe is read again at the next tick and drained when the worker has reported
        }
    });
}

TRefreshRun::~TRefreshRun()
{
    // Waits for the worker, so the thread does not outlive the object or go on using the session
    // after it.
    cancel();
}

// Returns false while a run is going on and leaves that run untouched. Otherwise it clears the
// last results and returns as soon as the thread is started; the outcome comes with finished.
bool TRefreshRun::start(const QString &text, const QString &pipeName)
{
    if (worker_)
        return false;
    progress_ = {};
    failed_ = false;
    error_.clear();
    pipe_ = pipeName;
    TOracleSession *session = runSession_;
    QPointer<TRefreshRun> self(this);
    // The thread works with copies of the text and the session pointer. Exceptions have to be
    // caught inside it, since one leaving the thread function would end the program.
    worker_ = QThread::create([session, text, self] {
        bool failed = false;
        QString error;
        try {
            TOracleQuery q(session);
            q.setSql(text);
            q.execute();
        } catch (const EOracleError &e) {
            failed = true;
            error = e.message();
        } catch (const std::exception &e) {
            failed = true;
            error = QString::fromStdString(e.what());
        }
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, failed, error] {
                if (self)
                    self->workerEnded(failed, error);
            }, Qt::QueuedConnection);
    });
    worker_->start();
    poll_->start();
    return true;
}

void TRefreshRun::readPipe()
{
    reader_->setVariable(QStringLiteral("pipe"), pipe_);
    // Reads until the pipe is empty, not one message per tick, so bursts do not pile up. A nonzero
    // result means that no message was received.
    for (;;) {
        reader_->execute();
        if (reader_->getVariable(QStringLiteral("got")).toInt() != 0)
            return;
        applyPipeMessage(reader_->getVariable(QStringLiteral("outniz")).toString(), progress_);
        emit progressed();
    }
}

void TRefreshRun::workerEnded(bool failed, const QString &error)
{
    // After cancel a report from the worker may still be queued; with worker_ already null it is
    // dropped here.
    if (!worker_)
        return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    poll_->stop();
    failed_ = failed;
    error_ = error;
    try {
        // Messages sent after the last tick, the final totals among them, are still in the pipe,
        // so it must be read before it is removed.
        readPipe();
        removePipe();
    } catch (const EOracleError &e) {
        // An error of the run itself is kept; a pipe error is reported just when the run had
        // succeeded.
        if (!failed_) {
            failed_ = true;
            error_ = e.message();
        }
    }
    emit finished();
}

void TRefreshRun::removePipe()
{
    TOracleQuery q(readSession_);
    q.setSql(QStringLiteral("declare\n  rt INTEGER;\nbegin\n  rt:=dbms_pipe.remove_pipe(:pipe);\nend;"));
    q.declareVariable(QStringLiteral("pipe"), otString);
    q.setVariable(QStringLiteral("pipe"), pipe_);
    q.execute();
}

// Asks the server to break off the statement, then blocks until the thread has ended. The pipe is
// read and removed as after a normal end, so progressed may still be emitted, but finished is not.
void TRefreshRun::cancel()
{
    if (!worker_)
        return;
    runSession_->breakExecution();
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    poll_->stop();
    try {
        readPipe();
        removePipe();
    } catch (const EOracleError &) {
        // the pipe goes with the server's next restart
    }
}

void TRefreshRun::runAndWait(const QString &text, const QString &pipeName)
{
    // Keeps the event loop running, because both the timer and the worker's queued report depend
    // on it. The report cannot arrive before exec starts, as it is delivered through that loop. If
    // a run is already going on, start returns false and this returns at once.
    QEventLoop loop;
    connect(this, &TRefreshRun::finished, &loop, &QEventLoop::quit);
    if (start(text, pipeName))
        loop.exec();
}
