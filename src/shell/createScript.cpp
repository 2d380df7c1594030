#include "shell/createScript.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/projectWork.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QStringList buildProjectScript(const TProjectMemberSource &source)
{
    const QStringList types = source.type.isEmpty()
                                  ? QStringList{QStringLiteral("PACKAGE"), QStringLiteral("FUNCTION"),
                                                QStringLiteral("PROCEDURE"), QStringLiteral("TRIGGER"),
                                                QStringLiteral("ALL")}
                                  : QStringList{source.type};
    QStringList lines;
    for (const QString &type : types) {
        for (const TProjectMember &m : source.work->members(source.project, type, source.namePattern)) {
            if (!TProjectWork::takesPart(m.position))
                continue;
            lines += win::splitLines(win::readTextFile(source.work->localFileOf(m.fileDir, m.name)).text);
            lines.append(QStringLiteral("/"));
        }
    }
    return lines;
}

TfmCreateScript::TfmCreateScript(const TProjectMemberSource &source, const QString &language, QWidget *parent)
    : TToolWindow(parent), source_(source)
{
    setObjectName(QStringLiteral("fmCreateScript"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    laName_ = new QLabel(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    upperCaseEdit(edName);
    dlScript = new QLineEdit(this);
    dlScript->setObjectName(QStringLiteral("dlScript"));
    dlScript->setText(QDir::homePath());
    spFolder = new QToolButton(this);
    spFolder->setObjectName(QStringLiteral("spFolder"));
    spFolder->setText(QStringLiteral("..."));
    btGenerate = new QPushButton(this);
    btGenerate->setObjectName(QStringLiteral("btGenerate"));
    top->addWidget(laName_);
    top->addWidget(edName, 1);
    top->addWidget(dlScript, 2);
    top->addWidget(spFolder);
    top->addWidget(btGenerate);
    layout->addLayout(top);
    meCreate = new QPlainTextEdit(this);
    meCreate->setObjectName(QStringLiteral("meCreate"));
    meCreate->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(meCreate, 1);
    resize(760, 520);
    connect(btGenerate, &QPushButton::clicked, this, &TfmCreateScript::btGenerateClick);
    connect(spFolder, &QToolButton::clicked, this, &TfmCreateScript::chooseFolder);
    setLanguageTexts(language == u"SLO");
    buildScript();
}

void TfmCreateScript::setLanguageTexts(bool slovenian)
{
    setWindowTitle(slovenian ? QStringLiteral("KREIRANJE SKRIPTE") : QStringLiteral("CREATE SCRIPT"));
    laName_->setText(slovenian ? QStringLiteral("Ime skripte:") : QStringLiteral("Script name:"));
    btGenerate->setText(slovenian ? QStringLiteral("Generiraj skripto") : QStringLiteral("&Generate Script"));
    nizDef = slovenian ? QStringLiteral("Definiraj ime skripte!") : QStringLiteral("DEFINE SCRIPT NAME!");
    nizPrep = slovenian ? QStringLiteral("Skripta je pripravljena") : QStringLiteral("SCRIPT IS PREPARED");
}

void TfmCreateScript::buildScript()
{
    meCreate->clear();
    meCreate->hide();
    QStringList lines;
    try {
        lines = buildProjectScript(source_);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    meCreate->setPlainText(lines.join(u'\n'));
    meCreate->show();
}

QString TfmCreateScript::scriptFile() const
{
    return win::localPath(win::folderWithSeparator(dlScript->text()) + edName->text() + QStringLiteral(".SQL"));
}

void TfmCreateScript::btGenerateClick()
{
    if (edName->text().isEmpty()) {
        ShowMessageDialog(nizDef, mtWarning, mbOK);
        return;
    }
    try {
        win::writeTextFile(scriptFile(), meCreate->toPlainText() + u'\n', win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    ShowMessageDialog(nizPrep, mtInformation, mbOK);
}

void TfmCreateScript::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, {}, dlScript->text());
    if (!folder.isEmpty())
        dlScript->setText(folder);
}
