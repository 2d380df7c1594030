#include "shell/ToolWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QPushButton>
#include <QWindow>

TToolWindow::TToolWindow(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags.testAnyFlags(Qt::WindowType_Mask) ? flags : flags | Qt::Window)
{
}

void TToolWindow::done(int result)
{
    if (working() || !queryClose())
        return;
    QDialog::done(result);
}

bool TToolWindow::focusEntered(const QEvent *event)
{
    return event->type() == QEvent::FocusIn && static_cast<const QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
}

bool TToolWindow::focusLeft(const QEvent *event)
{
    return event->type() == QEvent::FocusOut && static_cast<const QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
}

void TToolWindow::closeEvent(QCloseEvent *event)
{
    // A visible dialog closes through done(), which asks; a hidden one only needs to be idle.
    if (working()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TToolWindow::showEvent(QShowEvent *event)
{
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // A window shown beside the main form is an ordinary window: the main form and the other
    // windows can come in front of it. Only a modal one stays above the window it belongs to.
    if (!isModal() && windowHandle())
        windowHandle()->setTransientParent(nullptr);
    QDialog::showEvent(event);
}

TToolWork::TToolWork(TToolWindow &window, const QList<QWidget *> &controls, Qt::CursorShape cursor)
    : window_(&window), focus_(window.focusWidget())
{
    ++window.work_;
    for (QWidget *w : controls) {
        if (w->isEnabled()) {
            w->setEnabled(false);
            controls_.append(w);
        }
    }
    QApplication::setOverrideCursor(cursor);
}

TToolWork::~TToolWork()
{
    QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget> &w : controls_)
        if (w)
            w->setEnabled(true);
    if (!window_)
        return;
    --window_->work_;
    if (focus_ && focus_->isEnabled() && focus_->isVisible() && window_->focusWidget() != focus_)
        focus_->setFocus();
}
