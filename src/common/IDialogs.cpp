/*
 * Shows message boxes with English or Slovenian buttons, or answers them without showing anything.
 * The public calls end in showDialog, which either builds a form with CreateMessageForm and runs
 * it, or hands the question to answerUnattended. The choice depends on state shared by the whole
 * program: a forced flag, a queue of scripted answers and the offscreen platform. Both ways use
 * the same button table and the same rule for the default button. This state has no locking of its
 * own.
 */
#include "IDialogs.h"

#include "platform/win/CodePage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QCloseEvent>
#include <cstdio>

namespace {

// The name serves as the button's object name and as the answer's name in the log line; result is
// what the dialog returns.
struct ButtonInfo {
    const char *name;
    const char *english;
    const char *slovenian;
    int result;
};

// In the order of TMsgDlgBtn.
const ButtonInfo kButtons[] = {
    {"Yes", "&Yes", "&Da", mrYes},
    {"No", "&No", "&Ne", mrNo},
    {"OK", "&OK", "&OK", mrOk},
    {"Cancel", "&Cancel", "&Prekliči", mrCancel},
    {"Abort", "&Abort", "Pre&kini", mrAbort},
    {"Retry", "&Repeat", "Po&novi", mrRetry},
    {"Ignore", "&Ignore", "Prez&ri", mrIgnore},
    {"All", "A&ll", "&Vse", mrAll},
    {"Help", "&Help", "Po&moč", mrNone},
    {"Popravi", "&Edit", "&Popravi", mrRetry},
};
// The table is indexed by TMsgDlgBtn value, so its rows, this count and the enumeration must
// change together.
constexpr int kButtonCount = 10;

// Indexed by the message kind, so the order must match TMsgDlgType.
const char *const kKindNames[] = {"Warning", "Error", "Information", "Confirmation", "Message"};

QString g_language;
// Answers are used up from the front, one per dialog. As long as one is left, dialogs are answered
// without being shown.
QList<int> g_script;
QStringList g_scriptedTexts;
// Texts of the messages answered without a person, kept until TakeUnattendedMessages collects
// them.
QStringList g_unattended;

// Multiplies before dividing, in 64 bits so that the product fits, and rounds halves up for values
// that are not negative: 10 * 7 / 4 is 17.5, computed as (140 + 4) / 8 = 18.
int mulDiv(int number, int numerator, int denominator)
{
    return static_cast<int>((static_cast<long long>(number) * numerator * 2 + denominator) / (2LL * denominator));
}

QStyle::StandardPixmap iconOf(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    // A custom message has no icon; CreateMessageForm does not ask for one in that case.
    case mtCustom: break;
    }
    return QStyle::SP_CustomBase;
}

QString title()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// With count 0 the buttons come from the set, in enumeration order. Otherwise the list gives them
// in its own order and count is the index of the last one, so count 2 shows three buttons.
QList<TMsgDlgBtn> shownButtons(TMsgDlgButtons buttons, int count, const QList<TMsgDlgBtn> &list)
{
    QList<TMsgDlgBtn> shown;
    if (count == 0) {
        for (int b = 0; b < kButtonCount; ++b) {
            if (buttons.contains(static_cast<TMsgDlgBtn>(b)))
                shown.append(static_cast<TMsgDlgBtn>(b));
        }
    } else {
        shown = list.mid(0, count + 1);
    }
    return shown;
}

bool g_forcedUnattended = false;

// Any one of the three conditions is enough. When the last scripted answer is used up, dialogs
// appear again unless one of the other two holds.
bool unattended()
{
    return g_forcedUnattended || !g_script.isEmpty() || QGuiApplication::platformName() == u"offscreen";
}

// The default button: the one asked for, else the set's own.
int defaultOf(TMsgDlgButtons buttons, int asked)
{
    // A button that is not in the set is ignored, as is -1, which stands for no request.
    return asked >= 0 && buttons.contains(static_cast<TMsgDlgBtn>(asked)) ? asked : DefaultButtonOf(buttons);
}

