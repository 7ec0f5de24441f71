/*
 * Drives the password dialogs and the service prompts built on them, checking masking, refused
 * input and the text handed back to the caller. Dialogs shown with show() are operated directly,
 * while a Messages object collects the message boxes they raise. A service prompt blocks its
 * caller until it is closed, so whenPasswordShown must be called before it to leave a timer that
 * answers from inside the event loop. The last tests look at the footer of a real message box and
 * at the length limit of the new password.
 */
#include "support/TestTime.h"
#include "ShellTestEnv.h"

#include "core/uToolsCompStyle.h"
#include "shell/app/ShellServices.h"
#include "shell/settings/PasswordDialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

// Runs action on the next modal dialog of that name once it is shown.
void whenPasswordShown(const QString &name, std::function<void(QDialog *)> action)
{
    // On the heap because it has to outlive this call: the dialog appears only later.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // No modal dialog yet, another one or one not visible: the next tick looks again.
        if (!dialog || dialog->objectName() != name || !dialog->isVisible())
            return;
        // Stopped before the action, which may let events run; another tick would then start it a
        // second time. deleteLater is needed because this lambda belongs to the timer and is still
        // running.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

QPushButton *okButton(QDialog *d)
{
    return d->findChild<QPushButton *>(QStringLiteral("aOk"));
}

// While it lives, each message box is answered with OK and its text kept. The hook holds a pointer
// to this object, so the destructor must take it out again.
struct Messages
{
    QStringList texts;
    Messages()
    {
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            texts << q.text;
            return DialogAnswer{mrOk, false, {}};
        });
    }
    ~Messages() { NkDlg::setTestHook({}); }
};

} // namespace

