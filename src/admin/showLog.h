#pragma once

#include "admin/TavrLogWork.h"
#include "shell/ToolWindow.h"

#include <functional>

class IToolHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Prijava/Odjava": the business system's login log of a status, a date, a user, a
// workstation and a module, one line per login or summed per user or workstation; checks
// whether the logged-in sessions still exist and marks the vanished ones as logged out by
// force. Each menu command creates one; closing only hides it.
class TfmShowLog : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmShowLog(IToolHost *host, QWidget *parent = nullptr);

    TShowLogWork work;
    // Shown for a logged-in line whose session is gone.
    QString nNoConnection;

    QComboBox *cbStatus, *cbOrd;
    QLineEdit *edDatum, *edDolgo, *edUser, *edPostaja, *edModul;
    QCheckBox *cbSumUser, *cbSumPostaja, *cbNotEq;
    QPushButton *btPrikazi, *btPreveri, *btZapri;
    QTableWidget *sgTerminate;

    // "&Prikaži": fetches the log and fills the grid.
    void btPrikaziClick();
    // "&Preveri prijavljene": the logged-in lines whose session is gone become "K".
    void btPreveriClick();
    // A click on a line: a logged-in line whose session is gone is told.
    void sgTerminateClick(int row);
    // A click on the empty inactivity date fills it with the date 365 days ago.
    void edDolgoClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLanguage(bool slovenian);
    QString cell(int row, int column) const;
    bool lineSessionGone(int row) const;

    IToolHost *host_;
};
