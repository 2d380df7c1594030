/*
 * Browses the stored PL/SQL that Oracle's catalog views show for one owner. TPlSqlStructure does
 * the querying and text building, and TfmplSQLStru puts the results in a tree with one top node
 * per object type. The constructor loads the users and calls btRefreshClick() to fill the tree; a
 * click on an object then reads its source into the read-only meSource. From there the text can be
 * saved to a file or handed, with a CREATE OR REPLACE head, to a TfmEditPL window. Oracle errors
 * pass through TPlSqlStructure and are shown by the window.
 */
#include "devtools/plStru.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "devtools/editpl.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// AND binds tighter than OR: the value ALL lets the five types through unfiltered, while a text
// filter leaves out triggers and keeps objects with at least one matching source line. The
// variables upor and filter occur twice but are bound once, by name.
const QString kObjects = QStringLiteral(
    "select object_type,object_name,timestamp from all_objects\n"
    "where owner =:upor  and object_name like :objekt and \n"
    " object_type in ('PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','TRIGGER')\n"
    " and ( :filter='ALL' or \n"
    "        object_type<>'TRIGGER' and   0<> (  select count(*) from  all_source\n"
    "                        where owner=:upor and name=all_objects.object_name and\n"
    "                        type=all_objects.object_type and upper(text) like :filter) )\n"
    "order by object_type,object_name");

void bindText(TOracleQuery &q, const QString &name, const QString &value)
{
    q.declareVariable(name, otString);
    q.setVariable(name, value);
}

} // namespace

// These names label the top nodes and are compared with object_type, so they must agree with the
// list in kObjects; an object of a type without a node is left out by btRefreshClick().
QStringList TPlSqlStructure::types()
{
    return {QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
            QStringLiteral("PACKAGE BODY"), QStringLiteral("TRIGGER")};
}

// "commit" becomes "COMMIT%", which matches source lines beginning with it, and "%commit" becomes
// "%COMMIT%", which matches anywhere in a line. A typed "all" becomes "ALL%", so it is not
// mistaken for the ALL marker.
QString TPlSqlStructure::filterValue(const QString &text)
{
    return text.isEmpty() || text == u"%" ? QStringLiteral("ALL") : text.toUpper() + u'%';
}

QStringList TPlSqlStructure::editCompileLines(const QStringList &lines, const QString &owner)
{
    if (lines.isEmpty())
        return lines;
    QStringList out = lines;
    const QString first = lines.first().toUpper();
    // Text from triggerText() already begins with CREATE, so it gets no second prefix; its first
    // line is just put in upper case.
    if (first.startsWith(QStringLiteral("CREATE"))) {
        out[0] = first;
        return out;
    }
    // The first word and its blanks, then "BODY" and its blanks when that is the second word.
    static const QRegularExpression head(QStringLiteral("^(\\S+\\s+(BODY\\s+)?)"));
    // Group 1 ends where the object name begins. For owner APP, "package body pkg as" has been put
    // in upper case, group 1 is the 13 characters "PACKAGE BODY ", and the line becomes "CREATE OR
    // REPLACE  PACKAGE BODY APP.PKG AS".
    const QRegularExpressionMatch m = head.match(first);
    const qsizetype at = m.hasMatch() ? m.capturedLength(1) : first.size();
    out[0] = QStringLiteral("CREATE OR REPLACE  ") + first.left(at) + owner + u'.' + first.mid(at);
    return out;
}

QList<TPlSqlObject> TPlSqlStructure::objects(const QString &owner, const QString &namePattern,
                                             const QString &filter) const
{
    TOracleQuery q(session_);
    q.setSql(kObjects);
    bindText(q, QStringLiteral("upor"), owner);
    bindText(q, QStringLiteral("objekt"), namePattern);
    bindText(q, QStringLiteral("filter"), filter);
    q.execute();
    QList<TPlSqlObject> out;
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(1)});
    return out;
}

QStringList TPlSqlStructure::users() const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("SELECT USERNAME FROM ALL_USERS\norder by USERNAME"));
    q.execute();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.field(0);
    return out;
}