TEST(Passwords, EmptyFieldsKeepTheDialogsOpen)
{
    Messages messages;
    TfmXEDialogPassWord word;
    TfmXEDialogPassWortMessage account;
    TfmXEDialogPasswNew fresh;
    for (QDialog *d : {static_cast<QDialog *>(&word), static_cast<QDialog *>(&account), static_cast<QDialog *>(&fresh)}) {
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        EXPECT_FALSE(d->findChild<QCheckBox *>(QStringLiteral("cbShowPlain"))->isChecked());
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        okButton(d)->click();
        // Visibility is the real proof here: a result of 0 is also what a rejected dialog has.
        EXPECT_TRUE(d->isVisible()) << d->objectName().toStdString();
        EXPECT_EQ(d->result(), 0);
    }
    // Three clicks on OK but one text: only one of the dialogs says what is missing, the other two
    // just stay open.
    EXPECT_EQ(messages.texts, QStringList{"Passwort fehlt"});
    EXPECT_EQ(word.windowTitle(), QStringLiteral("Passwort eingeben"));
    EXPECT_EQ(account.windowTitle(), QStringLiteral("Passwort für das Konto"));
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Passworteingabe"));

    // "Klartext anzeigen" unmasks both fields at once.
    fresh.cbShowPlain->setChecked(true);
    EXPECT_EQ(fresh.EditPassword->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(fresh.EditPasswordAgain->echoMode(), QLineEdit::Normal);
}

TEST(Passwords, NewPasswordMustBeRepeatedExactly)
{
    Messages messages;
    TfmXEDialogPasswNew fresh;
    // Both the tick and the text are set beforehand so that show() has something to reset.
    fresh.cbShowPlain->setChecked(true);
    fresh.EditPassword->setText(QStringLiteral("alt"));
    fresh.show(); // showing empties the fields and masks them again
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    EXPECT_TRUE(fresh.EditPassword->text().isEmpty());
    EXPECT_FALSE(fresh.cbShowPlain->isChecked());
    QTest::keyClicks(fresh.EditPassword, QStringLiteral("Geheim"));
    // Differs from the first field only in the case of one letter, so the comparison must be
    // case-sensitive.
    QTest::keyClicks(fresh.EditPasswordAgain, QStringLiteral("geheim"));
    okButton(&fresh)->click();
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_EQ(messages.texts, QStringList{"Passwort Wiederholung falsch"});
    // Only the repetition is typed again; that OK now accepts shows that the first field kept its
    // text after the refusal.
    fresh.EditPasswordAgain->setText(QStringLiteral("Geheim"));
    okButton(&fresh)->click();
    EXPECT_EQ(fresh.result(), QDialog::Accepted);
    EXPECT_EQ(fresh.takePassword(), QStringLiteral("Geheim"));
    EXPECT_TRUE(fresh.EditPassword->text().isEmpty()); // not left in the field
    EXPECT_TRUE(fresh.EditPasswordAgain->text().isEmpty());
}

TEST(Passwords, PromptsAnswerThroughTheHookFromAnyThread)
{
    ShellTestEnv env;
    ScopedShellServices services;
    // Closed by the window's close button: nothing.
    whenPasswordShown(QStringLiteral("fmXEDialogPassWord"), [](QDialog *d) { d->close(); });
    // This comparison holds for a null and for an empty string alike, whereas the new password
    // below reports a closed dialog as an empty optional.
    EXPECT_EQ(Services().askPassword(), QString());
    whenPasswordShown(QStringLiteral("fmXEDialogPasswNew"), [](QDialog *d) { d->close(); });
    EXPECT_EQ(Services().askNewPassword(), std::nullopt);

    // From a worker: the dialog runs on the GUI thread and the worker gets the text.
    QThread *shownOn = nullptr;
    // Set up on the GUI thread before the worker starts, since the timer fires in the event loop
    // of the thread that made it.
    whenPasswordShown(QStringLiteral("fmXEDialogPassWord"), [&](QDialog *d) {
        shownOn = d->thread();
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("editPasswort")), QStringLiteral("s3cret"));
        okButton(d)->click();
    });
    QString answer;
    bool done = false;
    std::thread worker([&] {
        answer = Services().askPassword();
        done = true;
    });
    // The GUI thread must keep handling events here; going straight to join() would block the
    // thread the dialog needs, and neither would ever finish.
    waitScaled([&] { return done; }, 10000);
    worker.join();
    // Read after join(), which guarantees that the worker's write is visible here.
    EXPECT_EQ(answer, QStringLiteral("s3cret"));
    EXPECT_EQ(shownOn, qApp->thread());

    // The account prompt belongs to the main window and shows the caller's label.
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    whenPasswordShown(QStringLiteral("fmXEDialogPassWortMessage"), [&](QDialog *d) {
        EXPECT_EQ(d->parentWidget(), w.get());
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("LPasswort"))->text(), QStringLiteral("Passwort für Konto: Arbeit"));
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("editPasswort")), QStringLiteral("konto-pw"));
        okButton(d)->click();
    });
    EXPECT_EQ(Services().askAccountPassword(QStringLiteral("Passwort für Konto: Arbeit")), std::optional<QString>(QStringLiteral("konto-pw")));
}

// Every message box of the program ends with "Tolvar Mailclient" and the links "Homepage" and "FAQ".
TEST(Passwords, MessageBoxesShowTheFooterLinks)
{
    ShellTestEnv env;
    ScopedShellServices services;
    QString footer;
    // Queued first because messageBox returns only after the box is closed. If the label is not
    // found, footer stays empty and the checks below fail.
    QTimer::singleShot(0, [&footer] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("lblFooter")))
            footer = label->text();
        box->close();
    });
    Services().messageBox(QStringLiteral("Eine Frage"), MsgKind::Information, mbOK);
    EXPECT_TRUE(footer.startsWith(QStringLiteral("Tolvar Mailclient"))) << footer.toStdString();
    EXPECT_TRUE(footer.contains(QStringLiteral(">Homepage</a>"))) << footer.toStdString();
    EXPECT_TRUE(footer.contains(QStringLiteral("/faq\">FAQ</a>"))) << footer.toStdString();
}

// "Passworteingabe" takes at most the 30 characters a folder password keeps.
TEST(Passwords, NewPasswordFieldsTakeThirtyCharacters)
{
    ShellTestEnv env;
    TfmXEDialogPasswNew dialog;
    dialog.show();
    for (QLineEdit *field : {dialog.EditPassword, dialog.EditPasswordAgain}) {
        // Forty keys are typed and the first thirty stay; the surplus is dropped without
        // disturbing them.
        QTest::keyClicks(field, QString(40, QLatin1Char('k')));
        EXPECT_EQ(field->text(), QString(30, QLatin1Char('k')));
    }
}
