/*
 * Turns the editor's text into statements for the server and turns the server's line numbers back
 * into editor lines. compile cuts the text with splitBlocks, executes the blocks in order and
 * calls readErrors after each one that was not rejected. TPlBlock ties the two directions
 * together: blank lines are dropped before sending, so the block records where each sent line
 * stood and editorLine translates back. The closing-word search and the caret position work on the
 * text alone and need no session.
 */
#include "devtools/editplWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "shell/Main.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// ORA-24344: success with compilation error; the errors are read from the dictionary.
constexpr int kSuccessWithCompileError = 24344;

// Leading blanks are not skipped: "/" and "/ x" separate, while " /" stays an ordinary line of its
// block.
bool isSeparator(const QString &line)
{
    return line.startsWith(u'/') && !line.startsWith(QStringLiteral("/*"));
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// The block word pairs of the closing-word search.
struct WordPair {
    QString open;
    QString close;
    bool words; // a word pair (not parentheses): openings stand first, closings end with ";"
};

// The comparison is case-sensitive, so "if" is no block word. pair is written only on a match. The
// blank in "IF " keeps names that merely begin with IF from being taken as openings.
bool wordPairOf(const QString &selection, WordPair &pair)
{
    if (selection == u"IF")
        pair = {QStringLiteral("IF "), QStringLiteral("END IF"), true};
    else if (selection == u"OPEN")
        pair = {QStringLiteral("OPEN"), QStringLiteral("CLOSE"), true};
    else if (selection == u"LOOP" || selection == u"FOR")
        pair = {selection, QStringLiteral("END LOOP"), true};
    else if (selection == u"BEGIN")
        pair = {QStringLiteral("BEGIN"), QStringLiteral("END"), true};
    else if (selection == u"(")
        pair = {QStringLiteral("("), QStringLiteral(")"), false};
    else
        return false;
    return true;
}

// The text in upper case character by character, so that a position in it is the same
// position in the text ("ß" stays one character).
QString upperInPlace(QString text)
{
    for (QChar &c : text)
        c = c.toUpper();
    return text;
}

// An opening word counts when only blanks stand before it in the rest of the line (for IF
// also exactly "ELSE").
bool openingCounts(const WordPair &pair, const QString &before)
{
    if (!pair.words)
        return true;
    // The text before the word starts where the last search step ended. In "ELSIF A THEN" the lead
    // of "IF " is "ELS", so it opens nothing, while "ELSE IF A" does.
    const QString lead = before.trimmed();
    return lead.isEmpty() || (pair.open == u"IF " && lead == u"ELSE");
}

// A closing word counts when the first non-blank character after it is ";".
bool closingCounts(const WordPair &pair, const QString &after)
{
    if (!pair.words)
        return true;
    // This keeps "END IF;" and "END LOOP;" from closing a BEGIN: after END comes a word, not the
    // semicolon. "END ;" counts, but a semicolon on the next line does not.
    const QString rest = after.trimmed();
    return rest.startsWith(u';');
}

} // namespace

// The lines "A", "", "/", "B" give two blocks: the first with firstLine 0 and sentLines {1}, the
// second with firstLine 3 and sentLines {4}.
QList<TPlBlock> TEditPLWork::splitBlocks(const QStringList &lines)
{
    QList<TPlBlock> blocks;
    int first = 0;
    auto close = [&](int end) {
        TPlBlock block;
        block.firstLine = first;
        QStringList body;
        for (int i = first; i < end; ++i) {
            if (isBlank(lines[i]))
                continue;
            body << lines[i];
            block.text += lines[i] + kCrLf;
            block.sentLines << i + 1;
        }
        block.triggerOffset = triggerOffset(body);
        blocks << block;
    };
    for (int i = 0; i < lines.size(); ++i) {
        if (!isSeparator(lines[i]))
            continue;
        close(i);
        // Moved only after close has run, since close reads first as the start of the block it is
        // ending.
        first = i + 1;
    }
    // The last block has no separator behind it. After a final "/" or for empty input it is an
    // empty block, which compile skips.
    close(static_cast<int>(lines.size()));
    return blocks;
}