// Answers without a person: the text goes to standard error, the answer is the next
// scripted one or the default button's (else the cancel button's) result.
int answerUnattended(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, bool slovenian, int defaultButton)
{
    int answer = mrNone;
    // A scripted answer is returned as it is, without checking that the set has a button for it.
    if (!g_script.isEmpty()) {
        answer = g_script.takeFirst();
    } else {
        // For Yes and No with No asked for, the answer is mrNo. A set with only Cancel has no
        // default, so the cancel button answers; a set with only Help leaves mrNone.
        int button = defaultOf(buttons, defaultButton);
        if (button < 0)
            button = CancelButtonOf(buttons);
        if (button >= 0)
            answer = ModalResultOf(static_cast<TMsgDlgBtn>(button));
    }
    QStringList captions;
    for (TMsgDlgBtn b : shownButtons(buttons, 0, {})) {
        QString caption = QString::fromUtf8(slovenian ? kButtons[b].slovenian : kButtons[b].english);
        captions.append(caption.remove(u'&'));
    }
    QString answerName = QStringLiteral("none");
    // The first row with the result gives the name, so mrRetry, which two rows share, is written
    // as Retry. mrNone is left out because the Help row carries it and would be named by mistake.
    for (const ButtonInfo &info : kButtons) {
        if (info.result == answer && answer != mrNone) {
            answerName = QString::fromLatin1(info.name);
            break;
        }
    }
    const QString line = QStringLiteral("%1 [%2] %3 [%4] -> %5\n")
                             .arg(title(), QString::fromLatin1(kKindNames[kind]), msg,
                                  captions.join(QStringLiteral(", ")), answerName);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    // Flushed at once, so that the line is out even if the program ends soon afterwards.
    std::fflush(stderr);
    g_unattended.append(msg);
    return answer;
}

// A negative top or left keeps the centred position on that axis. The form has no parent to free
// it, so it is deleted here once its result is known.
int showDialog(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int top, int left, int helpContext,
               bool slovenian, int defaultButton = -1)
{
    if (unattended())
        return answerUnattended(msg, kind, buttons, slovenian || g_language == u"SLO", defaultButton);
    TMessageForm *form = CreateMessageForm(msg, kind, buttons, 0, {}, slovenian, defaultButton);
    form->setProperty("helpContext", helpContext);
    if (left >= 0)
        form->move(left, form->y());
    if (top >= 0)
        form->move(form->x(), top);
    const int result = form->exec();
    delete form;
    return result;
}

} // namespace

TMessageForm::TMessageForm(QWidget *parent) : QDialog(parent) {}

// Escape arrives here. It answers with the cancel button's result, and does nothing when the form
// has no such button.
void TMessageForm::reject()
{
    if (hasCancel_)
        done(cancelResult_);
}

// The title bar's close box gives mrCancel whichever buttons are shown, unlike Escape: with Yes
// and No, Escape gives mrNo and the close box mrCancel.
void TMessageForm::closeEvent(QCloseEvent *event)
{
    done(mrCancel);
    event->accept();
}

void SetMessageDialogLanguage(const QString &language) { g_language = language; }

QString MessageDialogLanguage() { return g_language; }

// The first match in this order wins, so Yes, No and Cancel together default to Yes. Returns -1
// when none of the three is in the set.
int DefaultButtonOf(TMsgDlgButtons buttons)
{
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry}) {
        if (buttons.contains(b))
            return b;
    }
    return -1;
}

// OK comes last, so that Escape also dismisses a box with only an OK button, with mrOk. Returns -1
// when nothing fits.
int CancelButtonOf(TMsgDlgButtons buttons)
{
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbIgnore, mbOK}) {
        if (buttons.contains(b))
            return b;
    }
    return -1;
}

int ModalResultOf(TMsgDlgBtn button) { return kButtons[button].result; }

