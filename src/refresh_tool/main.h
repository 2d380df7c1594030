#pragma once

#include <QMainWindow>

// The table-refresh program's main window.
class TfmRFS : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmRFS(QWidget *parent = nullptr);
};

extern TfmRFS *fmRFS;
