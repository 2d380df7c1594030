#include "comments.h"

#include "common/IDialogs.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmComments::TfmComments(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmComments"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 420);
    const bool slo = fmMain && fmMain->currLanguage == QStringLiteral("SLO");
    setWindowTitle(slo ? QStringLiteral("Uporabniške pripombe") : QStringLiteral("User Comments"));

    meComments = new QPlainTextEdit(this);
    meComments->setObjectName(QStringLiteral("meComments"));
    meComments->setLineWrapMode(QPlainTextEdit::NoWrap);
    meComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    spSaveComments = new QPushButton(fmMain ? fmMain->nizSave : QStringLiteral("&Save"), this);
    spSaveComments->setObjectName(QStringLiteral("spSaveComments"));
    spExit = new QPushButton(fmMain ? fmMain->nizExit : QStringLiteral("E&xit"), this);
    spExit->setObjectName(QStringLiteral("spExit"));
    connect(spSaveComments, &QPushButton::clicked, this, [this] { spSaveCommentsClick(); });
    connect(spExit, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(spSaveComments);
    buttons->addWidget(spExit);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(meComments, 1);

    const QString folder = fmMain ? fmMain->currCommentsFile : QString();
    fileName_ = win::localPath(folder + QStringLiteral("sqlComm.txt"));
    if (QFileInfo::exists(fileName_)) {
        try {
            meComments->setPlainText(win::readTextFile(fileName_).text);
        } catch (const win::FileError &e) {
            meComments->clear();
            meComments->setReadOnly(true);
            spSaveComments->setEnabled(false);
            ShowMessageDialog(e.message(), mtError, mbOK);
        }
    }
}

bool TfmComments::spSaveCommentsClick()
{
    if (!spSaveComments->isEnabled())
        return false;
    try {
        win::ensureParentFolder(fileName_);
        win::writeTextFile(fileName_, meComments->toPlainText(), win::TextEncoding::Utf8);
        return true;
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
}