// ALL_SOURCE holds one row per source line, with the line break in the text, so the rows are
// joined without a separator and depend on the order by line. No rows give an empty string.
QString TPlSqlStructure::source(const QString &owner, const QString &name, const QString &type) const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select text from all_source\n  where owner=:upor and name=:objekt and type=:tip\norder by line"));
    bindText(q, QStringLiteral("upor"), owner);
    bindText(q, QStringLiteral("objekt"), name);
    bindText(q, QStringLiteral("tip"), type);
    q.execute();
    QString text;
    for (; !q.eof(); q.next())
        text += q.field(0);
    return text;
}

QString TPlSqlStructure::triggerText(const QString &owner, const QString &name) const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select * from all_triggers\nwhere table_owner=:upor and trigger_name=:objekt"));
    bindText(q, QStringLiteral("upor"), owner);
    bindText(q, QStringLiteral("objekt"), name);
    q.execute();
    if (q.eof())
        return {};
    // DESCRIPTION starts at the trigger's name, so the words before it are supplied here. They are
    // also what editCompileLines() recognises.
    return QStringLiteral("CREATE OR REPLACE TRIGGER ") + q.field(QStringLiteral("DESCRIPTION")) +
           QStringLiteral("\r\n") + q.field(QStringLiteral("TRIGGER_BODY"));
}

