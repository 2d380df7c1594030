#pragma once

#include "admin/GenReplWork.h"
#include "shell/ToolWindow.h"

#include <QHash>

class IToolHost;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// "fmGenReplProc": writes the script that replaces one key value by another in every column
// that holds the key of a table, with the user's corrections of the column list kept per table
// in a replace file of the current folder. Each menu command creates one; closing only hides it.
class TfmGenReplProc : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmGenReplProc(IToolHost *host, QWidget *parent = nullptr);

    TGenReplWork work;
    // The exclusions and additions, and the current column list.
    TReplaceLists lists;
    QList<TColumnRef> aIzbvse;

    QLineEdit *edLastnik, *edLastniki, *edTabela, *edPolje, *edPK, *edType, *edLength, *edOldNiz, *edNewNiz, *edFilter;
    QPushButton *btRefresh, *btExit, *btPripraviProc, *spDelete, *spInsert, *spSaveInsert, *spSave, *btDodat,
        *spPrenos;
    QTableWidget *sgTab;
    QListWidget *cbDodatno;

    // The key of the table when "Field:" is empty.
    void lookUpKey();
    // "Table:" changed: field, key and list emptied.
    void edTabelaChange();
    // Leaving "Table:": the key, and the table's replace file.
    void edTabelaExit();
    // The column list of the key.
    void btRefreshClick();
    // The similar columns offered.
    void btDodatClick();
    // The checked offers become additions.
    void spPrenosClick();
    // The current row becomes an exclusion.
    void spDeleteClick();
    void spInsertClick();
    void spSaveInsertClick();
    // Writes the replace file.
    void spSaveClick();
    // Writes the script owner_table.sql.
    void btPripraviProcClick();

private:
    void setLanguage(bool slovenian);
    void showList();
    QString owners() const;

    IToolHost *host_;
    QHash<QString, QLabel *> labels_;
    QString nizCreated_;
};
