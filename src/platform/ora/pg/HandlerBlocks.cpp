// Exception handlers with Oracle's meaning in a translated PL/pgSQL block. PL/pgSQL undoes all
// that a block with an EXCEPTION section did before the error; Oracle undoes only the failing
// statement. So each statement of such a block's body that can fail runs as a subtransaction
// of its own whose error is kept in the block's variables and ends the body (EXIT of its
// label); the block's handlers then meet the same error raised again, after the body's work:
//
//   BEGIN DECLARE tavr$eN_1 text; ... BEGIN
//     <<tavr$bN>> BEGIN
//       BEGIN statement; EXCEPTION WHEN OTHERS THEN GET STACKED DIAGNOSTICS ...; EXIT tavr$bN; END;
//       ...
//     EXCEPTION WHEN OTHERS THEN GET STACKED DIAGNOSTICS ...;   -- an error of another statement
//     END;
//     IF tavr$eN_1 IS NOT NULL THEN
//       BEGIN CALL oracompat.raise_again(...); EXCEPTION <the block's handlers> END;
//     END IF;
//   END; END;
//
// The statements of nested blocks without handlers and of IF, CASE and loops belong to the
// body that holds them; those of a handler to the body around the handler's block, which also
// receives an error the handlers do not catch.
//
// The body of a stored procedure or function is such a body too, around all of it: a caller
// whose statement calls it (a CALL, an assignment, a RETURN, an IF, CASE, WHILE or EXIT WHEN
// condition) asks it, by a setting of the session naming the routines the statement calls, to
// hand back its error instead of raising it; the routine then ends normally after the work it
// did before the error (a function giving NULL), the routines the statement calls after it
// do nothing, and the caller raises the error again outside the statement's subtransaction,
// before an IF's or CASE's branch runs. The variables given as arguments and the target of an
// assignment get back their values from before the call, as OUT parameters are not given
// back when Oracle's procedure fails. A function's RETURN of a value that calls keeps it
// until it is known to have no such error.
#include "platform/ora/pg/OracleRules.h"
#include "platform/ora/pg/PlsqlParts.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

class HandlerBlocks {
public:
    HandlerBlocks(const QString &sql, const QString &routine, bool value)
        : sql_(sql), routine_(routine), value_(value), tokens_(tokenize(sql))
    {
        for (int i = 0; i < int(tokens_.size()); ++i)
            if (isSignificant(tokens_[size_t(i)])) {
                sig_.push_back(i);
                upper_.push_back(tokens_[size_t(i)].kind == SqlToken::Word
                                     ? tokens_[size_t(i)].text(sql_).toString().toUpper()
                                     : QString());
            }
        for (int k = 0; k < n(); ++k) {
            if (w(k) == u"DECLARE"_s)
                addVariables(k + 1, scanTo(k + 1, {u"BEGIN"}, false));
            if (w(k + 1) == u"CURSOR"_s && (w(k + 2) == u"FOR"_s || sym(k + 2, u"(")))
                cursors_.insert(w(k));
        }
    }

    // Rewrites the translated block tr, which this text is, where it has handlers.
    void rewrite(Translation &tr)
    {
        const int top = routine_.isEmpty() ? -1 : routineBlock();
        for (int k = 0; k < n();)
            k = statements(k, top) + 1;
        if (std::none_of(blocks_.begin(), blocks_.end(), [](const Block &b) { return b.handlers; }))
            return;
        std::vector<Insert> inserts;
        for (const Pending &p : pending_)
            if (const int target = resolve(p.block); target >= 0) {
                blocks_[size_t(target)].conditions = blocks_[size_t(target)].conditions || p.kind == Pending::Condition;
                blocks_[size_t(target)].calls = blocks_[size_t(target)].calls || !p.args.isEmpty();
            }
        for (int b = 0; b < int(blocks_.size()); ++b)
            if (const Block &block = blocks_[size_t(b)]; block.handlers)
                inserts.push_back({block.declareAt, 0, QStringLiteral(" DECLARE ") + declarations(b) + block.opening,
                                   block.declareOrder});
        for (const Pending &p : pending_)
            if (const int target = resolve(p.block); target >= 0)
                addInserts(p, target, inserts);
        for (const Insert &i : fixed_)
            inserts.push_back(i);
        std::stable_sort(inserts.begin(), inserts.end(), [](const Insert &a, const Insert &b) {
            return a.pos != b.pos ? a.pos < b.pos : a.order < b.order;
        });
        apply(inserts, tr);
    }

private:
    struct Block {
        int parent = -1; // the block whose body holds this one (for a block in handlers, that one's)
        bool handlers = false;
        // where its variables are declared, and the text after them that opens its body
        int declareAt = 0, declareOrder = 0;
        QString opening;
        bool conditions = false, calls = false; // whether it needs its scratch variable, its saved record
    };
    // What a statement's errors need once the block that receives them is known: a Wrap runs
    // the text pos..end as a subtransaction; a Fallback receives the errors that handlers at pos
    // do not catch; a Condition evaluates the condition between the tokens it replaces (len
    // characters at pos, endLen at end) into the block's scratch variable as a subtransaction,
    // with head before it and tail (%1: that variable) after it; a Check at pos (between head
    // and tail) meets the error a routine called by an IF or CASE condition handed back.
    // A cursor FOR loop that an error leaves: the body holding it, and what closes its cursor.
    struct Closing {
        int block;
        QString close;
    };
    struct Pending {
        enum Kind { Wrap, Fallback, Condition, Check } kind;
        int block;
        int pos, end;
        int order, endOrder;
        int len, endLen;
        QString head, tail;
        QStringList args; // the variables that get back their values when a routine hands back its error
        QString ask = {}; // the routines asked to hand back their errors, as kAsked holds them
        std::vector<Closing> cursors = {}; // the cursor FOR loops around it, the innermost first
    };
    struct Insert {
        int pos, len;
        QString text;
        int order;
    };

