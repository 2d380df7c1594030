#include "common/IDialogs.h"

#include "platform/win/CodePage.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MessageDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageDialogLanguage(QStringLiteral("ANG"));
        ClearMessageDialogScript();
        TakeUnattendedMessages();
    }
    void TearDown() override { SetMessageDialogLanguage(QString()); }
};

QStringList buttonNames(const TMessageForm &form)
{
    QStringList names;
    QList<QPushButton *> buttons = form.findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    for (const QPushButton *button : buttons)
        names.append(button->objectName() + u'=' + button->text());
    return names;
}

} // namespace

TEST_F(MessageDialog, ButtonsInTableOrderWithCaptionsOfTheLanguage)
{
    const TMsgDlgButtons all = mbPopravi | mbHelp | mbAll | mbIgnore | mbRetry | mbAbort | mbCancel | mbOK | mbNo | mbYes;
    std::unique_ptr<TMessageForm> english(CreateMessageForm(QStringLiteral("x"), mtCustom, all));
    EXPECT_EQ(buttonNames(*english),
              (QStringList{"Yes=&Yes", "No=&No", "OK=&OK", "Cancel=&Cancel", "Abort=&Abort", "Retry=&Repeat",
                           "Ignore=&Ignore", "All=A&ll", "Help=&Help", "Popravi=&Edit"}));

    SetMessageDialogLanguage(QStringLiteral("SLO"));
    std::unique_ptr<TMessageForm> slovenian(CreateMessageForm(QStringLiteral("x"), mtCustom, all));
    EXPECT_EQ(buttonNames(*slovenian),
              (QStringList{"Yes=&Da", "No=&Ne", "OK=&OK", "Cancel=&Prekliči", "Abort=Pre&kini", "Retry=Po&novi",
                           "Ignore=Prez&ri", "All=&Vse", "Help=Po&moč", "Popravi=&Popravi"}));

    // Only exactly "SLO" selects Slovenian.
    SetMessageDialogLanguage(QStringLiteral("slo"));
    std::unique_ptr<TMessageForm> lower(CreateMessageForm(QStringLiteral("x"), mtCustom, mbYes));
    EXPECT_EQ(buttonNames(*lower), QStringList{"Yes=&Yes"});
}

TEST_F(MessageDialog, DefaultAndCancelButtons)
{
    struct Case {
        TMsgDlgButtons buttons;
        int defaultButton;
        int cancelButton;
    };
    const Case cases[] = {
        {mbYes | mbNo, mbYes, mbNo},
        {TMsgDlgButtons(mbIgnore), -1, mbIgnore},
        {mbOK | mbCancel, mbOK, mbCancel},
        {TMsgDlgButtons(mbOK), mbOK, mbOK},
        {mbAbort | mbRetry | mbIgnore, mbRetry, mbIgnore},
        {mbYes | mbNo | mbCancel, mbYes, mbCancel},
        {TMsgDlgButtons(mbHelp), -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DefaultButtonOf(c.buttons), c.defaultButton);
        EXPECT_EQ(CancelButtonOf(c.buttons), c.cancelButton);
        std::unique_ptr<TMessageForm> form(CreateMessageForm(QStringLiteral("?"), mtConfirmation, c.buttons));
        for (const QPushButton *button : form->findChildren<QPushButton *>()) {
            const bool isDefault = c.defaultButton >= 0
                                   && button->objectName() == QStringList({"Yes", "No", "OK", "Cancel", "Abort", "Retry",
                                                                           "Ignore", "All", "Help", "Popravi"})
                                                                  .at(c.defaultButton);
            EXPECT_EQ(button->isDefault(), isDefault) << button->objectName().toStdString();
        }
        EXPECT_EQ(form->hasCancelButton(), c.cancelButton >= 0);
    }
}

TEST_F(MessageDialog, EscapeAndClicksAnswerWithModalResults)
{
    {
        std::unique_ptr<TMessageForm> form(CreateMessageForm(QStringLiteral("Save?"), mtConfirmation, mbYes | mbNo));
        form->show();
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_EQ(form->result(), mrNo);
    }
    {
        std::unique_ptr<TMessageForm> form(CreateMessageForm(QStringLiteral("Go on?"), mtWarning, TMsgDlgButtons(mbIgnore)));
        form->show();
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_EQ(form->result(), mrIgnore);
    }
    {
        // Without a cancel button Escape does nothing.
        std::unique_ptr<TMessageForm> form(CreateMessageForm(QStringLiteral("Help"), mtCustom, TMsgDlgButtons(mbHelp)));
        form->show();
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        // Its frame's close button still closes it.
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), mrCancel);
    }
    struct Click {
        TMsgDlgBtn button;
        const char *name;
        int result;
    };
    const Click clicks[] = {{mbYes, "Yes", mrYes}, {mbOK, "OK", mrOk},       {mbAbort, "Abort", mrAbort},
                            {mbAll, "All", mrAll}, {mbPopravi, "Popravi", mrRetry}, {mbRetry, "Retry", mrRetry}};
    for (const Click &c : clicks) {
        std::unique_ptr<TMessageForm> form(CreateMessageForm(QStringLiteral("x"), mtError, c.button | mbCancel));
        form->show();
        auto *button = form->findChild<QPushButton *>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(form->result(), c.result) << c.name;
    }
}