// Builds the form without running it; the caller owns it and must delete it. The set decides the
// default and cancel buttons even when the shown buttons come from the list.
TMessageForm *CreateMessageForm(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int count,
                                const QList<TMsgDlgBtn> &list, bool slovenian, int chosenDefault)
{
    auto *form = new TMessageForm;
    form->setObjectName(QStringLiteral("MessageForm"));
    // A sizeable tool window above every other window, in the colour of button faces.
    form->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form->setSizeGripEnabled(true);
    form->setAutoFillBackground(true);
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    form->setPalette(palette);
    const QFontMetrics fm(form->font());

    // Average character size over the 52 letters, then dialog units.
    const int aveWidth = fm.horizontalAdvance(
                             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
                         / 52;
    const int aveHeight = fm.height();
    // Horizontal dialog units are a quarter of the average character width, vertical ones an
    // eighth of its height. With characters 7 wide and 16 high, a button is 88 by 28 pixels.
    const int hMargin = mulDiv(8, aveWidth, 4);
    const int vMargin = mulDiv(8, aveHeight, 8);
    const int hSpacing = mulDiv(10, aveWidth, 4);
    const int vSpacing = mulDiv(10, aveHeight, 8);
    const int buttonWidth = mulDiv(50, aveWidth, 4);
    const int buttonHeight = mulDiv(14, aveHeight, 8);
    const int buttonSpacing = mulDiv(4, aveWidth, 4);

    // The text word-wrapped within half the screen; a word longer than that widens it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QRect textRect = fm.boundingRect(QRect(0, 0, screenRect.width() / 2, 0),
                                     Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, msg);
    const bool withIcon = kind != mtCustom;
    int iconTextWidth = 0;
    if (withIcon) {
        // Room for a 32 pixel icon and the gap after it. The text area is made at least as high as
        // the icon, so the buttons below cannot overlap it.
        iconTextWidth = hSpacing + 32;
        if (textRect.height() < 32)
            textRect.setHeight(32);
    }

    const QList<TMsgDlgBtn> shown = shownButtons(buttons, count, list);
    const int n = static_cast<int>(shown.size());
    // There is one gap fewer than buttons: two of 88 pixels with a gap of 7 need 183. The form
    // takes the wider of this and the text with its icon.
    const int buttonGroupWidth = n == 0 ? 0 : n * buttonWidth + (n - 1) * buttonSpacing;
    const int clientWidth = std::max(iconTextWidth + textRect.width(), buttonGroupWidth) + 2 * hMargin;
    const int clientHeight = textRect.height() + vSpacing + buttonHeight + 2 * vMargin;
    form->resize(clientWidth, clientHeight);
    form->move(screenRect.center() - QPoint(clientWidth / 2, clientHeight / 2));
    form->setWindowTitle(title());

    if (withIcon) {
        auto *image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(form->style()->standardIcon(iconOf(kind), nullptr, form).pixmap(32, 32));
        image->setGeometry(hMargin, vMargin, 32, 32);
    }
    auto *message = new QLabel(msg, form);
    message->setObjectName(QStringLiteral("Message"));
    message->setWordWrap(true);
    // Keeps Qt from reading markup in the message, so text with angle brackets appears as written.
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setGeometry(hMargin + iconTextWidth, vMargin, textRect.width(), textRect.height());

    const int defaultButton = defaultOf(buttons, chosenDefault);
    const int cancelButton = CancelButtonOf(buttons);
    const bool useSlovenian = slovenian || g_language == u"SLO";
    int x = (clientWidth - buttonGroupWidth) / 2;
    const int y = vMargin + textRect.height() + vSpacing;
    for (TMsgDlgBtn b : shown) {
        const ButtonInfo &info = kButtons[b];
        auto *button = new QPushButton(QString::fromUtf8(useSlovenian ? info.slovenian : info.english), form);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        // Otherwise Qt would make whichever button has the focus the default one, and Enter would
        // no longer stay with the button chosen below.
        button->setAutoDefault(false);
        if (b == defaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
        if (b == cancelButton)
            form->setCancelResult(info.result);
        // Help gets no handler here, so clicking it leaves the dialog open.
        if (b != mbHelp) {
            const int result = info.result;
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
        x += buttonWidth + buttonSpacing;
    }
    return form;
}

int ShowMessageDialog(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext)
{
    return ShowMessageDialogPos(msg, kind, buttons, -1, -1, helpContext);
}

int ShowMessageDialogPos(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int top, int left,
                         int helpContext)
{
    return showDialog(msg, kind, buttons, top, left, helpContext, false);
}

int ShowMessageDialogDefault(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    return showDialog(msg, kind, buttons, -1, -1, 0, false, defaultButton);
}

// No is the default, so pressing Enter does not confirm, and an unattended run without a scripted
// answer gets mrNo.
int ShowDestructiveQuestion(const QString &msg, TMsgDlgType kind)
{
    return ShowMessageDialogDefault(msg, kind, mbYes | mbNo, mbNo);
}

void ScriptMessageDialogAnswers(const QList<int> &answers) { g_script = answers; }

// Drops only the scripted answers and texts; the forced flag and the collected messages stay.
void ClearMessageDialogScript()
{
    g_script.clear();
    g_scriptedTexts.clear();
}

bool MessageDialogAnswersUnattended() { return unattended(); }

void ScriptDialogTexts(const QStringList &texts) { g_scriptedTexts = texts; }

// Returns a null string when no text is left. Scripted texts alone do not make the dialogs
// unattended.
QString TakeScriptedDialogText() { return g_scriptedTexts.isEmpty() ? QString() : g_scriptedTexts.takeFirst(); }

// Switching it off does not force dialogs to appear: waiting answers or the offscreen platform
// still keep them away.
void SetMessageDialogUnattended(bool on)
{
    g_forcedUnattended = on;
}

// The swap hands over the messages and leaves the list empty, so each one is returned once.
QStringList TakeUnattendedMessages()
{
    QStringList taken;
    taken.swap(g_unattended);
    return taken;
}

namespace rfs {

int ShowMessageDialog(const QByteArray &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext)
{
    return ShowMessageDialogPos(msg, kind, buttons, -1, -1, helpContext);
}

// This variant takes bytes in code page 1250, converts them, and shows Slovenian buttons whatever
// language is set.
int ShowMessageDialogPos(const QByteArray &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int top, int left,
                         int helpContext)
{
    return showDialog(win::fromCp1250(msg), kind, buttons, top, left, helpContext, true);
}

} // namespace rfs
