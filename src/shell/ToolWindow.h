#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

// The frame of the shell's tool windows. While a window's work runs (a TToolWork of it lives)
// it refuses every way of closing: Escape, the frame's close button, Exit, a timer's close()
// and done(). At any other time a close by any of these paths first asks the window about
// unsaved work. Its push buttons are never pressed by Enter just because they hold the focus,
// so the Enter that follows an action does not close the window through "Exit". Shown
// without a modal run it is an ordinary window that the main form can cover; a modal one
// stays above its parent.
class TToolWindow : public QDialog {
    Q_OBJECT
public:
    explicit TToolWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Work of the window runs; a window with work of its own kind adds it.
    virtual bool working() const { return work_ > 0; }
    // The window holds work a close would settle (changed rows not yet committed); the main
    // form closes such windows first, so that each asks about its work.
    virtual bool openWork() const { return false; }
    // Closes with the result unless work runs or the user keeps the window for unsaved work.
    void done(int result) override;

    // A control was entered or left by the user: focus changes that come from the control's own
    // drop-down list opening or closing are neither.
    static bool focusEntered(const QEvent *event);
    static bool focusLeft(const QEvent *event);

protected:
    // Asked before the window closes by any path; false keeps it open. Nothing is unsaved here.
    virtual bool queryClose() { return true; }
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TToolWork;
    int work_ = 0;
};

// One piece of long work of a tool window, for as long as it lives: the window refuses to
// close, the wait cursor shows and the given controls are disabled. At its end the controls
// are enabled again, the cursor is restored and the focus goes back to the control that had
// it when the work began (the button that started it, not the next one, which may be "Exit").
class TToolWork {
public:
    explicit TToolWork(TToolWindow &window, const QList<QWidget *> &controls = {},
                       Qt::CursorShape cursor = Qt::WaitCursor);
    ~TToolWork();
    TToolWork(const TToolWork &) = delete;
    TToolWork &operator=(const TToolWork &) = delete;

private:
    QPointer<TToolWindow> window_;
    QList<QPointer<QWidget>> controls_;
    QPointer<QWidget> focus_;
};
