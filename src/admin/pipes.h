#pragma once

#include "shell/ToolWindow.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDataSource;
class TDBGrid;
class TOracleDataSet;
class TfmMain;

// "Editing Pipes": the business system's database pipes (of the lock, alarm, semaphore and
// audit servers and of the installations) with their owners, those of SYS left out; closes the
// chosen one after "Delete pipe ?".
class TfmPipes : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmPipes(TfmMain *main, QWidget *parent = nullptr);

    void btRefreshClick();
    // "&Close Pipe": removes the pipe of the current row after Yes, then lists again.
    void btClosePipeClick();

    QString nizNoRights, nizDeletePipe;
    QLineEdit *edUser = nullptr;
    QLineEdit *edPipe = nullptr;
    QCheckBox *cbHanging = nullptr;
    QRadioButton *rbUser = nullptr;
    QRadioButton *rbPipe = nullptr;
    QRadioButton *rbSize = nullptr;
    QPushButton *btRefresh = nullptr;
    QPushButton *btClosePipe = nullptr;
    QPushButton *btClose = nullptr;
    TOracleDataSet *quPipes = nullptr;
    TDBGrid *grid = nullptr;

private:
    TfmMain *main_;
    TDataSource *source_ = nullptr;
};
