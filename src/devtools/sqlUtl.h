#pragma once

#include "shell/ToolWindow.h"

#include <QList>
#include <QString>

class QAction;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TOracleSession;
class TfmMain;

// An index of the drop list.
struct TLooseIndex {
    QString table;
    QString index;
};

// The indexes of an owner that belong to no constraint (no constraint of the owner has the
// index's name), and their drop statements.
class TIndexUtilities {
public:
    explicit TIndexUtilities(TOracleSession *session) : session_(session) {}

    // Empty owner: every owner; the filters are LIKE patterns.
    QList<TLooseIndex> list(const QString &owner, const QString &indexPattern, const QString &tablePattern) const;
    // "drop index owner.index" with both names as identifiers; throws EOracleError for a
    // name that is none (an empty owner among them).
    static QString dropStatement(const QString &owner, const QString &index);
    TOracleSession *session() const { return session_; }

private:
    TOracleSession *session_;
};

// "SQL-utilities": lists the indexes of an owner that belong to no constraint and drops all
// listed ones in one run. Opened modeless, a new instance each time; freed when closed.
class TfmSQLUtl : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmSQLUtl(TfmMain *main, QWidget *parent = nullptr);

    void mmDropindexesClick();
    void btRefreshClick();
    void btDropClick();
    QList<TLooseIndex> listed() const { return listed_; }

    QStackedWidget *pcPages = nullptr;
    QWidget *tabNull = nullptr;
    QWidget *tabDropIndexes = nullptr;
    QAction *mmDropindexes = nullptr;
    QAction *mmExit = nullptr;
    QLineEdit *edOwner = nullptr;
    QLineEdit *edIdxFilter = nullptr;
    QLineEdit *edTabFilter = nullptr;
    QPushButton *btRefresh = nullptr;
    QPushButton *btDrop = nullptr;
    QTableWidget *DBGrid1 = nullptr;

private:
    QWidget *buildDropPage();

    TIndexUtilities work_;
    QList<TLooseIndex> listed_;
};

void registerSQLUtlWindow();
