#pragma once

#include "admin/TavrLogWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "Show TAVRELO Log File": a month of the business system's log, read from the server, listed
// as entries (date, user, action; newest first) with the description of the current one, and
// saved as text. Also the window of the batch word SHOWLOG. Freed when closed.
class TfmTavrLog : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmTavrLog(IToolHost *host, QWidget *parent = nullptr);

    TTavrLogWork work;
    // The entries listed, entry n in grid row n.
    QList<TTavrLogEntry> aOpisi;
    // Shown when the log cannot be read.
    QString nizDecrease;
    // Read the log as soon as the window is activated.
    bool autoStart = false;

    QLineEdit *edYear, *edMonth, *edFilter, *edTraja;
    QComboBox *cbKind;
    QTableWidget *sgPrikaz;
    QPlainTextEdit *meOpis;
    QPushButton *btRefresh, *btSave, *btExit;

    // "Refresh": true when the log was read and listed; false when it could not be read
    // ("NOK", shown as nizDecrease) or an error was shown.
    bool btRefreshClick();
    // "&Save" into a file (asked for when empty).
    void btSaveClick(const QString &fileName = QString());
    // The window became active: an automatic start reads the log.
    void FormActivate();

signals:
    // An automatic start has read the log (or failed to).
    void autoRefreshEnded(bool ok);

protected:
    bool event(QEvent *event) override;

private:
    void setLanguage(bool slovenian);
    void showEntries();
    void showDescription(int row);

    IToolHost *host_;
    QLabel *laYear_, *laMonth_, *laKind_, *laFilter_, *laTraja_;
};

// Opens the log viewer for the batch word SHOWLOG: the kind from the line, read at once.
class TfmMain;
struct TCommandLine;
struct BatchOutcome;
BatchOutcome showLogBatchAction(TfmMain &main, const TCommandLine &line);
