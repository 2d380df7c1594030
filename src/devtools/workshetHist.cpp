/*
 * Steps through a user's recent SQL statements in memory and stores them in the table
 * tavr_util.tavr_hist. Both sides are rings whose usable slots start at 1; in the table, slot 0
 * holds the number of the slot written last. load reads the rows and mends slot 0 if its text is
 * no number, then place turns the ring so that the newest text lands in the last memory slot.
 * remember, previous and next work on memory alone, while save, update and deleteSlot change just
 * the table.
 */
#include "devtools/workshetHist.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QList>
#include <QPair>

namespace {

using HistRows = QList<QPair<int, QString>>;

// quPutInHistory: slot 0 names the last slot written; the ring of 101 rows is created by
// the user's first save.
const char *const kPutInHistory = R"(declare
  cursor c_hist(zapST number) is
    select hist_zpst,hist_ukaz from tavr_util.tavr_hist
    where hist_zpst=zapST and hist_user=user for update;
  v_zpst number;
  v_ukaz clob;
  zadnji number;
  novi number;
begin
  open c_hist(0);
  fetch c_hist into v_zpst, v_ukaz;
  if c_hist%notfound then
    close c_hist;
    insert into tavr_util.tavr_hist values (0, '0', user);
    for n in 1..100 loop
      insert into tavr_util.tavr_hist values (n, '', user);
    end loop;
    open c_hist(0);
    fetch c_hist into v_zpst, v_ukaz;
  end if;
  zadnji := nvl(to_number(v_ukaz), 0);
  if zadnji = 100 then
    novi := 1;
  else
    novi := zadnji + 1;
  end if;
  update tavr_util.tavr_hist set hist_ukaz = to_char(novi) where current of c_hist;
  close c_hist;
  open c_hist(novi);
  fetch c_hist into v_zpst, v_ukaz;
  update tavr_util.tavr_hist set hist_ukaz = :niz where current of c_hist;
  close c_hist;
  commit;
end;)";

// quDeleteHistory: moves the texts after the chosen slot T one slot down up to the last
// slot Z (round the ring), empties the last one and makes the one before it the last.
const char *const kDeleteHistory = R"(declare
  z number;
  t number;
  naslednji number;
  v_ukaz clob;
begin
  select to_number(hist_ukaz) into z from tavr_util.tavr_hist where hist_user=user and hist_zpst=0;
  t := :zapUkaz;
  while t <> z and z between 1 and 100 loop
    naslednji := mod(t, 100) + 1;
    select hist_ukaz into v_ukaz from tavr_util.tavr_hist where hist_user=user and hist_zpst=naslednji;
    update tavr_util.tavr_hist set hist_ukaz=v_ukaz where hist_user=user and hist_zpst=t;
    t := naslednji;
  end loop;
  update tavr_util.tavr_hist set hist_ukaz='' where hist_user=user and hist_zpst=t;
  update tavr_util.tavr_hist set hist_ukaz=to_char(z-1) where hist_user=user and hist_zpst=0;
end;)";

// The last slot a slot 0 text names: empty is 0; else its first three characters without
// trailing blanks; ok is false when they are no number.
int lastSlot(const QString &text, bool &ok)
{
    ok = true;
    if (text.isEmpty())
        return 0;
    // Three characters are enough for the highest slot, 100. Blanks alone are chopped down to an
    // empty string, which toInt rejects, so such a text counts as no number, unlike one that was
    // empty from the start.
    QString head = text.left(3);
    while (head.endsWith(u' '))
        head.chop(1);
    return head.toInt(&ok);
}

} // namespace

// A repeat of the current text is dropped, but not at index 0, where nothing has been remembered
// yet. After kSlots the count returns to 1. The stepping position moves along, so previous starts
// from the new text.
void TWorkSheetHistory::remember(const QString &text)
{
    if (text == aSQLUkazi.value(iSQLUkazi) && iSQLUkazi != 0)
        return;
    iSQLUkazi = iSQLUkazi >= kSlots ? 1 : iSQLUkazi + 1;
    aSQLUkazi[iSQLUkazi] = text;
    iSkokSQLUkazi = iSQLUkazi;
}

// From slot 1 the step goes round to kSlots, where place has put the newest loaded text, so stored
// statements follow the first remembered one. At an empty slot the result is empty and the
// position stays.
QString TWorkSheetHistory::previous()
{
    int n = iSkokSQLUkazi - 1;
    if (n == 0)
        n = kSlots;
    else if (n < 0)
        n += kSlots;
    if (aSQLUkazi[n].isEmpty())
        return QString();
    iSkokSQLUkazi = n;
    return aSQLUkazi[n];
}

QString TWorkSheetHistory::next()
{
    const int n = iSkokSQLUkazi > kSlots - 1 ? 1 : iSkokSQLUkazi + 1;
    if (aSQLUkazi[n].isEmpty())
        return QString();
    iSkokSQLUkazi = n;
    return aSQLUkazi[n];
}