    // A loop whose body is being read: its label, for a cursor FOR loop its number and what
    // closes its cursor.
    struct Loop {
        QString label; // upper-case
        int cursor;    // -1 for another loop
        int block;     // the body that holds it
        QString close;
    };

    // Adds p, to be done once the block that receives its errors is known; the cursor FOR
    // loops around it join those it names.
    void pend(Pending p)
    {
        for (auto loop = loops_.rbegin(); loop != loops_.rend(); ++loop)
            if (loop->cursor >= 0)
                p.cursors.push_back({loop->block, loop->close});
        pending_.push_back(std::move(p));
    }

    // What ends the body of the block target after an error of p: the cursors of the loops
    // inside that body that p is in close, then EXIT.
    QString leaving(const Pending &p, int target) const
    {
        QString text;
        for (const Closing &c : p.cursors) {
            int b = c.block;
            while (b >= 0 && b != target)
                b = blocks_[size_t(b)].parent;
            if (b == target)
                text += c.close;
        }
        return text + QStringLiteral("EXIT %1;").arg(label(target));
    }

    // The statements of a loop's body, after its LOOP at loop; the token that ends them.
    int loopBody(int loop, int block, const Loop &l)
    {
        loops_.push_back(l);
        const int end = statements(loop + 1, block);
        loops_.pop_back();
        return end;
    }

    // Whether the FOR at k loops over the rows of a query or of a cursor the text declares.
    bool queryLoop(int k) const
    {
        const int loop = scanTo(k + 1, {u"LOOP"});
        if (loop >= n() || w(k + 2) != u"IN"_s || tok(k + 1).kind != SqlToken::Word || anyAtTopLevel(k + 1, loop, u".."))
            return false;
        if (sym(k + 3, u"(") || w(k + 3) == u"SELECT"_s || w(k + 3) == u"WITH"_s)
            return true;
        return cursors_.contains(w(k + 3)) && (loop == k + 4 || (sym(k + 4, u"(") && sym(loop - 1, u")")));
    }

    // The cursor FOR loop at k (label: its label): its rows come as Oracle's PL/SQL takes them,
    // a hundred at a time, each hundred fetched as a subtransaction of its own before the
    // rounds that take them. A failing fetch ends the loop after the rounds of the rows before
    // its hundred, which keep their work. A declared cursor is opened under a name of its own
    // and has its name back when it is closed.
    //
    //   DECLARE tavr$kN refcursor; r record; BEGIN
    //     OPEN tavr$kN FOR query;                          -- a subtransaction
    //     <<tavr$oN>> LOOP
    //       <<tavr$iN>> FOR r IN EXECUTE 'FETCH 100 FROM ...' LOOP body END LOOP;   -- one
    //       EXIT tavr$oN WHEN NOT FOUND;
    //     END LOOP; CLOSE tavr$kN;
    //   END;
    int cursorLoop(int k, int block, const QString &labelled)
    {
        const int loop = scanTo(k + 1, {u"LOOP"});
        const QString id = QString::number(++cursorLoops_);
        const QString cursor = QStringLiteral("tavr$k") + id, record = tok(k + 1).text(sql_).toString();
        const bool declared = !(sym(k + 3, u"(") || w(k + 3) == u"SELECT"_s || w(k + 3) == u"WITH"_s);
        const QString name = declared ? tok(k + 3).text(sql_).toString() : QString();
        const QString close = declared ? QStringLiteral("CLOSE %1; %2 := tavr$n%3; ").arg(cursor, name, id)
                                       : QStringLiteral("CLOSE %1; ").arg(cursor);
        fixed_.push_back({pos(k), pos(k + 3) - pos(k),
                          QStringLiteral(" DECLARE %1 refcursor; %2 record;").arg(cursor, record)
                              + (declared ? QStringLiteral(" tavr$n%1 refcursor := %2; BEGIN %2 := NULL; ").arg(id, name)
                                          : QStringLiteral(" BEGIN ")),
                          order()});
        const int opening = order();
        fixed_.push_back({pos(k), 0, declared ? QStringLiteral("OPEN ") : QStringLiteral("OPEN %1 FOR ").arg(cursor), order()});
        fixed_.push_back({pos(loop), 0, declared ? QStringLiteral("; %1 := %2;").arg(cursor, name) : QStringLiteral(";"), order()});
        pend({Pending::Wrap, block, pos(k), pos(loop), opening, order(), 0, 0, QString(), QString(), {}});
        fixed_.push_back({pos(loop), tok(loop).len, QStringLiteral(" <<tavr$o%1>> LOOP ").arg(id), order()});
        const int batch = order();
        fixed_.push_back({pos(loop), 0,
                          QStringLiteral(" <<tavr$i%1>> FOR %2 IN EXECUTE 'FETCH 100 FROM ' || quote_ident(%3::text) LOOP ")
                              .arg(id, record, cursor),
                          order()});
        const int end = loopBody(loop, block, {labelled, cursorLoops_, block, close});
        const int semi = closing(end) - 1;
        fixed_.push_back({pos(end), this->end(semi) - pos(end), QStringLiteral(" END LOOP;"), order()});
        pend({Pending::Wrap, block, pos(loop), this->end(semi), batch, order(), 0, 0, QString(), QString(), {}, QString(),
              {{block, close}}});
        fixed_.push_back({this->end(semi), 0,
                          QStringLiteral(" EXIT tavr$o%1 WHEN NOT FOUND; END LOOP; %2END;").arg(id, close), order()});
        return semi + 1;
    }

