/*
 * Shows one field of a worksheet's result row as a picture or as text and lets a file replace its
 * value. The worksheet's viewer hook creates the window, sets its language, calls FormActivate and
 * then runs it modally. The control of the chosen mode is bound to the worksheet's own data
 * source, so the window works on the dataset's current row and not on a copy. A change needs that
 * row in edit state, which FormActivate or loadFile starts and closeEvent ends by a post or a
 * cancel.
 */
#include "devtools/getPict.h"

#include "common/IDialogs.h"
#include "devtools/workshet.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DataSource.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "shell/Main.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Both controls are created in either mode, but one is shown and bound. The data source belongs to
// the caller; source_ is a QPointer that turns null when it is destroyed, which is why the later
// methods test it.
TfmGetPict::TfmGetPict(TDataSource *source, const QString &field, bool image, bool editable, QWidget *parent)
    : TToolWindow(parent), pImage(image), popravljanje(editable), source_(source)
{
    setObjectName(QStringLiteral("fmGetPict"));
    // The window frees itself when closed, so it has to be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Show/Load Blob"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    PicPanel = new QWidget(this);
    PicPanel->setObjectName(QStringLiteral("PicPanel"));
    auto *pic = new QVBoxLayout(PicPanel);
    pic->setContentsMargins(0, 0, 0, 0);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    DBImage = new TDBImage;
    DBImage->setObjectName(QStringLiteral("DBImage"));
    auto *scroll = new QScrollArea(PicPanel);
    scroll->setWidget(DBImage);
    scroll->setWidgetResizable(true);
    DBMemo = new TDBMemo(PicPanel);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    pic->addWidget(scroll);
    pic->addWidget(DBMemo);
    top->addWidget(PicPanel, 1);

    NavigatorPanel = new QWidget(this);
    NavigatorPanel->setObjectName(QStringLiteral("NavigatorPanel"));
    auto *bottom = new QHBoxLayout(NavigatorPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    LoadButton = new QPushButton(image ? QStringLiteral("Load Image") : QStringLiteral("Load text"), NavigatorPanel);
    LoadButton->setObjectName(QStringLiteral("LoadButton"));
    btExit = new QPushButton(QStringLiteral("&Exit"), NavigatorPanel);
    btExit->setObjectName(QStringLiteral("btExit"));
    bottom->addWidget(LoadButton);
    bottom->addStretch();
    bottom->addWidget(btExit);
    top->addWidget(NavigatorPanel);
    connect(LoadButton, &QPushButton::clicked, this, &TfmGetPict::LoadButtonClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);

    scroll->setVisible(image);
    DBMemo->setVisible(!image);
    // The hidden control stays unbound, so a binary field is not read as text, nor a text field as
    // a picture.
    if (image) {
        DBImage->setDataSource(source);
        DBImage->setDataField(field);
    } else {
        DBMemo->setDataSource(source);
        DBMemo->setDataField(field);
    }
    // English is the starting state; the caller switches afterwards, since this window does not
    // know the main form.
    setLanguageTexts(false);
    resize(640, 480);
}

void TfmGetPict::setLanguageTexts(bool slo)
{
    nizErr = slo ? QStringLiteral("Rezultat ni mogoče popravljati: izberi ROWID (Make Query Live)")
                 : QStringLiteral("Result is not editable: select ROWID (Make Query Live)");
}

void TfmGetPict::FormActivate()
{
    TOracleDataSet *rows = source_ ? source_->dataSet() : nullptr;
    // In picture mode the row is left alone until loadFile needs it in edit state. A row already
    // being edited is not put into edit a second time.
    if (!pImage && popravljanje && rows && rows->canModify() && !rows->isEditing())
        rows->edit();
}

void TfmGetPict::LoadButtonClick()
{
    // popravljanje was fixed when the window was made, so a refused window stays refused until it
    // is opened again.
    if (!popravljanje) {
        ShowMessageDialog(nizErr, mtError, mbOK);
        return;
    }
    const QString fileName =
        pImage ? QFileDialog::getOpenFileName(this, QString(), QString(),
                                              QStringLiteral("Bitmaps (*.bmp *.jpg *.png);;* (*)"))
               : QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("teksti (*.txt);;* (*)"));
    // An empty name means the file dialog was cancelled.
    if (!fileName.isEmpty())
        loadFile(fileName);
}

bool TfmGetPict::loadFile(const QString &fileName)
{
    if (!popravljanje || !source_ || !source_->dataSet())
        return false;
    TOracleDataSet *rows = source_->dataSet();
    try {
        // Edit state has to come before the control receives the new value. If the file then
        // cannot be read, the row stays in edit and closeEvent cancels it when nothing was
        // modified.
        if (!rows->isEditing())
            rows->edit();
        if (pImage) {
            QFile file(fileName);
            // Thrown so that an unreadable picture file ends in the same message path below as an
            // unreadable text file.
            if (!file.open(QIODevice::ReadOnly))
                throw win::FileError(fileName + QStringLiteral(": ") + file.errorString());
            return DBImage->loadPicture(file.readAll());
        }
        DBMemo->setPlainText(win::readTextFile(fileName).text);
        return true;
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    return false;
}

void TfmGetPict::closeEvent(QCloseEvent *event)
{
    // A changed field is kept in the result's cache for the worksheet's Commit; an edit that
    // changed nothing is left.
    TOracleDataSet *rows = source_ ? source_->dataSet() : nullptr;
    // The row must not stay in edit state after the window is gone, because the worksheet goes on
    // using the same dataset. An Oracle error is shown and the close continues.
    if (rows && rows->isEditing()) {
        try {
            if (rows->modified())
                rows->post();
            else
                rows->cancel();
        } catch (const EOracleError &e) {
            ShowMessageDialog(e.message(), mtError, mbOK);
        }
    }
    TToolWindow::closeEvent(event);
}

void registerGetPictWindow()
{
    // Assigns the worksheet's one shared hook, so a later assignment would replace this viewer.
    TfmWorkSheet::blobViewer() = [](TfmWorkSheet *ws, const QString &field) {
        TOracleDataSet *rows = ws->quDynWork;
        const int index = rows->fieldIndex(field);
        // A field name the result does not hold opens nothing.
        if (index < 0)
            return;
        // The field kind picks the mode, and a result with cached updates counts as editable.
        auto *fmGetPict = new TfmGetPict(ws->dsDynWork, field, rows->fieldKind(index) == ora::FieldKind::Binary,
                                         rows->cachedUpdates(), ws);
        fmGetPict->setLanguageTexts(ws->mainForm()->currLanguage == u"SLO");
        fmGetPict->FormActivate();
        // Runs until the window is closed; it deletes itself then, so the pointer must not be used
        // after this call.
        fmGetPict->exec();
    };
}
