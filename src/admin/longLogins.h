#pragma once

#include "shell/ToolWindow.h"

class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TOracleDataSet;
class TfmMain;

// "Logins smaller than...": the sessions of named users that logged on before a moment (date,
// hour and minute). A moment the server cannot read shows the date message with the server's
// text; the list shows once a refresh succeeded.
class TfmLongLogins : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmLongLogins(TfmMain *main, QWidget *parent = nullptr);

    // "&Refresh": lists the sessions; false when the moment was refused.
    bool btRefreshClick();

    QString nizNepraviDatum;
    QLineEdit *edDatum = nullptr;
    QLineEdit *edUra = nullptr;
    QLineEdit *edMin = nullptr;
    QPushButton *btRefresh = nullptr;
    TOracleDataSet *quLogins = nullptr;
    TDBGrid *grid = nullptr;

private:
    TDataSource *source_ = nullptr;
};
