#pragma once

#include "devtools/cmpstruWork.h"
#include "shell/ToolWindow.h"

#include <QPointer>
#include <QString>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TfmMain;

// Schema structure files: creates the structure of a schema's objects (".sfg"), shows a
// reference and a current structure file, compares them and saves the differences (".dfr").
// Opened modeless, a new instance each time; modal and unattended (pAuto) from the batch word
// COMPARE. Freed when closed.
class TfmCmpStru : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmCmpStru(TfmMain *main, QWidget *parent = nullptr);

    // Set before showing by the batch word.
    bool pAuto = false;
    QString pShraniDir;
    // A comparison found differences.
    bool pNapake = false;
    // The differences of the last comparison, and how it ended.
    TStruComparison comparison;

    void spCreateClick();
    void spOpenClick();
    void spDestClick();
    void spCompareClick();
    void btCreateScriptClick();
    void spSaveClick();
    void btSourceSearchClick();
    void btDestSearchClick();
    void btCompareClick();
    void btSaveDiffClick();
    // The unattended run: create, save, load, compare, save the differences, close.
    void tiStartTimer();
    // The moment the window is activated: in an unattended run the start timer begins.
    void FormActivate();

signals:
    // The unattended run ended: ran tells whether the comparison could run.
    void autoRunEnded(bool ran);

public:

    QString nizCrSrc, nizSrc, nizDest, nizCmp, nizEmpSrc, nizEmpDest, nizCr, nizPrep, nizNiNapak, nizToMuch;
    TStruTexts texts;

    QLabel *laKind = nullptr;
    QStackedWidget *pcCmp = nullptr;
    QWidget *TabCreateSource = nullptr;
    QWidget *tabSource = nullptr;
    QWidget *tabDest = nullptr;
    QWidget *TabCompare = nullptr;
    QToolButton *spCreate = nullptr;
    QToolButton *spOpen = nullptr;
    QToolButton *spDest = nullptr;
    QToolButton *spCompare = nullptr;
    QLineEdit *edUser = nullptr;
    QLineEdit *edName = nullptr;
    QComboBox *cbType = nullptr;
    QPushButton *btCreateScript = nullptr;
    QPushButton *spSave = nullptr;
    QLabel *laStatus = nullptr;
    QPlainTextEdit *meTemp = nullptr;
    QPlainTextEdit *meSource = nullptr;
    QLineEdit *edFileSource = nullptr;
    QPushButton *btSourceSearch = nullptr;
    QPlainTextEdit *meDest = nullptr;
    QLineEdit *edFileDest = nullptr;
    QPushButton *btDestSearch = nullptr;
    QLineEdit *edfSource = nullptr;
    QLineEdit *edfDest = nullptr;
    QPushButton *btCompare = nullptr;
    QPushButton *btSaveDiff = nullptr;
    QTableWidget *sgError = nullptr;
    QPlainTextEdit *meError = nullptr;
    QTimer *tiStart = nullptr;
    QToolButton *sbPrint = nullptr;
    QMenu *mmFIle = nullptr;
    QAction *mmOpenSource = nullptr;
    QAction *mmOpenDestinationFile = nullptr;
    QAction *mmCreate = nullptr;
    QAction *mmCompare = nullptr;
    QAction *mmExit = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildMenu(QVBoxLayout *layout);
    void setLanguageTexts();
    void showPage(QWidget *page, const QString &kind);
    void hidePages();
    // A file chosen in a dialog (empty when cancelled); its folder becomes the check folder.
    QString chooseFile(bool save, const QString &filter, const QString &extension);
    void loadFile(bool source);
    void tell(const QString &text);

    TfmMain *main_;
    TStructureCompare compare_;
    QString sourcePath_;
    QString destPath_;
    bool activated_ = false;
};

extern QPointer<TfmCmpStru> fmCmpStru;

// Registers the window and the batch word COMPARE.
void registerCmpStruWindow();