TEST_F(MessageDialog, LayoutIconTextAndButtons)
{
    std::unique_ptr<TMessageForm> warning(CreateMessageForm(QStringLiteral("Short text"), mtWarning, mbYes | mbNo));
    const auto *image = warning->findChild<QLabel *>(QStringLiteral("Image"));
    const auto *message = warning->findChild<QLabel *>(QStringLiteral("Message"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(image->size(), QSize(32, 32));
    EXPECT_GT(message->x(), image->x() + 32);
    EXPECT_GE(message->height(), 32);
    EXPECT_TRUE(warning->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(message->text(), QStringLiteral("Short text"));
    // The buttons stand under the text, centred, inside the window.
    const auto *yes = warning->findChild<QPushButton *>(QStringLiteral("Yes"));
    const auto *no = warning->findChild<QPushButton *>(QStringLiteral("No"));
    EXPECT_GT(yes->y(), message->y() + message->height());
    EXPECT_LT(yes->x() + yes->width(), no->x());
    EXPECT_NEAR(yes->x(), warning->width() - (no->x() + no->width()), 1);
    EXPECT_LE(no->y() + no->height(), warning->height());

    std::unique_ptr<TMessageForm> custom(CreateMessageForm(QStringLiteral("Short text"), mtCustom, TMsgDlgButtons(mbOK)));
    EXPECT_EQ(custom->findChild<QLabel *>(QStringLiteral("Image")), nullptr);

    // A long text wraps within half the screen; a long word does not wrap and widens it.
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    std::unique_ptr<TMessageForm> wrapped(
        CreateMessageForm(QStringLiteral("word ").repeated(200), mtInformation, TMsgDlgButtons(mbOK)));
    EXPECT_LE(wrapped->findChild<QLabel *>(QStringLiteral("Message"))->width(), half);
    std::unique_ptr<TMessageForm> wide(
        CreateMessageForm(QStringLiteral("x").repeated(400), mtInformation, TMsgDlgButtons(mbOK)));
    EXPECT_GT(wide->findChild<QLabel *>(QStringLiteral("Message"))->width(), half);
    EXPECT_GT(wide->width(), half);
}

TEST_F(MessageDialog, CountAndListChooseTheButtons)
{
    std::unique_ptr<TMessageForm> form(
        CreateMessageForm(QStringLiteral("x"), mtCustom, TMsgDlgButtons(mbOK), 1, {mbNo, mbYes, mbAll}));
    EXPECT_EQ(buttonNames(*form), (QStringList{"No=&No", "Yes=&Yes"}));
}

TEST_F(MessageDialog, UnattendedAnswersWithoutWaiting)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Replace the file?"), mtConfirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Only ignore"), mtWarning, TMsgDlgButtons(mbIgnore)), mrIgnore);
    EXPECT_EQ(ShowMessageDialogPos(QStringLiteral("Help only"), mtCustom, TMsgDlgButtons(mbHelp), 10, 10), mrNone);
    ScriptMessageDialogAnswers({mrNo, mrCancel});
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Scripted one"), mtConfirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Scripted two"), mtError, mbOK | mbCancel), mrCancel);
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Default again"), mtError, mbOK | mbCancel), mrOk);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Confirmation] Replace the file? [Yes, No] -> Yes"), std::string::npos) << err;
    EXPECT_NE(err.find("Scripted two [OK, Cancel] -> Cancel"), std::string::npos) << err;
    EXPECT_EQ(TakeUnattendedMessages(), (QStringList{"Replace the file?", "Only ignore", "Help only", "Scripted one",
                                                     "Scripted two", "Default again"}));
}

TEST_F(MessageDialog, ADestructiveQuestionDefaultsToNo)
{
    std::unique_ptr<TMessageForm> form(
        CreateMessageForm(QStringLiteral("Delete?"), mtConfirmation, mbYes | mbNo, 0, {}, false, mbNo));
    EXPECT_TRUE(form->findChild<QPushButton *>(QStringLiteral("No"))->isDefault());
    EXPECT_FALSE(form->findChild<QPushButton *>(QStringLiteral("Yes"))->isDefault());
    form->show();
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_EQ(form->result(), mrNo);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowDestructiveQuestion(QStringLiteral("BRISANJE ?"), mtWarning), mrNo);
    EXPECT_EQ(ShowMessageDialogDefault(QStringLiteral("Stop?"), mtConfirmation, mbOK | mbCancel, mbCancel), mrCancel);
    // A default the set does not hold leaves the set's own.
    EXPECT_EQ(ShowMessageDialogDefault(QStringLiteral("Go?"), mtConfirmation, mbYes | mbNo, mbCancel), mrYes);
    ScriptMessageDialogAnswers({mrYes});
    EXPECT_EQ(ShowDestructiveQuestion(QStringLiteral("BRISANJE ?")), mrYes);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Warning] BRISANJE ? [Yes, No] -> No"), std::string::npos) << err;
}

TEST_F(MessageDialog, ScriptedTextsAreTypedOneFieldAtATime)
{
    ScriptDialogTexts({QStringLiteral("Novak"), QStringLiteral("razlog")});
    EXPECT_EQ(TakeScriptedDialogText(), "Novak");
    EXPECT_EQ(TakeScriptedDialogText(), "razlog");
    EXPECT_EQ(TakeScriptedDialogText(), QString());
    ScriptDialogTexts({QStringLiteral("x")});
    ClearMessageDialogScript();
    EXPECT_EQ(TakeScriptedDialogText(), QString());
    ScriptMessageDialogAnswers({mrOk});
    EXPECT_TRUE(MessageDialogAnswersUnattended());
}

TEST_F(MessageDialog, RefreshToolCopyTakesWindows1250AndSpeaksSlovenian)
{
    ::testing::internal::CaptureStderr();
    const QByteArray text = "NAPAKA \r\nTabela \x8A\x9A\x9E ne obstaja";
    EXPECT_EQ(rfs::ShowMessageDialog(text, mtWarning, mbYes | mbNo), mrYes);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(QString::fromLocal8Bit(err).indexOf(QStringLiteral("[Da, Ne] -> Yes")), -1) << err;
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("NAPAKA \r\nTabela Ššž ne obstaja")});
}
