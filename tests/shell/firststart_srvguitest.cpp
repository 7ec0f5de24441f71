// The first start of a new user, offscreen, against the test servers: no account, so the program
// offers the wizard; the express wizard makes a POP3 account from address and password with the
// provider list; the account shows in the window's account menus and "Alle empfangen" fetches its
// mail. Then "Konten" from the ribbon adds an IMAP account, which appears in the folder tree.
#include "support/TestTime.h"
#include "ShellRoadFixture.h"
#include "transport/ServerTestUtil.h"
#include "transport/TestAccounts.h"

#include "contacts/TfmXEDialogvCard.h"
#include "core/AccountTable.h"
#include "platform/IniFile.h"
#include "shell/actions/AccountActions.h"
#include "store/SpoolStore.h"
#include "transport/OnlineState.h"
#include "transport/accounts/TfmAccountAddExpress7.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/receive/TfmMainReceiptWindow.h"
#include "transport/rules/SpamDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QListWidget>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Runs the program as a user without accounts and plays that user's part in its dialogs. SetUp
// writes the user's folder and a provider list for the test domain, points the mail host name at
// the test server and installs a hook that answers questions. The test then starts the window and
// arms driveExpressWizard before each step that opens the wizard, because the code behind a modal
// dialog can only be reached from its event loop. TearDown waits for background work, closes the
// window and takes back the global overrides.
class FirstStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        // Without servers nothing global has been changed yet, and TearDown returns early on the
        // same condition.
        if (!srv)
            return;
        EnsureDataModule();
        failOnReplacedHandlers();
        base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nDoLastNode=0\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        domain = srv->aliasDomains.value(0);
        host = QStringLiteral("mail.") + domain;
        // The wizard takes the server name from the provider list, so mail.<domain> has to lead to
        // the test server's address without a DNS entry.
        Platform::NetStream::setHostAliases({{host, srv->address}});
        // The provider list knows the test domain: its servers by name, TLS on every port.
        QFile list(GetProviderFileName());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The host fills %2 for all three protocols. OnlyName="1" goes with the sign-in name
        // checked later: the part before the @, not the whole address.
        list.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Provider>\n  <item Provider=\"%1\" sIMAP=\"%2\" sPOP3=\"%2\" sSMTP=\"%2\" "
                                  "sIPort=\"993\" sPPort=\"995\" sSPort=\"465\" OnlySSL=\"1\" OnlyName=\"1\"/>\n</Provider>\n")
                       .arg(domain, host)
                       .toUtf8());
        SetSystemOnlineOverride(true);
        ResetAccountsHint();
        // Stays installed for the whole test and records each question, so failures can print what
        // was asked. An input box gets "Nutzerin", which later becomes the name of the card file;
        // other questions get Yes if they offer it, else OK.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            if (q.kind == DialogQuestion::Kind::InputQuery)
                return DialogAnswer{mrOk, false, QStringLiteral("Nutzerin")};
            return DialogAnswer{q.buttons & mbYes ? int(mrYes) : int(mrOk), false, {}};
        });
    }
    void TearDown() override
    {
        if (!srv)
            return;
        // The spool thread has to be finished before the receipt window and the main window are
        // taken down.
        waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000);
        delete fmMainReceiptWindow;
        // w is still null if the test was skipped or failed before it made the window.
        if (w)
            w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        w.reset();
        Platform::NetStream::setHostAliases({});
        SetSystemOnlineOverride(std::nullopt);
        leaveStartedProgram();
    }

    // Fills the express wizard once it is the modal window, and takes the account.
    void driveExpressWizard(const QString &user, bool imap)
    {
        // Owned by the window, so a timer whose wizard never appears goes away with it. The window
        // therefore has to exist before this is called.
        auto *timer = new QTimer(w.get());
        timer->setInterval(20);
        // user and imap are captured by value, since the timer fires after this function has
        // returned.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, user, imap, this] {
            auto *wizard = qobject_cast<TfmAccountAddExpress7 *>(QApplication::activeModalWidget());
            // Another modal window, or none yet, just means another try 20 ms later.
            if (!wizard)
                return;
            // Stopped before the wizard is touched, so an event loop run by Check() or Take()
            // cannot start a second pass over the same dialog.
            timer->stop();
            timer->deleteLater();
            wizard->eCreateAddress->setText(user + QLatin1Char('@') + domain);
            wizard->eCreatePassword->setText(srv->password);
            wizard->eCreateSignOn->setText(QStringLiteral("Neue Nutzerin"));
            wizard->Check();
            // isVisibleTo asks whether the panel would show within the wizard, whatever the state
            // of the wizard itself. If the servers were not found, the wizard is rejected, as
            // otherwise its modal loop would keep the test waiting.
            if (!wizard->pnlServer->isVisibleTo(wizard)) {
                ADD_FAILURE() << "no servers shown: " << questions.join(u'|').toStdString();
                wizard->reject();
                return;
            }
            wizard->cbDoIMAP->setChecked(imap);
            // Taken before Take(), while the filled fields are still on screen.
            wizardShot = wizard->grab();
            wizard->Take();
        });
        timer->start();
    }

    // Declared first and so destroyed last, after the window and everything else that may use its
    // folders.
    CoreTestEnv core;
    const TestServers::Info *srv = nullptr;
    QString base, domain, host;
    std::unique_ptr<TfmBrisel> w;
    QStringList questions;
    QPixmap wizardShot;
};

