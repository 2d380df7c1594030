#pragma once

#include "admin/DisabledWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBGrid;
class TOracleDataSet;

// "Disabled referencies": the disabled foreign keys of an owner (of every owner when the
// owner is empty), the rows of the chosen one's table that it would refuse, its violation
// query for the clipboard, and its enabling. Each menu command creates one; closing only
// hides it.
class TfmDisRef : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmDisRef(IToolHost *host, QWidget *parent = nullptr);
    ~TfmDisRef() override;

    TDisabledWork work;
    QString nizWorking, nizEnabling;

    TOracleDataSet *quConsNap, *quNapake;
    TDBGrid *dbgDisabled, *dbgNapake;
    QLabel *laTabela, *laKolone, *laStat;
    QLineEdit *edUser;
    QPushButton *btRefrNap, *btNapake, *btEnable, *btExit;
    QToolButton *spCapture;

    // Reopens the list and prepares the current key.
    void btRefrNapClick();
    // Prepares the current key: its columns, table and violation query.
    void dbgDisabledCellClick();
    // "&Errors": the rows that violate the current key.
    void btNapakeClick();
    // "Copy query".
    void spCaptureClick();
    // "Enable": the current key on; the list read again.
    void btEnableClick();

private:
    void setLanguage(bool slovenian);
    // The key of the current row; owner empty when the list is empty.
    TDisabledForeignKey currentKey() const;

    IToolHost *host_;
    QLabel *laTableCaption_, *laColumnCaption_, *laUserCaption_;
};
