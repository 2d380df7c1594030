#pragma once

#include <QString>
#include <QStringList>

class TOracleSession;

// The worksheet's statement history: a ring of the last 100 statements in memory, filled by
// every run and stepped through by Previous and Next, and a ring of 100 statements per
// database user in TAVR_UTIL.TAVR_HIST, written by an explicit save and loaded into the
// memory ring when a worksheet opens or logs on.
class TWorkSheetHistory {
public:
    static constexpr int kSlots = 100;

    // ---- Memory ring (slots 1 to 100) --------------------------------------------------
    QString slot(int n) const { return aSQLUkazi.value(n); }
    int lastWritten() const { return iSQLUkazi; }
    int lastShown() const { return iSkokSQLUkazi; }
    // Stores a run's text in the next slot unless it equals the slot last written.
    void remember(const QString &text);
    // The text of the previous or next slot; empty (and nothing moves) when that slot is empty.
    QString previous();
    QString next();

    // ---- Table ring ----------------------------------------------------------------------
    enum class LoadResult { Loaded, NoTable, Repaired };
    // Loads the owner's table ring into memory (the newest statement into slot 100). A
    // slot 0 that holds no number is repaired first; the repair commits at once when the
    // session held no other open work (else it stays in that transaction: Repaired).
    LoadResult load(TOracleSession &session, const QString &owner);
    // Saves a text into the next slot of the session user's ring (creating the ring on the
    // first save) and commits.
    static void save(TOracleSession &session, const QString &text);
    // Replaces the text of a slot; no commit.
    static void update(TOracleSession &session, int zapst, const QString &text);
    // Deletes a slot, moving the newer ones down so that the ring has no gap; no commit.
    static void deleteSlot(TOracleSession &session, int zapst);
    // The query of the history page (quHistory), with the bind :lastnik.
    static QString listSql();

private:
    // Places the table rows after slot 0 behind the last slot written.
    void place(const QList<QPair<int, QString>> &rows, int last);
    // Writes into slot 0 the slot before the first empty one; false when every slot is full.
    static bool repair(TOracleSession &session, const QList<QPair<int, QString>> &rows);

    QStringList aSQLUkazi = QStringList(kSlots + 1); // index 0 unused
    int iSQLUkazi = 0;
    int iSkokSQLUkazi = 0;
};