// Gives the texts in menu order. A menu that does not exist gives an empty list, so a caller that
// polls simply goes on waiting.
QStringList menuEntries(TfmBrisel *w, const char *name)
{
    QStringList out;
    if (QMenu *menu = w->findChild<QMenu *>(QLatin1String(name)))
        for (QAction *a : menu->actions())
            out << a->text();
    return out;
}

} // namespace

TEST_F(FirstStart, NoAccountWizardAccountReceives)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    // Two messages with different Message-IDs are on the server before the account exists; the
    // count of the inbox later has to grow by exactly these two.
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, "From: Anna <anna@tolvar.test>\r\nTo: " + user.toUtf8() + "@" + domain.toUtf8()
                                                      + "\r\nSubject: Willkommen " + QByteArray::number(i) + "\r\nMessage-ID: <first-"
                                                      + user.toUtf8() + QByteArray::number(i) + "@tolvar.test>\r\n\r\nHallo\r\n"));
    // The flag is global, so a value left by an earlier program run in this process must not reach
    // the new window.
    ShuttingDown = false;
    w = std::make_unique<TfmBrisel>();
    ASSERT_TRUE(startProgram(*w));
    ASSERT_TRUE(Konten.empty());
    ASSERT_TRUE(QFileInfo::exists(GetProviderFileName()));

    // As main() does once the window shows: no account, so the wizard is offered and taken.
    driveExpressWizard(user, false);
    // The timer is already armed, so it finds the wizard whether it opens inside this call or
    // later from the event loop.
    OfferAccountWizardAtStart(w.get());
    ASSERT_TRUE(waitScaled([] { return Konten.size() == 1; }, 20000)) << questions.join(u'|').toStdString();
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_TRUE(questions.first().contains(QStringLiteral("Sie haben noch kein Internetkonto")));
    const TKonto k = Konten[0];
    EXPECT_EQ(k.AccountName, user);
    EXPECT_EQ(k.Username, user) << "the provider takes the local part";
    EXPECT_EQ(k.HostPop3, host);
    EXPECT_EQ(k.HostPop3Port, QStringLiteral("995"));
    EXPECT_EQ(k.SignOn, QStringLiteral("Neue Nutzerin"));
    EXPECT_FALSE(wizardShot.isNull());
    wizardShot.save(QStringLiteral("firststart-wizard.png"));
    // The window's account menus know it (1153/128 after the wizard).
    ASSERT_TRUE(waitScaled([this, user] { return menuEntries(w.get(), "MenuPopThreadOne").contains(user); }, 5000));

    // "Alle empfangen" fetches its mail into the inbox (beside the program's greeting).
    const int before = liveRecords(NodeInbox);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 1);
    QAction *all = w->findChild<QAction *>(QStringLiteral("cPopThread"));
    ASSERT_TRUE(all && all->isEnabled());
    all->trigger();
    // The window is a global pointer set by the action; the waits below dereference it, so the
    // test has to stop here if it is null.
    ASSERT_NE(fmMainReceiptWindow, nullptr);
    ASSERT_TRUE(waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000));
    // The end of the transfer is not enough: the spool thread may still be filing messages, and
    // counting now could miss some of them.
    ASSERT_TRUE(waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000));
    EXPECT_EQ(liveRecords(NodeInbox), before + 2);

    // "Konten" in the ribbon opens the account list; a new IMAP account appears in the folder tree.
    QAction *accounts = w->findChild<QAction *>(QStringLiteral("aShowAccounts"));
    ASSERT_TRUE(accounts && accounts->isEnabled());
    accounts->trigger();
    ASSERT_TRUE(fmXESettingsAccount7 && fmXESettingsAccount7->isVisible());
    ASSERT_EQ(fmXESettingsAccount7->lvAccounts->topLevelItemCount(), 1);
    EXPECT_EQ(fmXESettingsAccount7->lvAccounts->topLevelItem(0)->text(2), QStringLiteral("POP3"));
    const QString second = TestServers::reserveUser();
    ASSERT_FALSE(second.isEmpty());
    driveExpressWizard(second, true);
    fmXESettingsAccount7->NewExpress();
    // Checked without a wait, so NewExpress() has to return only after the wizard has taken the
    // account. The folder node below may come later and is polled for.
    ASSERT_EQ(Konten.size(), 2u);
    EXPECT_EQ(Konten[1].ServerType, 1);
    ASSERT_TRUE(waitScaled([second] { return FindKontoFolderNode(FolderTree, second, 0) != nullptr; }, 5000));
    EXPECT_EQ(fmXESettingsAccount7->lvAccounts->currentItem()->text(0), second) << "the new account selected";
    EXPECT_TRUE(fmXESettingsAccount7->grab().save(QStringLiteral("firststart-accounts.png")));

    // "Visitenkarte": the address book's card dialog, started with the account's address; its file
    // is kept under the account's name.
    fmXESettingsAccount7->SelectAccountByName(user);
    QAction *card = fmXESettingsAccount7->findChild<QAction *>(QStringLiteral("aBusinessCard"));
    ASSERT_TRUE(card && card->isVisible() && card->isEnabled());
    QString shownAddress;
    // Fires in the dialog's own event loop, which card->trigger() runs. The captured locals are
    // still alive then, because trigger() returns only once the dialog is closed.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfmXEDialogvCard *>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda. shownAddress then stays empty and the
        // comparison after the trigger fails too.
        ASSERT_TRUE(dialog);
        shownAddress = dialog->eMail->text();
        dialog->FN->setText(QStringLiteral("Neue Nutzerin"));
        dialog->aOk->click();
    });
    card->trigger();
    EXPECT_EQ(shownAddress, user + QLatin1Char('@') + domain);
    // The options keep the path under the account's name, while the file itself is named after the
    // hook's answer "Nutzerin", not after the full name "Neue Nutzerin" typed into the card.
    const QString cardFile = OptionsIni->readString(QStringLiteral("vCard"), user);
    EXPECT_TRUE(cardFile.endsWith(QLatin1String("/Nutzerin.vcf")) && QFileInfo::exists(cardFile)) << cardFile.toStdString();

    // "Hilfe Online" on both pages, with the help context of the page shown.
    QAction *help = fmXESettingsAccount7->findChild<QAction *>(QStringLiteral("aHelp"));
    ASSERT_TRUE(help && help->isEnabled());
    EXPECT_TRUE(fmXESettingsAccount7->tbAccounts->actions().contains(help));
    EXPECT_EQ(fmXESettingsAccount7->helpContext(), 4060);
    // The same action sits on both toolbars, and the help context follows the page: 4060 on page
    // 0, 4030 on page 1. Page 0 is restored for the account list steps that follow.
    fmXESettingsAccount7->pcPages->setCurrentIndex(1);
    EXPECT_TRUE(fmXESettingsAccount7->tbSignature->actions().contains(help));
    EXPECT_EQ(fmXESettingsAccount7->helpContext(), 4030);
    fmXESettingsAccount7->pcPages->setCurrentIndex(0);

    // "Spam-Filter" (POP3 rows only): the blacklist settings of the account, stored on OK.
    QAction *spam = fmXESettingsAccount7->findChild<QAction *>(QStringLiteral("aSpamFilter"));
    ASSERT_TRUE(spam && spam->isVisible());
    // The action has to follow the selected row: disabled on the IMAP account, enabled again once
    // the POP3 account is selected.
    fmXESettingsAccount7->SelectAccountByName(second);
    EXPECT_FALSE(spam->isEnabled()) << "not for an IMAP account";
    fmXESettingsAccount7->SelectAccountByName(user);
    ASSERT_TRUE(spam->isEnabled());
    QStringList ticked;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfmXEDialogSpamCheck *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Spamprüfung bearbeiten"));
        // The choice of level sets the ticks in the list, so it has to come before the loop that
        // collects them.
        dialog->rgServer->button(1)->click(); // "Aggressiv"
        for (int i = 0; i < dialog->cbBlackList->count(); ++i)
            if (dialog->cbBlackList->item(i)->checkState() == Qt::Checked)
                ticked << dialog->cbBlackList->item(i)->text();
        dialog->cbDoCheck->setChecked(true);
        dialog->EIdentifier->setText(QStringLiteral("[WERBUNG]"));
        dialog->grab().save(QStringLiteral("firststart-spam.png"));
        dialog->bOk->click();
    });
    spam->trigger();
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("Spamhaus SBL+XBL"), QStringLiteral("SpamCop"), QStringLiteral("CBL")}));
    // Reads the saved file with a separate parser, so the values must be on disk once the dialog
    // has closed, not just in the program's memory. Interpolation is off, so a % in a value stays
    // plain text, and strict=False accepts repeated sections or keys. The three ticked lists have
    // to appear as their zone names in list order, joined by commas: "SpamCop" becomes
    // bl.spamcop.net.
    EXPECT_EQ(runPython(QStringLiteral("import sys, configparser\n"
                                       "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                                       "c.optionxform = str\n"
                                       "c.read(sys.argv[1], encoding='cp1252')\n"
                                       "s = c['SPAM ' + sys.argv[2]]\n"
                                       "print(s['Check'], s['Identifier'], s['DNSBLACKLIST'])\n"),
                        {OptionsIni->fileName(), user}),
              QStringLiteral("1 [WERBUNG] sbl-xbl.spamhaus.org,bl.spamcop.net,cbl.abuseat.org"));
}
