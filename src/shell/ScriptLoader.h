#pragma once
#include "platform/ora/OracleTogether.h"

#include <QString>
#include <QStringList>
#include <functional>

class TOracleSession;
struct MainSettings;

// Puts the lines of a script file into TAVR_UTIL.TAVR_EXS, one row per statement in state N,
// evaluating the directives while it goes: #DECLARE and variable references, #IF / #IFNOT
// ranges (conditions run on the session), and the rewrite of #PL/SQL# statement files.
// A load is one transaction, its conditions included: it is committed once at its end, so a
// load that stops half way, or a program killed while loading, leaves no row of the script.
// Rows go to the server in batches, each batch in one exchange.
class ScriptLoader {
public:
    ScriptLoader(TOracleSession &session, const MainSettings &settings);

    // The optional columns SCRIPT_OWNER and SCRIPT_DATE are filled (p_scriptDateOwner).
    void setOwnerDate(bool on) { ownerDate_ = on; }
    // The audit-database probe's result: #PL/SQL# files are rewritten unless it is "N".
    void setHostAudit(const QString &audit) { hostAudit_ = audit; }
    // The final-semicolon remover applied to #PL/SQL# files.
    void setVenPodpicje(std::function<QString(const QString &)> f) { venPodpicje_ = std::move(f); }

    // Loads the lines under the script name and commits. False when an insert failed: the
    // session is rolled back, so no row of the load stays, and failedStatement() and
    // errorText() tell why.
    bool load(const QStringList &lines, const QString &scriptName);
    // The same for the lines of a text (cut at CR LF, LF or CR), without a copy of them.
    bool load(const QString &text, const QString &scriptName);

    // Of the last load: rows stored and committed (none when it failed), the number the
    // failed row would have had (k), the raw lines of the statement whose insert failed and
    // the error text.
    int stored() const { return stored_; }
    int number() const { return k_; }
    QString failedStatement() const { return failedStatement_; }
    QString errorText() const { return errorText_; }
    // The variables declared, names upper case.
    const QStringList &variableNames() const { return p_aImeVar; }
    const QStringList &variableValues() const { return p_aVredVar; }

    // Whether TAVR_EXS has both optional columns SCRIPT_OWNER and SCRIPT_DATE.
    static bool hasOwnerDateColumns(TOracleSession &session);

private:
    enum class Step { Go, Stop };
    // A load's start, one line of it (false when the load stopped), and its end: the rows
    // left stored and the commit.
    void begin();
    bool takeLine(QStringView line, const QString &scriptName);
    bool finish();
    Step processStatement(const QStringList &buffer, const QString &scriptName);
    // Rolls the load back and keeps why it stopped.
    void abandon(const QString &statement, const QString &error);
    QString replaceVariables(QString text) const;
    bool runCondition(const QString &condition, bool rezultat);
    // Stores the rows waiting to be stored, together; false, after abandon(), when one failed.
    bool storePending();
    void rewritePlSqlFile(const QString &text) const;

    TOracleSession &session_;
    const MainSettings &settings_;
    bool ownerDate_ = false;
    QString hostAudit_ = QStringLiteral("N");
    std::function<QString(const QString &)> venPodpicje_;

    QStringList p_aImeVar;
    QStringList p_aVredVar;
    bool store_ = false; // S
    int range_ = 0;      // C
    int k_ = 0;
    int stored_ = 0;
    QString failedStatement_;
    QString errorText_;
    // Rows to store, sent to the server a batch at a time: each insert, the raw lines of its
    // statement and its number.
    struct Pending {
        ora::TogetherStatement insert;
        QString statement;
        int number = 0;
    };
    QList<Pending> pending_;
    // The lines of the statement being read.
    QStringList buffer_;
    static constexpr int kStoreBatch = 200;
};

// Delphi's Trim: leading and trailing blanks and control characters removed.
QString trimControl(const QString &s);
