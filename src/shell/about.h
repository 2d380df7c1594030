#pragma once

#include <QDialog>

class QTabWidget;
class QTreeWidget;

// The About box: the program's version, release notes, installation hints and the batch
// syntax in short. Modeless; freed when closed.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);

    QTabWidget *pcPages = nullptr;
    QTreeWidget *tvVersion = nullptr;
    QTreeWidget *tvInstalation = nullptr;
    QTreeWidget *tvParameters = nullptr;
};