    // The EXIT or CONTINUE in tokens k..last-1 (a label or none after it) when it leaves a
    // cursor FOR loop or takes its next row: as the loops cursorLoop makes say it; else empty.
    QString cursorLoopJump(int k, int last) const
    {
        const QString target = last > k + 1 ? w(k + 1) : QString();
        for (auto loop = loops_.rbegin(); loop != loops_.rend(); ++loop) {
            if (target.isEmpty() || loop->label == target) {
                if (loop->cursor < 0)
                    return QString();
                return w(k) + (w(k) == u"EXIT"_s ? QStringLiteral(" tavr$o") : QStringLiteral(" tavr$i"))
                       + QString::number(loop->cursor);
            }
        }
        return QString();
    }

    // Sets which routines the statement asks to hand back their errors: in an IF, as PERFORM
    // would change FOUND as the statement before left it (a FETCH its loop's EXIT reads).
    static QString setAsked(const QString &value)
    {
        return QStringLiteral("IF set_config('%1', %2, false) IS NULL THEN END IF; ").arg(kAsked, value);
    }

    // The inserts that give the errors of p to the block target.
    void addInserts(const Pending &p, int target, std::vector<Insert> &inserts) const
    {
        const QString leave = leaving(p, target);
        const QString keep = QStringLiteral(" EXCEPTION WHEN OTHERS THEN %1 %2 END; ").arg(capture(target), leave);
        const QString ask = p.ask.isEmpty() ? QString() : setAsked(sqlLiteral(u' ' + p.ask));
        const QString done = p.ask.isEmpty() ? QString() : u' ' + setAsked(QStringLiteral("''"));
        const QString handedBack = p.ask.isEmpty() ? QString() : takeHandedBack(target, p.args, leave);
        if (p.kind == Pending::Wrap) {
            const QString save =
                p.args.isEmpty() ? QString() : QStringLiteral("%1 := ROW(%2); ").arg(saved(target), p.args.join(u','));
            inserts.push_back({p.pos, 0, QStringLiteral(" BEGIN ") + save + ask, p.order});
            inserts.push_back({p.end, 0, done + keep + handedBack, p.endOrder});
        } else if (p.kind == Pending::Condition) {
            inserts.push_back({p.pos, p.len, p.head + QStringLiteral(" BEGIN %1%2 := (").arg(ask, scratch(target)), p.order});
            inserts.push_back({p.end, p.endLen, QStringLiteral(");") + done + keep + handedBack + p.tail.arg(scratch(target)),
                               p.endOrder});
        } else if (p.kind == Pending::Check) {
            inserts.push_back({p.pos, 0, p.head + u' ' + setAsked(QStringLiteral("''"))
                                             + takeHandedBack(target, {}, leave) + p.tail,
                               p.order});
        } else {
            inserts.push_back({p.pos, 0,
                               QStringLiteral(" WHEN OTHERS THEN %1 %2 ").arg(capture(target), leave),
                               p.order});
        }
    }

    int n() const { return int(sig_.size()); }
    const QString &w(int k) const
    {
        static const QString none;
        return k >= 0 && k < n() ? upper_[size_t(k)] : none;
    }
    const SqlToken &tok(int k) const { return tokens_[size_t(sig_[size_t(k)])]; }
    bool sym(int k, QStringView s) const
    {
        return k >= 0 && k < n() && tok(k).kind == SqlToken::Symbol && tok(k).text(sql_) == s;
    }
    int pos(int k) const { return k < n() ? tok(k).pos : int(sql_.size()); }
    int end(int k) const { return k < n() ? tok(k).pos + tok(k).len : int(sql_.size()); }
    int order() { return order_ += 2; }

