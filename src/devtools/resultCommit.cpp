/*
 * Drives a grid's Commit and Rollback buttons through callbacks the caller supplies, and tells
 * whether work is still open. The connections end with the context object, so the callbacks may
 * use what lives as long as it does.
 */
#include "devtools/resultCommit.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"

void connectCommitButtons(QObject *context, TDBNavigator *navigator, TDataSource *source,
                          const std::function<void(bool)> &setButtons, const std::function<void()> &updateButtons)
{
    QObject::connect(navigator, &TDBNavigator::clicked, context, [setButtons, updateButtons](TNavigateBtn b) {
        if (b == nbInsert || b == nbDelete || b == nbEdit)
            setButtons(true);
        else
            updateButtons();
    });
    QObject::connect(navigator, &TDBNavigator::errorOccurred, context,
                     [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    QObject::connect(source, &TDataSource::stateChanged, context, [setButtons](TDataSetState s) {
        if (s == dsEdit || s == dsInsert)
            setButtons(true);
    });
}

bool resultWorkOpen(TOracleDataSet &result, TOracleSession &session)
{
    // Cached row changes count without a transaction, so they are asked first and settle the
    // answer alone.
    if (result.updatesPending())
        return true;
    try {
        return session.isConnected() && session.inTransaction();
    } catch (const EOracleError &) {
        return false;
    }
}
