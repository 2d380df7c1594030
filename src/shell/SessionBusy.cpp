#include "shell/SessionBusy.h"

#include "platform/ora/OracleSession.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the wait tries the session's lock.
constexpr int kPollMs = 10;
// A wait shorter than this shows no window.
constexpr int kQuietMs = 300;

// Waits for the lock while painting but taking no input; false when it is not free in time.
bool takeQuietly(const std::function<bool()> &take)
{
    if (take())
        return true;
    QEventLoop loop;
    QTimer poll;
    const QDeadlineTimer quiet(kQuietMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (take())
            loop.exit(0);
        else if (quiet.hasExpired())
            loop.exit(1);
    });
    poll.start(kPollMs);
    return loop.exec(QEventLoop::ExcludeUserInputEvents) == 0;
}

} // namespace

TfmSessionBusy::TfmSessionBusy(TOracleSession &session, std::function<bool()> take, bool slovenian, QWidget *parent)
    : QDialog(parent), session_(session), take_(std::move(take))
{
    setObjectName(QStringLiteral("fmSessionBusy"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(QStringLiteral("Tavr_sql"));
    laBusy = new QLabel(slovenian ? QStringLiteral("Seja je zasedena: teče stavek drugega okna.\n"
                                                   "Okno počaka, da se stavek konča, ali pa ga prekinite.")
                                  : QStringLiteral("The session is busy: a statement of another window is running.\n"
                                                   "The window waits until it ends, or break it."),
                        this);
    laBusy->setObjectName(QStringLiteral("laBusy"));
    btBreak = new QPushButton(slovenian ? QStringLiteral("Prekini") : QStringLiteral("Break"), this);
    btBreak->setObjectName(QStringLiteral("btBreak"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(laBusy);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btBreak);
    buttons->addStretch();
    l->addLayout(buttons);
    connect(btBreak, &QPushButton::clicked, this, &TfmSessionBusy::btBreakClick);
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (take_()) {
            poll_->stop();
            accept();
        }
    });
    poll_->start(kPollMs);
}

void TfmSessionBusy::btBreakClick() { session_.breakExecution(); }

void waitForBusySession(TOracleSession &session, const std::function<bool()> &take, bool slovenian)
{
    if (takeQuietly(take))
        return;
    TfmSessionBusy busy(session, take, slovenian, QApplication::activeWindow());
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busy.exec();
    QApplication::restoreOverrideCursor();
}