    // The first token from k, outside parentheses and CASE expressions, that is one of the
    // words or (with semicolon) ";"; n() when none.
    int scanTo(int k, std::initializer_list<QStringView> words, bool semicolon = true) const
    {
        int depth = 0;
        for (; k < n(); ++k) {
            if (sym(k, u"(") || w(k) == u"CASE"_s)
                ++depth;
            else if (depth > 0 && (sym(k, u")") || w(k) == u"END"_s))
                --depth;
            else if (depth == 0 && ((semicolon && sym(k, u";")) || std::find(words.begin(), words.end(), QStringView(w(k))) != words.end()))
                return k;
        }
        return n();
    }

    // Statements from k up to a word that ends them (END, ELSIF, ELSE, EXCEPTION, WHEN) or the
    // end of the text; the statements' errors go to block's capture. Returns that word's token.
    int statements(int k, int block)
    {
        while (k < n()) {
            const QString &word = w(k);
            if (word == u"END"_s || word == u"ELSIF"_s || word == u"ELSE"_s || word == u"EXCEPTION"_s
                || word == u"WHEN"_s)
                return k;
            k = statement(k, block);
        }
        return k;
    }

    // The statement at k; returns the token after it. A compound statement whose header (a
    // condition, a selector, a loop's bounds or query, a nested block's declarations) can fail
    // runs as a subtransaction of its own: its header is evaluated before any of its
    // statements, whose errors leave it as an EXIT. A WHILE condition and an EXIT / CONTINUE
    // WHEN condition, evaluated again and again, are evaluated each time on their own.
    int statement(int k, int block)
    {
        QString labelled;
        while (sym(k, u"<") && sym(k + 1, u"<")) { // a label
            int j = k + 2;
            labelled = w(j);
            while (j < n() && !(sym(j, u">") && sym(j + 1, u">")))
                ++j;
            k = j + 2;
        }
        const QString &word = w(k);
        const int open = order();
        int next = 0;
        bool headerCanFail = false;
        QString ask;
        if (word == u"DECLARE"_s || word == u"BEGIN"_s) {
            headerCanFail = word == u"DECLARE"_s && defaultsCanFail(k + 1, scanTo(k + 1, {u"BEGIN"}, false));
            next = this->block(k, block);
        } else if (word == u"IF"_s) {
            int j = scanTo(k + 1, {u"THEN"});
            headerCanFail = valueCanFail(k + 1, j);
            ask = calledNames(k + 1, j);
            bool otherwise = false;
            for (;;) {
                branchCheck(j, block, ask);
                j = statements(j + 1, block);
                if (w(j) == u"ELSIF"_s) {
                    const int then = scanTo(j + 1, {u"THEN"});
                    headerCanFail = headerCanFail || valueCanFail(j + 1, then);
                    ask += calledNames(j + 1, then);
                    j = then;
                } else if (w(j) == u"ELSE"_s) {
                    otherwise = true;
                } else {
                    break;
                }
            }
            if (!ask.isEmpty() && block >= 0 && !otherwise) // the last branch a handed-back error reaches
                pend({Pending::Check, block, pos(j), pos(j), order(), 0, 0, 0, QStringLiteral(" ELSE"), QString(), {}});
            next = closing(j);
        } else if (word == u"CASE"_s) {
            int j = w(k + 1) == u"WHEN"_s ? k + 1 : scanTo(k + 1, {u"WHEN"});
            headerCanFail = valueCanFail(k + 1, j);
            ask = calledNames(k + 1, j);
            while (w(j) == u"WHEN"_s) {
                const int then = scanTo(j + 1, {u"THEN"});
                headerCanFail = headerCanFail || valueCanFail(j + 1, then);
                ask += calledNames(j + 1, then);
                branchCheck(then, block, ask);
                j = statements(then + 1, block);
            }
            if (w(j) == u"ELSE"_s) {
                branchCheck(j, block, ask);
                j = statements(j + 1, block);
            } else if (!ask.isEmpty() && block >= 0) { // where a handed-back error leads, else no case is found
                pend({Pending::Check, block, pos(j), pos(j), order(), 0, 0, 0, QStringLiteral(" ELSE"),
                      QStringLiteral(" RAISE EXCEPTION USING ERRCODE = 'case_not_found', MESSAGE = 'case not found', "
                                     "HINT = 'CASE statement is missing ELSE part.';"),
                      {}});
            }
            next = closing(j);
        } else if (word == u"WHILE"_s) {
            const int loop = scanTo(k + 1, {u"LOOP"});
            if (valueCanFail(k + 1, loop))
                pend({Pending::Condition, block, pos(k), pos(loop), open, order(), tok(k).len, tok(loop).len,
                      QStringLiteral("LOOP"), QStringLiteral("EXIT WHEN %1 IS NOT TRUE;"), {}, calledNames(k + 1, loop)});
            return closing(loopBody(loop, block, {labelled, -1, block, QString()}));
        } else if (word == u"FOR"_s && block >= 0 && queryLoop(k)) {
            return cursorLoop(k, block, labelled);
        } else if (word == u"LOOP"_s || word == u"FOR"_s || word == u"FOREACH"_s) {
            const int loop = word == u"LOOP"_s ? k : scanTo(k + 1, {u"LOOP"});
            headerCanFail = loop > k && (valueCanFail(k + 1, loop) || !anyAtTopLevel(k + 1, loop, u".."));
            next = closing(loopBody(loop, block, {labelled, -1, block, QString()}));
        } else {
            const int semi = scanTo(k, {});
            if (block >= 0 && semi < n())
                simple(k, semi, block);
            return semi + 1;
        }
        if (headerCanFail && block >= 0)
            pend({Pending::Wrap, block, pos(k), end(next - 1), open, order(), 0, 0, QString(), QString(), {}, ask});
        return next;
    }

