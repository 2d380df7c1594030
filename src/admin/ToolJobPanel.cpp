/*
 * Builds the group box that displays one job row in read-only fields, with three buttons beside
 * them. The constructor creates and lays out the widgets and gives them English captions; the
 * owner can later switch the language and fill in a row as often as it likes. Nothing here reads
 * the database or reacts to a click, so the owner has to connect the buttons itself.
 */
#include "admin/ToolJobPanel.h"

#include "admin/JobUi.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using jobui::button;
using jobui::readOnlyEdit;

// The widgets are created without a parent. The grid is installed on the panel, so adding them to
// it, directly or through the button layout, makes the panel their owner.
TToolJobPanel::TToolJobPanel(QWidget *parent) : QGroupBox(parent)
{
    laJob = new QLabel;
    laBroken = new QLabel;
    laUser = new QLabel;
    laLastDate = new QLabel;
    laNextDate = new QLabel;
    laTotalTime = new QLabel(QStringLiteral("Total time:"));
    laFailures = new QLabel(QStringLiteral("Napak:"));
    edJob = readOnlyEdit("edJob");
    edBroken = readOnlyEdit("edBroken");
    edUser = readOnlyEdit("edUser");
    edLastDate = readOnlyEdit("edLastDate");
    edNextDate = readOnlyEdit("edNextDate");
    edTotalTime = readOnlyEdit("edTotalTime");
    edFailures = readOnlyEdit("edFailures");
    edFailures->setStyleSheet(QStringLiteral("color: red"));
    meWhat = new QPlainTextEdit;
    meWhat->setObjectName(QStringLiteral("meWhat"));
    meWhat->setReadOnly(true);
    meWhat->setMaximumHeight(48);
    btStart = button("btStart");
    btStop = button("btStop");
    btRefresh = button("btRefresh");

    auto *grid = new QGridLayout(this);
    const QList<std::pair<QLabel *, QLineEdit *>> fields{{laJob, edJob},           {laBroken, edBroken},
                                                         {laUser, edUser},         {laLastDate, edLastDate},
                                                         {laNextDate, edNextDate}, {laTotalTime, edTotalTime},
                                                         {laFailures, edFailures}};
    // Two label and field pairs share a grid row: pair 3 goes to row 1, columns 2 and 3. The seven
    // pairs fill rows 0 to 3, which leaves row 4 for the job text.
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(fields[i].first, i / 2, (i % 2) * 2);
        grid->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
    }
    grid->addWidget(meWhat, 4, 0, 1, 4);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btStart, btStop, btRefresh})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 4, 5, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    setTexts(false);
}

// Total time, failures and the start and stop buttons are not touched here, so their captions do
// not follow the language.
void TToolJobPanel::setTexts(bool slovenian)
{
    laJob->setText(slovenian ? QStringLiteral("Opravilo:") : QStringLiteral("JOB:"));
    laUser->setText(slovenian ? QStringLiteral("Uporabnik :") : QStringLiteral("User :"));
    laBroken->setText(slovenian ? QStringLiteral("Ukinjen :") : QStringLiteral("Broken :"));
    laLastDate->setText(slovenian ? QStringLiteral("Zadnji datum:") : QStringLiteral("Last date:"));
    laNextDate->setText(slovenian ? QStringLiteral("Naslednji datum:") : QStringLiteral("Next date:"));
    btRefresh->setText(slovenian ? QStringLiteral("Osveži") : QStringLiteral("Refresh"));
}

// The exists flag is not looked at: a default row has empty texts and so clears the panel.
void TToolJobPanel::showRow(const TToolJobRow &row)
{
    edJob->setText(row.job);
    edBroken->setText(row.broken);
    edUser->setText(row.user);
    edLastDate->setText(row.lastDate);
    edNextDate->setText(row.nextDate);
    edTotalTime->setText(row.totalTime);
    edFailures->setText(row.failures);
    meWhat->setPlainText(row.what);
}
