#pragma once

#include "admin/RepairTableWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "Repair table": rescues the rows of a table whose blocks are damaged, by copying them into a
// new table (COPY method) or by letting DBMS_REPAIR mark the damaged blocks so that the table
// can be read again (DBMS_REPAIR method). Each command creates one; closing hides it.
class TfmRepairTable : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmRepairTable(IToolHost *host, QWidget *parent = nullptr);

    TRepairTableWork work;
    // owner.table being repaired, empty when the table cannot be read at all.
    QString p_trenTabela;
    // The key index and its columns, each preceded by a blank.
    QString P_nizPK, p_nizPKKljuc;
    int p_zapisov = 0;
    // Position of the first damaged row the search found.
    int p_napaka = 0;
    bool p_tabelaOK = false;
    QString nizNotExists, nizCount, nizDel, nizNiNi, nizCopy, nizCopyEnd, nizCrEnd, nizPoprIndex;

    QLineEdit *edUser, *edTabela, *edNewTable, *edUseIndex, *edIndexFields, *edRownum;
    QLabel *laTrenutna, *laPK, *laPKKljuc, *laZapisi, *laNapaka, *laStatus, *laPoprZap, *laPoprIndex;
    QPushButton *btOsvezi, *btKonec, *btCreateNew, *btAddRec, *btFindError, *btFix, *btFIndErrorRepair;
    QTabWidget *pcMetode;
    QWidget *tsCopy, *tsRepair;

    void btKonecClick();
    // Checks the table: readable, key index and columns, row count.
    void btOsveziClick();
    // COPY method: the first damaged row, by bisection over counts of the first p rows.
    void btFindErrorClick();
    void btCreateNewClick();
    void btAddRecClick();
    // DBMS_REPAIR method: the number of damaged blocks.
    void btFIndErrorRepairClick();
    void btFixClick();

private:
    void FormCreate();
    void setLanguage(bool slovenian);
    void setStatus(const QString &text);
    // The controls disabled while the server works.
    QList<QWidget *> actions() const;
    // The owner and bare table name of p_trenTabela.
    QString owner() const;
    QString table() const;

    IToolHost *host_;
    bool slovenian_ = false;
    QLabel *laUser_, *laTabela_, *laNewTable_, *laUseIndex_, *laRownum_, *laPoprCaption_;
};