    // At the start of the branch after the THEN or ELSE at k of an IF or CASE whose conditions
    // call the routines ask: the error one of them handed back, before the branch runs.
    void branchCheck(int k, int block, const QString &ask)
    {
        if (!ask.isEmpty() && block >= 0)
            pend({Pending::Check, block, end(k), end(k), order(), 0, 0, 0, QString(), QString(), {}});
    }

    // The simple statement in tokens k..semi of a body whose errors go to block's capture.
    void simple(int k, int semi, int block)
    {
        if (w(k) == u"RETURN"_s) // the cursors of the loops it leaves close
            for (auto loop = loops_.rbegin(); loop != loops_.rend(); ++loop)
                fixed_.push_back({pos(k), 0, loop->close, order()});
        if (w(k) == u"EXIT"_s || w(k) == u"CONTINUE"_s) {
            const int when = scanTo(k + 1, {u"WHEN"}, false);
            const QString jump = cursorLoopJump(k, std::min(when, semi));
            if (!jump.isEmpty() && !(when < semi && valueCanFail(when + 1, semi)))
                fixed_.push_back({pos(k), end(std::min(when, semi) - 1) - pos(k), jump, order()});
            if (when < semi && valueCanFail(when + 1, semi)) {
                QStringList leave;
                for (int j = k; j < when && jump.isEmpty(); ++j)
                    leave << tok(j).text(sql_).toString();
                leave << (jump.isEmpty() ? tok(when).text(sql_).toString() : jump + QStringLiteral(" WHEN"));
                pend({Pending::Condition, block, pos(k), pos(semi), order(), order(), end(when) - pos(k), 0, QString(),
                      leave.join(u' ') + QStringLiteral(" %1"), {}, calledNames(when + 1, semi)});
            }
        } else if (w(k) == u"RETURN"_s && !routine_.isEmpty()) {
            ownReturn(k, semi, block);
        } else if (canFail(k, semi)) {
            const int assign = assignment(k, semi);
            QStringList restored;
            QString ask = outFunction(k, semi, restored);
            if (w(k) == u"CALL"_s) {
                ask = calledNames(k + 1, semi);
                restored = variableArguments(k, semi);
            } else if (assign > k) {
                ask = calledNames(assign + 1, semi);
                restored = QStringList{sql_.mid(pos(k), end(assign - 1) - pos(k))};
            }
            pend({Pending::Wrap, block, pos(k), end(semi), order(), order(), 0, 0, QString(), QString(),
                  ask.isEmpty() ? QStringList() : restored, ask});
        }
    }

    // The ":=" of the assignment in tokens k..semi to a variable, a parameter or a field of a
    // record; -1 when it is none.
    int assignment(int k, int semi) const
    {
        int j = k;
        while (j + 2 < semi && (tok(j).kind == SqlToken::Word || tok(j).kind == SqlToken::QuotedIdent) && sym(j + 1, u"."))
            j += 2;
        return j + 1 < semi && (tok(j).kind == SqlToken::Word || tok(j).kind == SqlToken::QuotedIdent) && sym(j + 1, u":=")
                   ? j + 1
                   : -1;
    }

    // The RETURN in tokens k..semi of the routine whose body this is: the routines the
    // statement that called it asked, after it, may hand back their errors again. A value
    // that calls routines is kept in a record of the body until they are known to have
    // handed back no error; one that runs into an END (a missing ";") is left as written for
    // the compiler to refuse.
    void ownReturn(int k, int semi, int block)
    {
        const QString again = QStringLiteral(" IF tavr$ask IS NOT NULL THEN PERFORM set_config('%1', tavr$ask, false); END IF; ")
                                  .arg(kAsked);
        if (!value_ || !valueCanFail(k + 1, semi) || scanTo(k + 1, {u"END"}) < semi) {
            fixed_.push_back({pos(k), 0, again, order()});
            return;
        }
        const int open = order();
        fixed_.push_back({pos(k), tok(k).len, QStringLiteral("tavr$r := ROW("), order()});
        fixed_.push_back({pos(semi), 0, QStringLiteral(")"), order()});
        pend({Pending::Wrap, block, pos(k), end(semi), open, order(), 0, 0, QString(), QString(), {}, calledNames(k + 1, semi)});
        fixed_.push_back({end(semi), 0, again + QStringLiteral("RETURN tavr$r.f1;"), order()});
    }