TfmplSQLStru::TfmplSQLStru(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main), work_(main->osOracle)
{
    setObjectName(QStringLiteral("fmplSQLStru"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);
    auto *top = new QVBoxLayout(this);
    auto *bar = new QGridLayout;
    cbUpor = new QComboBox(this);
    cbUpor->setEditable(true);
    upperCaseEdit(cbUpor->lineEdit());
    edObjekt = new QLineEdit(this);
    upperCaseEdit(edObjekt);
    edObjekt->setToolTip(QStringLiteral("Object Name Filter "));
    edFilter = new QLineEdit(QStringLiteral("%"), this);
    edFilter->setToolTip(QStringLiteral("Text Filter"));
    btRefresh = new QPushButton(this);
    btExit = new QPushButton(this);
    spButton = new QToolButton(this);
    spButton->setText(QStringLiteral("Save"));
    spButton->setToolTip(QStringLiteral("Save"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("Edit,Compile"));
    SpeedButton1->setToolTip(QStringLiteral("Edit,Compile"));
    auto *laUpor = new QLabel(this);
    laUpor->setObjectName(QStringLiteral("laUpor"));
    auto *laIme = new QLabel(this);
    laIme->setObjectName(QStringLiteral("laIme"));
    bar->addWidget(laUpor, 0, 0);
    bar->addWidget(cbUpor, 0, 1);
    bar->addWidget(laIme, 0, 2);
    bar->addWidget(edObjekt, 0, 3);
    bar->addWidget(new QLabel(QStringLiteral("Text:"), this), 0, 4);
    bar->addWidget(edFilter, 0, 5);
    bar->addWidget(btRefresh, 0, 6);
    bar->addWidget(spButton, 0, 7);
    bar->addWidget(SpeedButton1, 0, 8);
    bar->addWidget(btExit, 0, 9);
    top->addLayout(bar);
    auto *split = new QSplitter(this);
    tvSQL = new QTreeWidget(split);
    tvSQL->setHeaderHidden(true);
    // These nodes stay for the life of the window; btRefreshClick() replaces just their children.
    for (const QString &type : TPlSqlStructure::types())
        new QTreeWidgetItem(tvSQL, {type});
    auto *sourcePane = new QWidget(split);
    auto *sl = new QVBoxLayout(sourcePane);
    sl->setContentsMargins(0, 0, 0, 0);
    meSource = new widgets::TextEditor(sourcePane);
    meSource->setReadOnly(true);
    sl->addWidget(new widgets::TextEditorToolbar(meSource, sourcePane));
    sl->addWidget(meSource, 1);
    split->addWidget(tvSQL);
    split->addWidget(sourcePane);
    split->setStretchFactor(1, 1);
    top->addWidget(split, 1);
    setLanguageTexts();
    connect(btRefresh, &QPushButton::clicked, this, &TfmplSQLStru::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(spButton, &QToolButton::clicked, this, &TfmplSQLStru::spButtonClick);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(tvSQL, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { tvSQLClick(i); });
    // If the user list cannot be read, the box stays empty but editable, so the window still opens
    // and an owner can be typed.
    try {
        cbUpor->addItems(work_.users());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    // Must come before the first refresh, which takes the owner from this box.
    cbUpor->setCurrentText(main->currOwner.toUpper());
    btRefreshClick();
}

void TfmplSQLStru::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    setWindowTitle(slo ? QStringLiteral("PL/SQL bloki") : QStringLiteral("PL/SQL Block structures"));
    // The labels are found by object name without a null test, so the constructor has to create
    // and name them before this call.
    findChild<QLabel *>(QStringLiteral("laUpor"))->setText(slo ? QStringLiteral("Upor.:") : QStringLiteral("User:"));
    findChild<QLabel *>(QStringLiteral("laIme"))->setText(slo ? QStringLiteral("Ime:") : QStringLiteral("Name:"));
    btRefresh->setText(slo ? main_->nizRefresh : QStringLiteral("Refresh"));
    btExit->setText(slo ? main_->nizExit : QStringLiteral("E&xit"));
}

// Without Qt::MatchRecursive the search stays on the top level, so an object that happens to be
// named TRIGGER is not taken for the type node.
QTreeWidgetItem *TfmplSQLStru::typeNode(const QString &type) const
{
    const QList<QTreeWidgetItem *> found = tvSQL->findItems(type, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void TfmplSQLStru::btRefreshClick()
{
    // takeChildren() hands the items over to the caller, so they are deleted here. This comes
    // before the query, so after an Oracle error the tree does not go on showing the old names.
    for (int i = 0; i < tvSQL->topLevelItemCount(); ++i)
        qDeleteAll(tvSQL->topLevelItem(i)->takeChildren());
    try {
        // The name field works as a prefix: "EMP" is sent as "EMP%", and an empty field as "%",
        // which matches any name.
        for (const TPlSqlObject &o : work_.objects(cbUpor->currentText(), edObjekt->text() + u'%',
                                                   TPlSqlStructure::filterValue(edFilter->text())))
            if (QTreeWidgetItem *node = typeNode(o.type))
                new QTreeWidgetItem(node, {o.name});
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmplSQLStru::tvSQLClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // A node without a parent is a type and has no source of its own, so the pane is emptied.
    if (!item->parent()) {
        meSource->clear();
        return;
    }
    const QString type = item->parent()->text(0).toUpper();
    // Hidden while the text is fetched. Oracle errors are caught below, so show() is still
    // reached, and text is then empty, which keeps the former source from standing under the new
    // selection.
    meSource->hide();
    QString text;
    try {
        text = type == u"TRIGGER" ? work_.triggerText(cbUpor->currentText(), item->text(0))
                                  : work_.source(cbUpor->currentText(), item->text(0), type);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    meSource->setPlainText(text);
    meSource->show();
}

void TfmplSQLStru::spButtonClick()
{
    // A dialog object is used instead of the static call because it takes a default suffix: "pkg"
    // comes back as "pkg.sql".
    QFileDialog dlg(this, QString(), win::localPath(main_->CurrentEditInitDir), QStringLiteral("SQL Files (*.sql)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("sql"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    try {
        saveSource(dlg.selectedFiles().first());
    } catch (const win::FileError &e) {
        ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
    }
}

// Lets win::FileError through to the caller; spButtonClick() turns it into a message.
void TfmplSQLStru::saveSource(const QString &path)
{
    win::writeTextFile(path, meSource->toPlainText(), win::TextEncoding::Utf8);
}

// The editor is a child of main_ and not of this window, so it stays open when the browser closes.
// It receives a changed copy of the lines, and meSource keeps the text as it was read.
QWidget *TfmplSQLStru::SpeedButton1Click()
{
    auto *editor = new TfmEditPL(main_, main_);
    editor->mePLSQL->setLines(TPlSqlStructure::editCompileLines(meSource->lines(), cbUpor->currentText()));
    editor->show();
    return editor;
}

void registerPlSqlStruWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmplSQLStru"),
                                   [](TfmMain *main) -> QWidget * { return new TfmplSQLStru(main, main); });
}
