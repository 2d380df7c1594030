/*
 * Fetches a text file from the database server into a read-only editor and can write the displayed
 * text to a local file. The constructor builds the window and asks for the server folder, which
 * the user may overwrite. Reading takes the folder and file name from the edit fields at the
 * moment of the click, while saving works on what the editor holds and doesn't go back to the
 * server. Oracle and file errors end in a message box and leave the window open.
 */
#include "admin/beriFile.h"

#include "admin/serverToolsWork.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "shell/Main.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmBeriFile::TfmBeriFile(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main)
{
    const bool slo = main->currLanguage == u"SLO";
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Read  Oracle's file", "Prikaži Oracle datoteko"));
    auto *layout = new QVBoxLayout(this);
    auto *names = new QGridLayout;
    edPath = new QLineEdit(this);
    edFileName = new QLineEdit(this);
    names->addWidget(new QLabel(t("Directory:", "Direktorij"), this), 0, 0);
    names->addWidget(edPath, 0, 1);
    names->addWidget(new QLabel(t("File Name:", "Datoteka"), this), 1, 0);
    names->addWidget(edFileName, 1, 1);
    btRead = new QPushButton(t("&Read", "&Beri"), this);
    btExit = new QPushButton(t("Exit", "&Konec"), this);
    names->addWidget(btRead, 0, 2);
    names->addWidget(btExit, 1, 2);
    layout->addLayout(names);
    meTekst = new widgets::TextEditor(this);
    meTekst->setReadOnly(true);
    meTekst->setLineWrapMode(QPlainTextEdit::NoWrap);
    tbTekst = new widgets::TextEditorToolbar(meTekst, this);
    tbTekst->saveAction()->setVisible(true);
    layout->addWidget(tbTekst);
    layout->addWidget(meTekst, 1);
    resize(700, 500);
    connect(btRead, &QPushButton::clicked, this, [this] { btReadClick(); });
    connect(btExit, &QPushButton::clicked, this, [this] { close(); });
    connect(tbTekst->saveAction(), &QAction::triggered, this, [this] { saveText(); });
    try {
        edPath->setText(servertools::serverFolder(main->osOracle));
    } catch (const EOracleError &e) {
        // Without the server folder the user types one.
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// The read finishes before setPlainText is called, so when it throws, the text of the previous
// file stays in the editor.
void TfmBeriFile::btReadClick()
{
    try {
        // Lives until the end of the try block and is therefore gone before the handler opens its
        // message box.
        TToolWork busy(*this, {btRead});
        meTekst->setPlainText(servertools::readServerFile(main_->osOracle, edPath->text(), edFileName->text()));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmBeriFile::saveText()
{
    // The name typed for the server file is only the suggestion here; a cancelled dialog returns
    // an empty path and nothing is written.
    const QString path = QFileDialog::getSaveFileName(this, QString(), edFileName->text());
    if (path.isEmpty())
        return;
    try {
        win::writeTextFile(path, meTekst->toPlainText(), win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}