    // The routines called in tokens a..b-1 that may hand back their errors, as kAsked names
    // them: each name (without schema, in lower case unless quoted) followed by a blank, not
    // those the stand-in makes ("$$" in their names, the compatibility schema's).
    QString calledNames(int a, int b) const
    {
        QString names;
        for (int j = a; j + 1 < b; ++j) {
            if (!sym(j + 1, u"(") || (tok(j).kind != SqlToken::Word && tok(j).kind != SqlToken::QuotedIdent))
                continue;
            int start = j;
            while (sym(start - 1, u".") && start - 2 >= a)
                start -= 2;
            const QString name = routineName(j);
            if (!name.contains(u"$$") && !(start < j && (w(start) == u"ORACOMPAT"_s || w(start) == u"PG_CATALOG"_s)))
                names += name + u' ';
        }
        return names;
    }

    // The name of the routine at token k as the routine's own body knows it.
    QString routineName(int k) const
    {
        const QString text = tok(k).text(sql_).toString();
        return tok(k).kind == SqlToken::QuotedIdent ? text.mid(1, text.size() - 2) : text.toLower();
    }

    // The function with OUT parameters that the statement in tokens k..semi calls as the
    // stand-in gives such a call, "SELECT * INTO targets FROM name$$out(...)": its name as
    // kAsked holds it, and the targets, which keep their values when it hands back its error
    // (not the stand-in's own records); else empty.
    QString outFunction(int k, int semi, QStringList &targets) const
    {
        if (w(k) != u"SELECT"_s || !sym(k + 1, u"*") || w(k + 2) != u"INTO"_s)
            return QString();
        const int from = scanTo(k + 3, {u"FROM"}, false);
        int name = from + 1;
        while (name + 2 < semi && sym(name + 1, u"."))
            name += 2;
        if (name + 1 >= semi || !sym(name + 1, u"(") || !routineName(name).endsWith(outFunctionSuffix))
            return QString();
        for (int j = k + 3; j < from; j += 2) {
            if (j + 1 != from && !sym(j + 1, u","))
                return QString();
            if (!tok(j).text(sql_).startsWith(u"\"tavr$"))
                targets << tok(j).text(sql_).toString();
        }
        return routineName(name).chopped(outFunctionSuffix.size()) + u' ';
    }

    // Adds the variables declared in tokens a..b-1 (declarations each ended by ";"), not the
    // constants nor the cursors.
    void addVariables(int a, int b)
    {
        for (int k = a; k < b;) {
            const int semi = std::min(scanTo(k, {}), b);
            if (semi > k + 1 && (tok(k).kind == SqlToken::Word || tok(k).kind == SqlToken::QuotedIdent)
                && w(k + 1) != u"CONSTANT"_s && w(k + 1) != u"CURSOR"_s)
                variables_.insert(tok(k).text(sql_).toString().toUpper());
            k = semi + 1;
        }
    }

    // Whether a declaration in tokens a..b-1 (declarations each ended by ";") has a default
    // value that can fail.
    bool defaultsCanFail(int a, int b) const
    {
        for (int k = a; k < b;) {
            const int semi = std::min(scanTo(k, {}), b);
            int depth = 0;
            for (int j = k; j < semi; ++j) {
                if (sym(j, u"("))
                    ++depth;
                else if (sym(j, u")"))
                    --depth;
                else if (depth == 0 && (sym(j, u":=") || w(j) == u"DEFAULT"_s) && valueCanFail(j + 1, semi))
                    return true;
            }
            k = semi + 1;
        }
        return false;
    }

    // Whether the symbol s is in tokens a..b-1 outside parentheses.
    bool anyAtTopLevel(int a, int b, QStringView s) const
    {
        int depth = 0;
        for (int j = a; j < b; ++j) {
            if (sym(j, u"("))
                ++depth;
            else if (sym(j, u")"))
                --depth;
            else if (depth == 0 && sym(j, s))
                return true;
        }
        return false;
    }

    // The arguments of the CALL in tokens k..semi that are variables the text declares, which keep their values
    // when the procedure hands back an error.
    QStringList variableArguments(int k, int semi) const
    {
        QStringList names;
        int open = k + 1;
        while (open < semi && !sym(open, u"("))
            ++open;
        for (int a = open + 1; a < semi;) {
            int next = a, depth = 0;
            while (next < semi && (depth > 0 || !(sym(next, u",") || sym(next, u")")))) {
                depth += sym(next, u"(") ? 1 : sym(next, u")") ? -1 : 0;
                ++next;
            }
            const int value = sym(a + 1, u"=>") ? a + 2 : a;
            if (next == value + 1 && (tok(value).kind == SqlToken::QuotedIdent || tok(value).kind == SqlToken::Word)
                && variables_.contains(tok(value).text(sql_).toString().toUpper()))
                names << tok(value).text(sql_).toString();
            a = next + 1;
        }
        return names;
    }

