#pragma once

#include "platform/widgets/DataSource.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

enum TNavigateBtn {
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
    nbEnterQBE, nbExecuteQBE
};

// The navigator bar of a data source: first, prior, next, last, insert, delete, edit, post,
// cancel, refresh, and the query-by-example buttons, enabled as the dataset's state allows.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget *parent = nullptr);

    TDataSource *dataSource() const { return dataSource_; }
    void setDataSource(TDataSource *source);
    QList<TNavigateBtn> visibleButtons() const { return visible_; }
    void setVisibleButtons(const QList<TNavigateBtn> &buttons);
    QToolButton *button(TNavigateBtn which) const { return buttons_[which]; }
    // Asks before a delete; none: no question.
    void setDeleteQuestion(std::function<bool()> ask) { askDelete_ = std::move(ask); }

    // Does what the button does; an error is reported through errorOccurred.
    void btnClick(TNavigateBtn which);
    // Sets the enabled state of the buttons from the dataset.
    void updateButtons();

signals:
    void beforeAction(TNavigateBtn button);
    // After the button's action (also when it failed).
    void clicked(TNavigateBtn button);
    void errorOccurred(const QString &message);

private:
    void layoutButtons();

    QPointer<TDataSource> dataSource_;
    QToolButton *buttons_[nbExecuteQBE + 1];
    QList<TNavigateBtn> visible_;
    std::function<bool()> askDelete_;
};

// The navigator of the Oracle component pack: the same bar.
using TOracleNavigator = TDBNavigator;
