/*
 * Prepares the text of an SQL worksheet for running and supplies the small queries around a run,
 * holding no state of its own. A text goes through cleanStatement() first, because classify()
 * decides by its first characters whether it is a describe, a query or another statement.
 * errorMarker() and errorLines() turn the place of a failure into a page of text. The functions
 * below them take the session as a parameter and read the dictionary, the statistics, the plan
 * table or the output buffer through it.
 */
#include "devtools/workshetWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The characters that end the word under an error position.
bool endsMarkedWord(QChar c)
{
    // A point is not in the set, so a qualified name is marked as a whole: an error at the first
    // letter of "scott.emp where" gets nine asterisks.
    static const QString set = QStringLiteral(" ,()+-/*\r\n");
    return set.contains(c);
}

QString twoDigits(qint64 n)
{
    // Pads but does not cut: 7 becomes "07", while 123 stays "123", so three-digit milliseconds
    // pass through whole.
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

QString TWorkSheetWork::cleanStatement(const QString &text)
{
    int at = 0;
    const int n = int(text.size());
    for (;;) {
        // Line breaks are expected as a CR and LF pair, so a CR moves on by two characters. A tab
        // or a lone LF ends the skipping and stays at the start of the result.
        while (at < n && (text[at] == u' ' || text[at] == u'\r'))
            at += text[at] == u'\r' ? 2 : 1;
        // The step of two can carry the index past the end, so the test is not for equality.
        if (at >= n)
            return QString();
        if (!QStringView(text).mid(at).startsWith(u"--"))
            return text.mid(at);
        // A comment without a CR is the last line, which leaves nothing to run. Otherwise the loop
        // starts again behind the line break, so "-- a\r\n  -- b\r\nselect 1" gives "select 1".
        const int cr = int(text.indexOf(u'\r', at));
        if (cr < 0)
            return QString();
        at = cr + 2;
    }
}

QString TWorkSheetWork::describeSql(bool withOwner)
{
    const QString condition = withOwner ? QStringLiteral("owner=:lastnik and table_name=:tabela")
                                        : QStringLiteral("owner=user and table_name=:tabela");
    // For a NUMBER the length column carries the precision and the precision column the scale:
    // NUMBER(10,2) shows 10 and 2, VARCHAR2(30) shows 30 and null.
    return QStringLiteral("select substr(column_name,1,20) column_name,substr(data_type,1,20) data_type,"
                          "decode(data_type,'NUMBER',data_precision,data_length) data_length,"
                          "decode(data_type,'NUMBER',data_scale,null) data_precision,nullable,data_default \n"
                          " from all_tab_columns \n"
                          "where ")
           + condition + QStringLiteral(" order by column_id");
}

TSheetStatement TWorkSheetWork::classify(const QString &cleaned)
{
    // The kind starts as Nothing, and that is what an empty text and a describe without a table
    // name return.
    TSheetStatement st;
    if (cleaned.isEmpty())
        return st;
    if (cleaned.left(4).toUpper() == u"DESC") {
        // Skips the keyword and one separator and looks at no more than 200 characters. The name
        // is put in upper case because the dictionary holds unquoted names that way.
        QString rest = cleaned.mid(5, 200);
        int lead = 0;
        while (lead < rest.size() && rest[lead] == u' ')
            ++lead;
        rest = rest.mid(lead).toUpper();
        const int crlf = int(rest.indexOf(kCrLf));
        if (crlf >= 0)
            rest.truncate(crlf);
        if (rest.isEmpty())
            return st;
        // "desc scott.emp" gives owner SCOTT and table EMP; "desc emp" leaves the owner empty. The
        // same test picks the query below, so that :lastnik is in its text exactly when there is
        // an owner to bind.
        const int dot = int(rest.indexOf(u'.'));
        if (dot >= 0) {
            st.owner = rest.left(dot);
            st.table = rest.mid(dot + 1);
        } else {
            st.table = rest;
        }
        st.kind = TSheetStatement::Describe;
        st.text = describeSql(dot >= 0);
        return st;
    }
    // The four words compared have six letters each, so one cut serves them. Text starting with
    // something else, such as a PL/SQL block, gets no flag and becomes a Statement.
    const QString head = cleaned.left(6).toUpper();
    st.lSelect = head == u"SELECT";
    st.lUpdate = head == u"UPDATE";
    st.lDelete = head == u"DELETE";
    st.lInsert = head == u"INSERT";
    st.kind = st.lSelect ? TSheetStatement::Query : TSheetStatement::Statement;
    st.text = cleaned;
    return st;
}

QString TWorkSheetWork::errorMarker(const QString &line, int position)
{
    if (position < 1)
        return QString();
    // Positions count from 1 and string indexes from 0. In "select foo from dual" position 8 gives
    // seven blanks and three asterisks; a position on a blank or behind the end gives the blanks
    // alone.
    const QString scan = line.mid(position - 1, 1000);
    int length = 0;
    while (length < scan.size() && !endsMarkedWord(scan[length]))
        ++length;
    return QString(position - 1, u' ') + QString(qMin(length, 19), u'*');
}

QStringList TWorkSheetWork::errorLines(const QStringList &editorLines, int errorLine, int errorPosition,
                                       const QString &message)
{
    QStringList out;
    // Both numbers zero mean that the place is unknown, and the page then starts with the message.
    if (errorLine != 0 || errorPosition != 0) {
        for (int i = 0; i < editorLines.size(); ++i) {
            out << editorLines[i];
            if (i + 1 == errorLine)
                out << errorMarker(editorLines[i], errorPosition);
        }
        out << QString();
    }
    // The pieces that end in a line feed come first, then an empty line, then the rest: "A\nB"
    // gives A, an empty line and B. A message without a line feed therefore stands below an empty
    // line.
    QString rest = message;
    for (int lf = int(rest.indexOf(u'\n')); lf >= 0; lf = int(rest.indexOf(u'\n'))) {
        out << rest.left(lf);
        rest = rest.mid(lf + 1);
    }
    out << QString();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

QString TWorkSheetWork::elapsedText(qint64 ms, bool withMillis)
{
    // Minutes and seconds are remainders, hours are not: 3723456 ms gives "01:02:03:456" with
    // milliseconds. Minutes are kept once there are hours, so 3600000 ms reads "01:00:00" and not
    // "01:00".
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    QString text;
    if (hours != 0)
        text += twoDigits(hours) + u':';
    if (minutes != 0 || hours != 0)
        text += twoDigits(minutes) + u':';
    text += twoDigits(seconds);
    if (withMillis)
        text += u':' + twoDigits(ms % 1000);
    return text;
}

QDateTime TWorkSheetWork::serverTime(TOracleSession &session)
{
    TOracleQuery quGetTime(&session);
    quGetTime.setSql(QStringLiteral("select  sysdate cas from dual"));
    quGetTime.execute();
    return quGetTime.fieldAsDate(QStringLiteral("cas"));
}

QString TWorkSheetWork::compileErrorSql(const QString &oracleVersion)
{
    // The versions are compared as text, where "10" sorts before "7"; the length test catches
    // those longer versions first.
    const bool newer = oracleVersion.size() > 1 || oracleVersion > u"7";
    return QStringList{
        newer ? QStringLiteral("select  o.name object, e.line line,e.position# position,e.text text")
              : QStringLiteral("select  o.name object, e.line line,e.position position,e.text text"),
        QStringLiteral(" from sys.obj$ o, sys.error$ e"),
        QStringLiteral(" where o.obj#=e.obj#"),
        newer ? QStringLiteral(" and  o.type# in (4,7,8,9,11,12)") : QStringLiteral(" and  o.type in (4,7,8,9,11,12)"),
        QStringLiteral(" and o.owner#=userenv('SCHEMAID')"),
        QStringLiteral(" and o.mtime >= :trenCas"),
        QStringLiteral(" order by o.name,line"),
    }.join(u'\n');
}

QStringList TWorkSheetWork::compileErrors(TOracleSession &session, const QString &oracleVersion, const QDateTime &since)
{
    TOracleQuery quError(&session);
    quError.setSql(compileErrorSql(oracleVersion));
    quError.declareVariable(QStringLiteral("trenCas"), otDate);
    quError.setVariable(QStringLiteral("trenCas"), since);
    quError.execute();
    QStringList lines;
    // The query orders by object name, so the loop can stop at the first row with another name.
    // With no rows eof() ends it before a field is read.
    const QString first = quError.eof() ? QString() : quError.field(QStringLiteral("object"));
    for (; !quError.eof() && quError.field(QStringLiteral("object")) == first; quError.next()) {
        lines << quError.field(QStringLiteral("line")) + u'/' + quError.field(QStringLiteral("position"));
        lines << quError.field(QStringLiteral("text"));
    }
    return lines;
}

int TWorkSheetWork::sessionId(TOracleSession &session)
{
    try {
        TOracleQuery quSid(&session);
        // The session finds itself by its own activity: while this query runs, it is active and
        // its last call is zero seconds old.
        quSid.setSql(QStringLiteral("select sid FROM gv$session \n   WHERE user#=uid and status='ACTIVE'  and last_call_et=0"));
        quSid.execute();
        return quSid.eof() ? -1 : int(quSid.fieldAsInteger(QStringLiteral("sid")));
    } catch (const EOracleError &) {
        return -1;
    }
}

TSessionIo TWorkSheetWork::sessionIo(TOracleSession &session, int sid)
{
    TOracleQuery quSesStat(&session);
    quSesStat.setSql(QStringLiteral("select * from v$sess_io where sid=:sid"));
    quSesStat.declareVariable(QStringLiteral("sid"), otInteger);
    quSesStat.setVariable(QStringLiteral("sid"), sid);
    quSesStat.execute();
    TSessionIo io;
    if (quSesStat.eof())
        return io;
    io.blockGets = quSesStat.fieldAsInteger(QStringLiteral("BLOCK_GETS"));
    io.consistentGets = quSesStat.fieldAsInteger(QStringLiteral("CONSISTENT_GETS"));
    io.physicalReads = quSesStat.fieldAsInteger(QStringLiteral("PHYSICAL_READS"));
    io.blockChanges = quSesStat.fieldAsInteger(QStringLiteral("BLOCK_CHANGES"));
    io.consistentChanges = quSesStat.fieldAsInteger(QStringLiteral("CONSISTENT_CHANGES"));
    return io;
}

QStringList TWorkSheetWork::explainPlan(TOracleSession &session, const QStringList &editorLines)
{
    TOracleQuery quTmp(&session);
    // Keeps the text next to its execution, so that the error thrown names the statement that
    // failed, be it the emptying of the plan table or the explain.
    auto run = [&quTmp](const QString &sql) {
        quTmp.setSql(sql);
        try {
            quTmp.execute();
        } catch (const EOracleError &e) {
            throw TExplainError{sql, e.message()};
        }
    };
    run(QStringLiteral("TRUNCATE TABLE TAVR_UTIL.TAVR_PLAN_TABLE"));
    QString explain = QStringLiteral("EXPLAIN PLAN INTO TAVR_UTIL.TAVR_PLAN_TABLE FOR ");
    // The blank keeps the last word of one line apart from the first word of the next.
    for (const QString &line : editorLines)
        explain += u' ' + line;
    run(explain);
    TOracleQuery quExplain(&session);
    // The indent grows by six characters with the depth of a step: 6 for the root, 12 for its
    // children. The root, id 0, also shows the cost.
    quExplain.setSql(QStringList{
        QStringLiteral("select substr( rtrim(lpad('  ',6*level)||operation||"),
        QStringLiteral("                    decode(id,0,'  Cost='||position)) || ' '||rtrim(options)"),
        QStringLiteral("                    ||' '|| object_name ,1,300) zaporedje"),
        QStringLiteral("FROM tavr_util.tavr_plan_table"),
        QStringLiteral("  connect by prior id=parent_id"),
        QStringLiteral("  start with id=0"),
    }.join(u'\n'));
    try {
        quExplain.execute();
    } catch (const EOracleError &e) {
        throw TExplainError{quExplain.sql(), e.message()};
    }
    QStringList plan;
    for (; !quExplain.eof(); quExplain.next())
        plan << quExplain.field(QStringLiteral("zaporedje"));
    // Ends the transaction that holds the plan rows; a failed step leaves by its exception before
    // this point.
    session.commit();
    return plan;
}

QStringList TWorkSheetWork::outputLines(TOracleSession &session)
{
    constexpr int kOutputRead = 10000; // lines read per round trip
    QStringList lines;
    for (;;) {
        // A piece shorter than asked for means that nothing is left. After exactly 10000 lines a
        // second read comes back empty and ends the loop.
        const QStringList part = session.dbmsOutput().getLines(kOutputRead);
        lines += part;
        if (part.size() < kOutputRead)
            return lines;
    }
}