    // The block around the body of a routine whose error a caller that asks for it is
    // handed back: the routine ends normally with the error kept for that caller (in a
    // setting of the session), after the work it did before the error. A routine called while
    // such an error waits for its caller does nothing. tavr$ask: what the caller asked of
    // the routines its statement calls after this one, while this one runs none.
    int routineBlock()
    {
        const QString name = sqlLiteral(u' ' + routine_ + u' ');
        const QString none = value_ ? QStringLiteral(" NULL") : QString();
        blocks_.push_back({-1, true, 0, 0,
                           QStringLiteral("tavr$ask text := current_setting('%1', true); "
                                          "tavr$asked boolean := coalesce(position(%2 in tavr$ask) > 0, false);%6 BEGIN "
                                          "IF current_setting('%5', true) <> '' THEN RETURN%3; END IF; "
                                          "IF tavr$asked THEN PERFORM set_config('%1', '', false); "
                                          "tavr$ask := overlay(tavr$ask placing ' ' from position(%2 in tavr$ask) for %7); "
                                          "ELSE tavr$ask := NULL; END IF; <<%4>> BEGIN ")
                               .arg(kAsked, name, none, label(0), kHandedBack,
                                    value_ ? QStringLiteral(" tavr$r record;") : QString())
                               .arg(routine_.size() + 2),
                           false, false});
        fixed_.push_back({int(sql_.size()), 0,
                          QStringLiteral(" EXCEPTION WHEN OTHERS THEN %1 END; IF %2 IS NOT NULL THEN IF tavr$asked THEN "
                                         "PERFORM set_config('%3', ARRAY[%4]::text, false); RETURN%6; END IF; %5 END IF; END;")
                              .arg(capture(0), variables(0).front(), kHandedBack, variables(0).join(QStringLiteral(", ")), raise(0),
                                   none),
                          std::numeric_limits<int>::max()});
        return 0;
    }

    // After a call that asked for its error: the error the procedure handed back, which ends
    // the body as its own error would (leave: the statements that end it).
    // The variables given as arguments get back the values they had before the call.
    static QString takeHandedBack(int block, const QStringList &args, const QString &leave)
    {
        QStringList items;
        for (int i = 1; i <= int(fields().size()); ++i)
            items << QStringLiteral("tavr$h[%1]").arg(i);
        QString restore;
        for (int i = 0; i < int(args.size()); ++i)
            restore += QStringLiteral("%1 := %2.f%3; ").arg(args[i], saved(block)).arg(i + 1);
        return QStringLiteral("IF current_setting('%1', true) <> '' THEN SELECT %2 INTO %3 FROM (SELECT "
                              "current_setting('%1')::text[] AS tavr$h) tavr$h; PERFORM set_config('%1', '', false); %4%5 "
                              "END IF; ")
            .arg(kHandedBack, items.join(QStringLiteral(", ")), variables(block).join(QStringLiteral(", ")), restore, leave);
    }

    // Whether the simple statement in tokens k..semi can change data or fail: any but those
    // that only leave a block or loop or read diagnostics, and an assignment or RETURN of a
    // value without a call, a division or a conversion.
    bool canFail(int k, int semi) const
    {
        static const QStringList quiet{u"NULL"_s, u"EXIT"_s, u"CONTINUE"_s, u"GET"_s, u"COMMIT"_s, u"ROLLBACK"_s};
        if (quiet.contains(w(k)))
            return false;
        if (w(k) == u"RETURN"_s)
            return valueCanFail(k + 1, semi);
        int depth = 0;
        for (int j = k; j < semi; ++j) {
            if (sym(j, u"(") || sym(j, u"["))
                ++depth;
            else if (sym(j, u")") || sym(j, u"]"))
                --depth;
            else if (depth == 0 && sym(j, u":="))
                return valueCanFail(j + 1, semi);
        }
        return true;
    }

    // Whether the value in tokens a..b-1 calls, divides or converts.
    bool valueCanFail(int a, int b) const
    {
        for (int j = a; j < b; ++j)
            if (sym(j, u"(") || sym(j, u"/") || sym(j, u"::"))
                return true;
        return false;
    }

    // END [IF | LOOP | CASE] [label] ; at k: the token after it.
    int closing(int k) const
    {
        int j = k + 1;
        while (j < n() && !sym(j, u";"))
            ++j;
        return j + 1;
    }

    // The block at k (DECLARE or BEGIN), within the body of enclosing; the token after it.
    int block(int k, int enclosing)
    {
        const int begin = w(k) == u"DECLARE"_s ? scanTo(k + 1, {u"BEGIN"}, false) : k;
        const int id = int(blocks_.size());
        blocks_.push_back({enclosing, false, end(begin), order(), QStringLiteral("BEGIN <<%1>> BEGIN ").arg(label(id)), false, false});
        int j = statements(begin + 1, id);
        if (w(j) != u"EXCEPTION"_s)
            return closing(j);
        blocks_[size_t(id)].handlers = true;
        fixed_.push_back({pos(j), tok(j).len,
                          QStringLiteral(" EXCEPTION WHEN OTHERS THEN %1 END; IF %2 IS NOT NULL THEN BEGIN %3 EXCEPTION ")
                              .arg(capture(id), variables(id).front(), raise(id)),
                          order()});
        bool others = false;
        ++j;
        while (w(j) == u"WHEN"_s) {
            const int then = scanTo(j + 1, {u"THEN"});
            for (int c = j + 1; c < then; ++c)
                others = others || w(c) == u"OTHERS"_s;
            j = statements(then + 1, enclosing);
        }
        if (!others)
            pend({Pending::Fallback, enclosing, pos(j), pos(j), order(), 0, 0, 0, QString(), QString(), {}});
        fixed_.push_back({pos(j), 0, QStringLiteral(" END; END IF; END; "), order()});
        return closing(j);
    }