TWorkSheetHistory::LoadResult TWorkSheetHistory::load(TOracleSession &session, const QString &owner)
{
    LoadResult result = LoadResult::Loaded;
    // Runs at most twice: a repair is followed by a fresh read, and the flag rules out a second
    // repair.
    for (bool repaired = false;;) {
        HistRows rows;
        try {
            TOracleQuery quTmp(&session);
            // The order by is needed because the first row is taken as slot 0.
            quTmp.setSql(QStringLiteral("select * from tavr_util.tavr_hist\nwhere hist_user=:lastnik order by hist_zpst"));
            quTmp.declareVariable(QStringLiteral("lastnik"), otString);
            quTmp.setVariable(QStringLiteral("lastnik"), owner.toUpper());
            quTmp.execute();
            for (; !quTmp.eof(); quTmp.next())
                rows.append({int(quTmp.fieldAsInteger(QStringLiteral("HIST_ZPST"))), quTmp.field(QStringLiteral("HIST_UKAZ"))});
        } catch (const EOracleError &) {
            return LoadResult::NoTable;
        }
        if (rows.isEmpty())
            return result;
        bool ok = false;
        int last = lastSlot(rows.first().second, ok);
        if (!ok) {
            // Repaired once; a ring whose slots all hold text, or one the session's user
            // cannot write, is taken as starting at slot 1.
            if (repaired || !repair(session, rows)) {
                last = 0;
            } else {
                repaired = true;
                // Repaired means the update still sits in a transaction that was open before, so
                // it lasts only if that one is committed. When repair has committed by itself, the
                // result is Loaded.
                result = session.inTransaction() ? LoadResult::Repaired : LoadResult::Loaded;
                continue;
            }
        }
        place(rows, last);
        return result;
    }
}

// Derives the last slot from the first empty one: with slots 1 to 7 filled and 8 empty, 7 is
// written to slot 0. If slot 1 is empty, slot 0 is emptied, which lastSlot reads as 0. With no
// empty slot the end of the ring cannot be told, and the result is false.
bool TWorkSheetHistory::repair(TOracleSession &session, const QList<QPair<int, QString>> &rows)
{
    QString before;
    for (int i = 1; i < rows.size(); ++i) {
        if (!rows[i].second.isEmpty()) {
            before = QString::number(rows[i].first);
            continue;
        }
        // If a transaction was already open, the commit is left to the caller, so its other
        // pending changes are not committed along.
        const bool openBefore = session.inTransaction();
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("update tavr_util.tavr_hist set hist_ukaz=:ukaz\nwhere hist_user=user and hist_zpst=:zapst"));
        q.declareVariable(QStringLiteral("ukaz"), otString);
        q.declareVariable(QStringLiteral("zapst"), otInteger);
        q.setVariable(QStringLiteral("ukaz"), i == 1 ? QString() : before);
        q.setVariable(QStringLiteral("zapst"), rows.first().first);
        q.execute();
        if (!openBefore)
            session.commit();
        return true;
    }
    return false;
}

// With 100 slots and last at 7, rows 1 to 7 go to 94 to 100 and rows 8 to 100 go to 1 to 93, which
// gives oldest to newest.
void TWorkSheetHistory::place(const QList<QPair<int, QString>> &rows, int last)
{
    for (int i = 1; i < rows.size(); ++i) {
        const int n = rows[i].first;
        if (n < 1 || n > kSlots)
            continue;
        if (n <= last) {
            aSQLUkazi[n - last + kSlots] = rows[i].second;
        } else {
            // The rows come in ascending order, so those up to last are already placed; an empty
            // one after them starts the part not yet written.
            if (rows[i].second.isEmpty())
                break;
            aSQLUkazi[n - last] = rows[i].second;
        }
    }
}

// The block advances slot 0 and fills the slot it then names: with slot 0 at 100 the text goes to
// slot 1. The commit also covers whatever else is pending in the session.
void TWorkSheetHistory::save(TOracleSession &session, const QString &text)
{
    TOracleQuery quPutInHistory(&session);
    quPutInHistory.setSql(QString::fromLatin1(kPutInHistory));
    quPutInHistory.declareVariable(QStringLiteral("niz"), otCLOB);
    quPutInHistory.setVariable(QStringLiteral("niz"), text);
    quPutInHistory.execute();
    session.commit();
}

// Rewrites one slot and leaves slot 0 alone. Unlike save it does not commit, so the change waits
// for the caller's commit.
void TWorkSheetHistory::update(TOracleSession &session, int zapst, const QString &text)
{
    TOracleQuery quUpdateHist(&session);
    quUpdateHist.setSql(QStringLiteral("update tavr_util.tavr_hist set hist_ukaz=:ukaz\n  where hist_user=user and hist_zpst=:zapst"));
    quUpdateHist.declareVariable(QStringLiteral("ukaz"), otCLOB);
    quUpdateHist.declareVariable(QStringLiteral("zapst"), otInteger);
    quUpdateHist.setVariable(QStringLiteral("ukaz"), text);
    quUpdateHist.setVariable(QStringLiteral("zapst"), zapst);
    quUpdateHist.execute();
}

// With 7 as the last slot and 5 deleted, 6 moves to 5 and 7 to 6, slot 7 is emptied and slot 0
// becomes 6. The commit is left to the caller.
void TWorkSheetHistory::deleteSlot(TOracleSession &session, int zapst)
{
    TOracleQuery quDeleteHistory(&session);
    quDeleteHistory.setSql(QString::fromLatin1(kDeleteHistory));
    quDeleteHistory.declareVariable(QStringLiteral("zapUkaz"), otInteger);
    quDeleteHistory.setVariable(QStringLiteral("zapUkaz"), zapst);
    quDeleteHistory.execute();
}

// The caller binds lastnik. A text of several lines is listed as its first line plus dots. The
// length test leaves out empty and very short texts, and with them the number in slot 0.
QString TWorkSheetHistory::listSql()
{
    return QStringLiteral("select decode(instr(hist_ukaz,chr(10)),0,hist_ukaz,substr(hist_ukaz,1,instr(hist_ukaz,chr(10))-1)||'  ...') SQL,\n"
                          "        hist_ukaz,hist_zpst\n"
                          " from tavr_util.tavr_hist\n"
                          "    where hist_user=:lastnik and length(hist_ukaz)>5\n"
                          " order by hist_zpst");
}
