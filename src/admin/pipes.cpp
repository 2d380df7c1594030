/*
 * Builds a window that lists database pipes by owner, pipe name and hanging state, and removes the
 * one on the current row. The constructor creates the filter fields, the buttons, the data set on
 * the main form's session and the grid, then runs the first listing. btRefreshClick turns the
 * filters and the chosen order into a query through servertools::preparePipes and opens it.
 * btClosePipeClick takes the pipe name from the current row, asks, calls servertools::removePipe
 * and lists again.
 */
#include "admin/pipes.h"

#include "admin/serverToolsWork.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DataSource.h"
#include "shell/Main.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmPipes::TfmPipes(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main)
{
    const bool slo = main->currLanguage == u"SLO";
    // Picks the Slovenian text when the main form's language is "SLO" and the English one
    // otherwise. The literals are read as UTF-8, which keeps letters such as Ž intact.
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Editing Pipes", "Ažuriranje pipe sistema"));
    nizNoRights = t("Rights problem! Connect as SYS user!", "Nimate pravic za brisanje! Prijavite se kot SYS uporabnik!");
    nizDeletePipe = t("Delete pipe ?", "Brisanje ?");
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    edUser = new QLineEdit(this);
    edPipe = new QLineEdit(this);
    cbHanging = new QCheckBox(QStringLiteral("Only hanging pipes"), this);
    filters->addWidget(new QLabel(t("User:", "Uporabnik:"), this));
    filters->addWidget(edUser);
    filters->addWidget(new QLabel(QStringLiteral("Pipe:"), this));
    filters->addWidget(edPipe);
    filters->addWidget(cbHanging);
    layout->addLayout(filters);
    auto *order = new QGroupBox(this);
    auto *orderLayout = new QHBoxLayout(order);
    rbUser = new QRadioButton(QStringLiteral("User"), order);
    rbPipe = new QRadioButton(QStringLiteral("Pipe"), order);
    rbSize = new QRadioButton(QStringLiteral("Size"), order);
    rbPipe->setChecked(true);
    for (QRadioButton *rb : {rbUser, rbPipe, rbSize})
        orderLayout->addWidget(rb);
    auto *buttons = new QHBoxLayout;
    btRefresh = new QPushButton(t("&Refresh", "&Osveži"), this);
    btClosePipe = new QPushButton(QStringLiteral("&Close Pipe"), this);
    btClose = new QPushButton(t("Close", "&Konec"), this);
    buttons->addWidget(order);
    buttons->addStretch();
    for (QPushButton *b : {btRefresh, btClosePipe, btClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The grid goes before its data set, which it lets go of as it goes.
    grid = new TDBGrid(this);
    quPipes = new TOracleDataSet(main->osOracle, this);
    quPipes->setReadOnly(true);
    source_ = new TDataSource(quPipes, this);
    grid->setReadOnly(true);
    grid->setDataSource(source_);
    layout->addWidget(grid, 1);
    resize(640, 420);
    connect(btRefresh, &QPushButton::clicked, this, [this] { btRefreshClick(); });
    connect(btClosePipe, &QPushButton::clicked, this, [this] { btClosePipeClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { close(); });
    // Must stay last: it reads the filter fields and order buttons and opens quPipes, so all of
    // them have to exist by then.
    btRefreshClick();
}

void TfmPipes::btRefreshClick()
{
    const servertools::PipeOrder order = rbUser->isChecked()   ? servertools::PipeOrder::User
                                         : rbSize->isChecked() ? servertools::PipeOrder::Size
                                                               : servertools::PipeOrder::Pipe;
    try {
        // Filters are trimmed and put in upper case, so " scott " is passed as "SCOTT". A changed
        // filter or order has no effect until the next refresh.
        servertools::preparePipes(*quPipes, edUser->text().trimmed().toUpper(), edPipe->text().trimmed().toUpper(),
                                  cbHanging->isChecked(), order);
        quPipes->open();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmPipes::btClosePipeClick()
{
    // After a failed or empty listing there is no row to take a name from.
    if (!quPipes->isActive() || quPipes->isEmpty())
        return;
    const QString pipe = quPipes->fieldText(QStringLiteral("NAME"));
    if (ShowDestructiveQuestion(nizDeletePipe) == mrYes) {
        try {
            servertools::removePipe(main_->osOracle, pipe);
        } catch (const EOracleError &e) {
            // The rights hint goes before whatever error the server gave; the server's message
            // follows on the next line.
            ShowMessageDialog(nizNoRights + u'\n' + e.message(), mtError, mbOK);
        }
    }
    // Reached after No and after a failed removal as well.
    btRefreshClick();
}
