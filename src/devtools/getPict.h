#pragma once

#include "shell/ToolWindow.h"

#include <QPointer>
#include <QString>

class QPushButton;
class QWidget;
class TDBImage;
class TDBMemo;
class TDataSource;
class TfmMain;
class TfmWorkSheet;

// The BLOB viewer: one binary or long-text field of the worksheet's current result row,
// shown as a picture or as text, into which a picture or text file can be loaded. The value
// reaches the database only through the worksheet's Commit.
class TfmGetPict : public TToolWindow {
    Q_OBJECT
public:
    // image: picture mode (a binary field), else text mode (a memo field).
    TfmGetPict(TDataSource *source, const QString &field, bool image, bool editable, QWidget *parent = nullptr);

    // English, or Slovenian when slo.
    void setLanguageTexts(bool slo);
    // Activation: in text mode an editable row is put into edit state at once.
    void FormActivate();
    // The load button: refused unless the result's rows can be changed; else a file is chosen.
    void LoadButtonClick();
    // Loads the file into the field (picture mode: its bytes; text mode: its text). False
    // when it could not be read or the field cannot change.
    bool loadFile(const QString &fileName);

    bool pImage = false;
    bool popravljanje = false;
    QString nizErr;

    QWidget *PicPanel = nullptr;
    QWidget *NavigatorPanel = nullptr;
    TDBImage *DBImage = nullptr;
    TDBMemo *DBMemo = nullptr;
    QPushButton *LoadButton = nullptr;
    QPushButton *btExit = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<TDataSource> source_;
};

// Registers the viewer as the worksheet's double-click action on a binary or memo cell.
void registerGetPictWindow();
