#pragma once
// Drives a tool window as a person does, for the tests of every tool window: the window shown
// and active, a button clicked with the mouse while the cursor is noted as the work runs, and
// the Enter that follows.
#include "shell/ToolWindow.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <optional>

namespace toolwindowtest {

// The override cursor now, if any.
inline std::optional<Qt::CursorShape> overrideShape()
{
    if (const QCursor *c = QGuiApplication::overrideCursor())
        return c->shape();
    return std::nullopt;
}

inline void showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowActive(w, kConditionWaitMs);
}

struct ClickOutcome {
    std::optional<Qt::CursorShape> cursorDuring; // while the work ran (its first look at the events)
    std::optional<Qt::CursorShape> cursorAfter;  // once the click returned
    QWidget *focusAfter = nullptr;
    bool openAfterEnter = false; // still shown after an Enter on the control with the focus
};

inline ClickOutcome clickThenEnter(QWidget *window, QAbstractButton *button)
{
    ClickOutcome out;
    QTimer::singleShot(0, window, [&out] { out.cursorDuring = overrideShape(); });
    QTest::mouseClick(button, Qt::LeftButton);
    out.cursorAfter = overrideShape();
    out.focusAfter = QApplication::focusWidget();
    QTest::keyClick(out.focusAfter ? out.focusAfter : window, Qt::Key_Return);
    QApplication::processEvents();
    out.openAfterEnter = window->isVisible();
    return out;
}

// Enters the box and picks the item with the mouse from its drop-down list, as a person does;
// false when the item is not listed or the list does not open and close.
inline bool pickFromDropDown(QComboBox *box, const QString &item)
{
    // The box may fill its list when it takes the focus, which a window that is not active
    // does not give.
    box->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(box->window(), kConditionWaitMs))
        return false;
    box->setFocus();
    int at = -1;
    if (!QTest::qWaitFor([&] { return (at = box->findText(item)) >= 0; }, kConditionWaitMs))
        return false;
    box->showPopup();
    QAbstractItemView *list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, kConditionWaitMs))
        return false;
    // The list ignores a click that comes too soon after it opened (by its own timer, late on a
    // busy machine): click again until it takes one.
    QElapsedTimer clock;
    clock.start();
    do {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(at, 0)).center());
        if (QTest::qWaitFor([list] { return !list->isVisible(); }, 500)) {
            QApplication::processEvents();
            return true;
        }
    } while (clock.elapsed() < kConditionWaitMs);
    return false;
}

// Saves a picture of the window, once its layout has settled, into the folder named by
// TAVR_SNAPSHOT_DIR, when that is set: for a person to look at what a test built.
inline void snapshot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("TAVR_SNAPSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(50);
    w->grab().save(dir + u'/' + QString::fromUtf8(name) + QStringLiteral(".png"));
}

} // namespace toolwindowtest