    // The block that receives the errors given to block: the nearest with handlers, or -1.
    int resolve(int block) const
    {
        while (block >= 0 && !blocks_[size_t(block)].handlers)
            block = blocks_[size_t(block)].parent;
        return block;
    }

    static QString label(int block) { return QStringLiteral("tavr$b%1").arg(block); }

    // The variable a condition of the block's body is evaluated into.
    static QString scratch(int block) { return QStringLiteral("tavr$c%1").arg(block); }

    // The record that keeps the values of a call's variable arguments.
    static QString saved(int block) { return QStringLiteral("tavr$s%1").arg(block); }

    // The declarations of the variables of a block with handlers.
    QString declarations(int block) const
    {
        QString text = variables(block).join(QStringLiteral(" text; ")) + QStringLiteral(" text; ");
        if (blocks_[size_t(block)].conditions)
            text += scratch(block) + QStringLiteral(" boolean; ");
        if (blocks_[size_t(block)].calls)
            text += saved(block) + QStringLiteral(" record; ");
        return text;
    }

    // The variables that keep the fields of the error that ended the block's body, in the
    // order of fields().
    static QStringList variables(int block)
    {
        QStringList names;
        for (int i = 1; i <= int(fields().size()); ++i)
            names << QStringLiteral("tavr$e%1_%2").arg(block).arg(i);
        return names;
    }

    // The fields of an error as GET STACKED DIAGNOSTICS names them, in the order
    // oracompat.raise_again takes them.
    static const QStringList &fields()
    {
        static const QStringList items{u"RETURNED_SQLSTATE"_s, u"MESSAGE_TEXT"_s,   u"PG_EXCEPTION_DETAIL"_s,
                                       u"PG_EXCEPTION_HINT"_s, u"COLUMN_NAME"_s,    u"CONSTRAINT_NAME"_s,
                                       u"PG_DATATYPE_NAME"_s,  u"TABLE_NAME"_s,     u"SCHEMA_NAME"_s,
                                       u"PG_EXCEPTION_CONTEXT"_s};
        return items;
    }

    // GET STACKED DIAGNOSTICS of the error into the block's variables.
    static QString capture(int block)
    {
        const QStringList names = variables(block);
        QStringList gets;
        for (int i = 0; i < int(names.size()); ++i)
            gets << names[i] + QStringLiteral(" = ") + fields()[i];
        return QStringLiteral("GET STACKED DIAGNOSTICS ") + gets.join(QStringLiteral(", ")) + u';';
    }

    // The error kept in the block's variables raised again, an error of a procedural statement
    // (an assignment, a condition) again as one.
    static QString raise(int block)
    {
        return QStringLiteral("CALL oracompat.raise_again(ARRAY[%1]);").arg(variables(block).join(QStringLiteral(", ")));
    }

    // The text with the inserts made, its map leading where the text's own map leads.
    void apply(const std::vector<Insert> &inserts, Translation &tr) const
    {
        QString out;
        PositionMap map; // offsets of out -> offsets of sql_
        int from = 0;
        auto copy = [&](int to) {
            if (to > from) {
                map.add(int(out.size()), from);
                out += QStringView(sql_).mid(from, to - from);
            }
            from = std::max(from, to);
        };
        for (const Insert &i : inserts) {
            copy(i.pos);
            for (int c = 0; c < int(i.text.size()); ++c)
                map.add(int(out.size()) + c, i.pos);
            out += i.text;
            from = std::max(from, i.pos + i.len);
        }
        copy(int(sql_.size()));
        tr.map = composeMaps(tr.map, map, int(out.size()));
        tr.sql = out;
    }

    // The settings of the session by which a caller asks the procedure it calls (by name) to
    // hand back its error, and which then holds that error.
    static constexpr QLatin1StringView kAsked{"tavr.hand_back"};
    static constexpr QLatin1StringView kHandedBack{"tavr.handed_back"};

    const QString &sql_;
    const QString routine_; // the routine whose body this is, when it hands back its error
    const bool value_;      // whether it is a function that returns a value
    std::vector<SqlToken> tokens_;
    std::vector<int> sig_;
    std::vector<QString> upper_;
    QSet<QString> variables_; // the variables the text declares, as written, in upper case
    std::vector<Block> blocks_;
    std::vector<Pending> pending_;
    std::vector<Insert> fixed_;
    int order_ = 0;
    QSet<QString> cursors_;   // the cursors the text declares, in upper case
    std::vector<Loop> loops_; // the loops around the statement being read, the outermost first
    int cursorLoops_ = 0;
};

} // namespace

void keepWorkBeforeErrors(Translation &tr, const QString &routine, bool value)
{
    const QString sql = tr.sql;
    HandlerBlocks(sql, routine, value).rewrite(tr);
}

} // namespace ora::pg
