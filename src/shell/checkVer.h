#pragma once

#include "shell/ToolWindow.h"
#include "shell/checkVerWork.h"

#include <QString>
#include <optional>

class IToolHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

// The version check: compares the PL/SQL objects of a schema with a version file, lists the
// versions found in the database and writes a new version file. Opened modeless from the
// menu, or modal by the batch action with pAuto set; it frees itself when closed.
class TfmCheckVersion : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmCheckVersion(IToolHost *host, QWidget *parent = nullptr);
    ~TfmCheckVersion() override;

    // Set before showing (creation fills them from the main form's defaults).
    QString pObjects;
    QString pUser;
    QString pFile;
    bool pAuto = false;

    // The last comparison found no difference.
    bool vseOK = false;
    // The first activation is still to come.
    bool firstTime = true;

    // The work and its object table.
    TVersionCheck work;

    QTabWidget *pcVerzije = nullptr;
    QLineEdit *edOwner = nullptr;
    QLineEdit *edFile = nullptr;
    QLineEdit *edType = nullptr;
    QCheckBox *cbTimestamp = nullptr;
    QPushButton *btStart = nullptr;
    QPushButton *brShowVersion = nullptr;
    QPushButton *btCrVerFile = nullptr;
    QPushButton *btExit = nullptr;
    QLabel *laStatus = nullptr;
    QTableWidget *sgResult = nullptr;
    QTimer *tiEnd = nullptr;

    // The moment the window is activated: the first time it applies the public fields and,
    // with pAuto, compares.
    void FormActivate();
    void btStartClick();
    void btCrVerFileClick();
    void brShowVersionClick();

    QString nizPreparing, nizNeObstaja, nizCreating, nizPrep, nizEnaka, MessCre;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLanguageTexts();
    void resetGrid();
    void showRows(const QList<TVerRow> &rows);
    // The window's work for one action: its buttons off, the wait cursor, the status painted.
    void startWork(std::optional<TToolWork> &busy);

    IToolHost *host_;
    bool activationQueued_ = false;
    QLabel *laNotYet_ = nullptr;
    QLabel *laOwner_ = nullptr;
    QLabel *laFile_ = nullptr;
    QLabel *laType_ = nullptr;
    QPushButton *btExit2_ = nullptr;
    QPushButton *btStart2_ = nullptr;
};

extern TfmCheckVersion *fmCheckVersion;
