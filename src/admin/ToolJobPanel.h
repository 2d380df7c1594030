#pragma once

#include "admin/ToolJobsWork.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The job panel of the analyze, table-length and monitor windows: job, broken, text, user,
// last and next date, total time and failures, with the start, stop and refresh buttons.
// Each window shows the fields its job panel has and sets the captions of its language.
class TToolJobPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TToolJobPanel(QWidget *parent = nullptr);

    // Shows the row.
    void showRow(const TToolJobRow &row);
    // The panel's captions: English, or Slovenian.
    void setTexts(bool slovenian);

    QLabel *laJob, *laBroken, *laUser, *laLastDate, *laNextDate, *laTotalTime, *laFailures;
    QLineEdit *edJob, *edBroken, *edUser, *edLastDate, *edNextDate, *edTotalTime, *edFailures;
    QPlainTextEdit *meWhat;
    QPushButton *btStart, *btStop, *btRefresh;
};
