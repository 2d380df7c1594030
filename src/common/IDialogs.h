#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

// The programs' own message dialog: modal, above every other window, an icon by kind,
// a row of buttons from a fixed set, the application's title as caption and button
// captions in the interface language.
//
// Unattended runs never wait for a person: without a display (QT_QPA_PLATFORM=offscreen)
// or when answers were scripted, the dialog writes its text to standard error and returns
// the next scripted answer, or else the result of its default button (or of its cancel
// button when it has no default one).

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp, mbPopravi };

// A set of buttons: bit n stands for button n of TMsgDlgBtn.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(TMsgDlgBtn button) : bits_(1u << button) {}
    constexpr bool contains(TMsgDlgBtn button) const { return (bits_ & (1u << button)) != 0; }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr int count() const
    {
        int n = 0;
        for (unsigned b = bits_; b != 0; b >>= 1)
            n += static_cast<int>(b & 1u);
        return n;
    }
    constexpr TMsgDlgButtons operator|(TMsgDlgButtons other) const { return fromBits(bits_ | other.bits_); }
    constexpr bool operator==(const TMsgDlgButtons &) const = default;

private:
    static constexpr TMsgDlgButtons fromBits(unsigned bits)
    {
        TMsgDlgButtons set;
        set.bits_ = bits;
        return set;
    }
    unsigned bits_ = 0;
};

constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return TMsgDlgButtons(a) | TMsgDlgButtons(b); }

// The modal results a caller compares the answer with.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

// The dialog form. Children: the icon "Image" (not for mtCustom), the word-wrapped label
// "Message", and one button per shown button, named "Yes", "No", "OK", "Cancel", "Abort",
// "Retry", "Ignore", "All", "Help", "Popravi".
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *parent = nullptr);

    // The button that Escape presses, or none.
    int cancelResult() const { return cancelResult_; }
    bool hasCancelButton() const { return hasCancel_; }

    void setCancelResult(int result)
    {
        cancelResult_ = result;
        hasCancel_ = true;
    }

    // Escape answers with the cancel button's result, and only when there is one.
    void reject() override;

protected:
    // Closing the window by its frame answers "cancel".
    void closeEvent(QCloseEvent *event) override;

private:
    int cancelResult_ = mrNone;
    bool hasCancel_ = false;
};

// The interface language of the captions: exactly "SLO" gives the Slovenian ones.
// The workbench sets it whenever its interface language changes.
void SetMessageDialogLanguage(const QString &language);
QString MessageDialogLanguage();

// Builds the dialog. With count 0 it shows the buttons of the set; otherwise count + 1
// buttons whose numbers are taken from the list in its order. slovenian forces the
// Slovenian captions (the table-refresh program); otherwise the language decides.
// defaultButton (a TMsgDlgBtn) chooses the default button; -1 takes the set's own.
TMessageForm *CreateMessageForm(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                                int count = 0, const QList<TMsgDlgBtn> &list = {},
                                bool slovenian = false, int defaultButton = -1);

int ShowMessageDialog(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext = 0);
int ShowMessageDialogPos(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int top, int left,
                         int helpContext = 0);
// With the given button of the set as the default one: Enter presses it, and an unattended
// run without a scripted answer takes it.
int ShowMessageDialogDefault(const QString &msg, TMsgDlgType kind, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
// The question before something is deleted, dropped or stopped: Yes and No, with No the
// default button, so that Enter, Escape and an unattended run without a scripted answer
// all keep what is there.
int ShowDestructiveQuestion(const QString &msg, TMsgDlgType kind = mtConfirmation);

// The default button of a set (OK, else Yes, else Retry) and the cancel button (Cancel,
// else No, else Ignore, else OK); -1 when the set has none.
int DefaultButtonOf(TMsgDlgButtons buttons);
int CancelButtonOf(TMsgDlgButtons buttons);
int ModalResultOf(TMsgDlgBtn button);

// Unattended answering. Scripted answers are used up one per dialog, in order.
void ScriptMessageDialogAnswers(const QList<int> &answers);
void ClearMessageDialogScript();
// While on, every dialog is answered without a person, as without a display: a command-line
// run that has a display still never waits.
void SetMessageDialogUnattended(bool on);
// Whether a dialog asked now is answered without a person: no display, answers scripted,
// or unattended answering switched on. A dialog of its own kind that asks for more than a
// button answers through the message dialog then (its text to standard error, the next
// scripted answer) and takes what a person would have typed from the scripted texts.
bool MessageDialogAnswersUnattended();
// What a person types into the fields of dialogs answered without a person, used up one
// field at a time, in order; an empty text once none is left. ClearMessageDialogScript
// clears them too.
void ScriptDialogTexts(const QStringList &texts);
QString TakeScriptedDialogText();
// The texts of the dialogs answered without a person since the last call, oldest first.
QStringList TakeUnattendedMessages();

// The copy of the table-refresh program: 8-bit text in the Central European Windows code
// page, always the Slovenian captions.
namespace rfs {
int ShowMessageDialog(const QByteArray &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext = 0);
int ShowMessageDialogPos(const QByteArray &msg, TMsgDlgType kind, TMsgDlgButtons buttons, int top, int left,
                         int helpContext = 0);
} // namespace rfs