int TEditPLWork::triggerOffset(const QStringList &blockLines)
{
    int nonBlank = 0;
    bool trigger = false;
    for (const QString &line : blockLines) {
        if (isBlank(line))
            continue;
        const QString upper = line.toUpper();
        // The flag stays set for later lines and is updated before the BEGIN test, so one line
        // holding both words ends the count at once.
        trigger = trigger || upper.contains(QStringLiteral("TRIGGER"));
        if (trigger && upper.contains(QStringLiteral("BEGIN")))
            return nonBlank;
        ++nonBlank;
    }
    return 0;
}

QString TEditPLWork::lastnikOf(const QStringList &lines, const QString &connUser)
{
    for (int i = 0; i < qMin<qsizetype>(2, lines.size()); ++i) {
        const qsizetype dot = lines[i].indexOf(u'.');
        if (dot < 0)
            continue;
        // Given "create package ABC.P", the words before the point end in ABC. A line that begins
        // with the point gives an empty owner, not connUser.
        const QStringList words = lines[i].left(dot).split(u' ', Qt::SkipEmptyParts);
        return words.isEmpty() ? QString() : words.last();
    }
    return connUser;
}

int TEditPLWork::caretPosition(const QStringList &lines, int vrsta, int kolona)
{
    if (lines.isEmpty())
        return 0;
    const int line = qBound(0, vrsta - 1, static_cast<int>(lines.size()) - 1);
    int position = 0;
    for (int i = 0; i < line; ++i)
        position += static_cast<int>(lines[i].size()) + 1;
    return position + qBound(0, kolona - 1, static_cast<int>(lines[line].size()));
}

int TPlBlock::editorLine(int sentLine) const
{
    if (sentLines.isEmpty())
        return firstLine + 1;
    if (sentLine < 1)
        return sentLines.first();
    if (sentLine > sentLines.size())
        return sentLines.last() + sentLine - static_cast<int>(sentLines.size());
    return sentLines[sentLine - 1];
}

TCompileResult TEditPLWork::compile(TOracleSession *session, const QStringList &lines, const QString &connUser,
                                    const TCompileHooks &hooks)
{
    TCompileResult result;
    // Taken once from the whole text, so the errors of all blocks are looked up under this one
    // owner.
    const QString owner = lastnikOf(lines, connUser).toUpper();
    QStringList listed;
    for (const TPlBlock &block : splitBlocks(lines)) {
        if (block.empty())
            continue;
        // The time comes from the server, before the block runs, because it is compared with
        // last_ddl_time, which the server sets. An Oracle error here or in readErrors is not
        // caught and ends the whole compile.
        TOracleQuery quGetTime(session);
        quGetTime.setSql(QStringLiteral("select  sysdate cas from dual"));
        quGetTime.execute();
        const QVariant trenCas = quGetTime.fieldValue(QStringLiteral("cas"));
        TOracleQuery quDyn(session);
        quDyn.setSql(TfmMain::f_venPodpicje(block.text));
        // The hook gets the statement after f_venPodpicje has worked on it, not the bare block
        // text.
        if (hooks.beforeExecute)
            hooks.beforeExecute(quDyn.sql());
        bool sent = true;
        try {
            quDyn.execute();
        } catch (const EOracleError &e) {
            sent = e.errorCode() == kSuccessWithCompileError;
            if (!sent) {
                result.rejected << e.message();
                if (hooks.rejected)
                    hooks.rejected(e.message());
            }
        }
        if (sent)
            readErrors(session, owner, trenCas, block, listed, result.errors);
    }
    return result;
}

