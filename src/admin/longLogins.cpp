/*
 * Lists the database sessions that logged on before a typed moment, in a window that queries on
 * demand. The constructor builds the date, hour and minute fields and chains grid, data source and
 * data set onto the main form's Oracle session, without running a query. A refresh hands the typed
 * texts as they are to servertools::prepareLongLogins, opens the data set and then reveals the
 * grid.
 */
#include "admin/longLogins.h"

#include "admin/serverToolsWork.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DataSource.h"
#include "shell/Main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmLongLogins::TfmLongLogins(TfmMain *main, QWidget *parent) : TToolWindow(parent)
{
    // Any currLanguage other than "SLO" gives the English captions.
    const bool slo = main->currLanguage == u"SLO";
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Logins smaller than...", "Prijave daljše kot..."));
    nizNepraviDatum = t("Incorrect date (DD.MM.YYYY  HH:MI)!", "Napačen datum (DD.MM.LLLL  UU:MI)!");
    auto *layout = new QVBoxLayout(this);
    auto *moment = new QHBoxLayout;
    edDatum = new QLineEdit(this);
    // With 23 and 59 preset, a date alone is enough to reach to the end of that day.
    edUra = new QLineEdit(QStringLiteral("23"), this);
    edMin = new QLineEdit(QStringLiteral("59"), this);
    edUra->setMaximumWidth(40);
    edMin->setMaximumWidth(40);
    btRefresh = new QPushButton(t("&Refresh", "&Osveži"), this);
    moment->addWidget(new QLabel(t("Logins smaller from :", "Prijave manjše od:"), this));
    moment->addWidget(edDatum);
    moment->addWidget(new QLabel(t("(DD.MM.YYYY)", "(DD.MM.LLLL)"), this));
    moment->addWidget(edUra);
    moment->addWidget(new QLabel(QStringLiteral(":"), this));
    moment->addWidget(edMin);
    moment->addWidget(btRefresh);
    moment->addStretch();
    layout->addLayout(moment);
    // The grid goes before its data set, which it lets go of as it goes.
    grid = new TDBGrid(this);
    quLogins = new TOracleDataSet(main->osOracle, this);
    quLogins->setReadOnly(true);
    quLogins->setDatesWithTimes(true);
    source_ = new TDataSource(quLogins, this);
    grid->setReadOnly(true);
    grid->setDataSource(source_);
    grid->hide();
    layout->addWidget(grid, 1);
    resize(760, 420);
    connect(btRefresh, &QPushButton::clicked, this, [this] { btRefreshClick(); });
}

bool TfmLongLogins::btRefreshClick()
{
    // The texts are not checked here, so preparing and opening share one try. Whatever
    // EOracleError they raise appears under the date message, and the server's own text on the
    // second line tells the actual cause.
    try {
        servertools::prepareLongLogins(*quLogins, edDatum->text(), edUra->text(), edMin->text());
        quLogins->open();
    } catch (const EOracleError &e) {
        ShowMessageDialog(nizNepraviDatum + u'\n' + e.message(), mtError, mbOK);
        return false;
    }
    grid->show();
    return true;
}