void TEditPLWork::readErrors(TOracleSession *session, const QString &owner, const QVariant &since,
                             const TPlBlock &block, QStringList &listed, QList<TNapake> &errors)
{
    TOracleQuery quError(session);
    quError.addSqlLine(QStringLiteral("select e.name object ,e.line,e.position,e.text ,o.last_ddl_time"));
    quError.addSqlLine(QStringLiteral("from all_errors e,all_objects o"));
    quError.addSqlLine(QStringLiteral("where e.owner=:upor  and"));
    quError.addSqlLine(QStringLiteral("           o.owner=e.owner and"));
    quError.addSqlLine(QStringLiteral("           o.object_name=e.name and"));
    quError.addSqlLine(QStringLiteral("           o.object_type=e.type and"));
    quError.addSqlLine(QStringLiteral("           o.last_ddl_time>=:TrenCas"));
    // The newest change comes first, so the first row names the object whose errors are wanted.
    quError.addSqlLine(QStringLiteral("order by o.last_ddl_time desc "));
    quError.declareVariable(QStringLiteral("upor"), otString);
    quError.declareVariable(QStringLiteral("TrenCas"), otDate);
    quError.setVariable(QStringLiteral("upor"), owner);
    quError.setVariable(QStringLiteral("TrenCas"), since);
    quError.execute();
    if (quError.eof())
        return;
    // The object changed last: its rows while the name and the DDL time stay the same.
    const QString name = quError.field(QStringLiteral("object"));
    const QString ddlTime = quError.field(QStringLiteral("last_ddl_time"));
    const QString object = name + u'|' + ddlTime;
    if (listed.contains(object))
        return;
    listed << object;
    // errors is shared by all blocks of a compile, so the limit is too: after 60 rows from one
    // block, the next can add 40.
    for (; !quError.eof() && errors.size() < kMaxErrors; quError.next()) {
        if (quError.field(QStringLiteral("object")) != name || quError.field(QStringLiteral("last_ddl_time")) != ddlTime)
            break;
        TNapake napaka;
        napaka.objekt = name;
        // A trigger's lines count from its BEGIN (not for a package named PCK...).
        const int offset = name.startsWith(QStringLiteral("PCK")) ? 0 : block.triggerOffset;
        napaka.vrsta = block.editorLine(static_cast<int>(quError.fieldAsInteger(QStringLiteral("line"))) + offset);
        napaka.kolona = static_cast<int>(quError.fieldAsInteger(QStringLiteral("position")));
        napaka.napaka = quError.field(QStringLiteral("text"));
        errors << napaka;
    }
}

bool TEditPLWork::findClosingWord(const QStringList &lines, int fromLine, const QString &selection, Match &match)
{
    WordPair pair;
    if (!wordPairOf(selection.trimmed(), pair))
        return false;
    // The selected word itself is the first open level. After a selected BEGIN, the lines "BEGIN",
    // "END;", "END;" take the depth to 2, 1 and 0, so the last one matches.
    int depth = 1;
    for (int line = fromLine + 1; line < lines.size(); ++line) {
        const QString upper = upperInPlace(lines[line]);
        qsizetype p = 0;
        for (;;) {
            const qsizetype open = upper.indexOf(pair.open, p);
            const qsizetype close = upper.indexOf(pair.close, p);
            if (open < 0 && close < 0)
                break;
            // Whichever word stands nearer is handled first, which keeps the depth in text order.
            if (close < 0 || (open >= 0 && open < close)) {
                if (openingCounts(pair, upper.mid(p, open - p)))
                    ++depth;
                // The search moves past the word even when it did not count; otherwise it would
                // find the same one again without end.
                p = open + pair.open.size();
                continue;
            }
            p = close + pair.close.size();
            if (!closingCounts(pair, upper.mid(p)))
                continue;
            if (--depth == 0) {
                match = {line, static_cast<int>(close), static_cast<int>(pair.close.size())};
                return true;
            }
        }
    }
    return false;
}
