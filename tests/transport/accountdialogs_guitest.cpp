// The account dialogs without servers: one name check, renaming with the account's files, deleting
// one of two accounts that share an address, the detailed wizard's password repetition and its
// duplicates, the express wizard on a provider list, the export's question and the first-account hint.
#include "core/CoreTestEnv.h"

#include "core/AccountTable.h"
#include "core/AccountsFile.h"
#include "core/MessageCipher.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "transport/accounts/AccountRecords.h"
#include "transport/accounts/TfmAccountAddExpress7.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/accounts/TfmXESettingsAccountEdit.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace {

// Keeps the shared state of the account dialogs fresh for each test: the account table Konten, the
// global OptionsIni, the test hook that answers questions in place of a user, and the account list
// window. A test fills `answers` before it triggers a dialog and reads `questions` afterwards.
// Tests that need file names or typed input back from a dialog install a hook of their own, which
// replaces this one and is removed by the same TearDown.
class AccountDialogs : public ::testing::Test
{
protected:
    // The folder has to exist before anything is written to it, because Options9.ini and the files
    // made by touch() lie directly in it.
    void SetUp() override
    {
        QDir().mkpath(GetMailRootFolder());
        Konten.clear();
        // The hint remembers within the process that it was switched off, so a test that answered
        // it that way would silence it for the tests that follow.
        ResetAccountsHint();
        // Each question's text is recorded first, then the first entry of `answers` whose key
        // occurs in the text decides. Entries are not used up, so one entry answers every later
        // question that contains its key. With no match the reply is Yes if the question has a Yes
        // button, otherwise OK.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            for (auto it = answers.begin(); it != answers.end(); ++it)
                if (q.text.contains(it->first))
                    return it->second;
            return DialogAnswer{q.buttons & mbYes ? int(mrYes) : int(mrOk), false, {}};
        });
        // The fixture owns the object and OptionsIni merely points to it, which is why TearDown
        // resets the global before `options` is destroyed.
        options = std::make_unique<Platform::IniFile>(GetMailRootFolder() + QStringLiteral("Options9.ini"));
        OptionsIni = options.get();
    }
    // The hook goes first because its lambda refers to members of this fixture, or to locals of a
    // test that has already returned. The list window is deleted last through its global pointer;
    // deleting null is harmless, so tests that open no window need nothing special.
    void TearDown() override
    {
        NkDlg::setTestHook({});
        OptionsIni = nullptr;
        Konten.clear();
        delete fmXESettingsAccount7;
    }

    // Builds a record that differs from NewAccountRecord() just in the fields the tests look at.
    // The user name equals the address, and the password is the same for all accounts. Nothing is
    // added to Konten or saved here; the caller decides between AddAccount, which can refuse the
    // record, and a plain push_back, which checks nothing.
    static TKonto account(const QString &name, const QString &address, bool imap = false)
    {
        TKonto k = NewAccountRecord();
        k.AccountName = name;
        k.Address = address;
        k.Username = address;
        k.Password = QStringLiteral("geheim");
        // ServerType 1 stands for IMAP and 0 for POP3. The conditional that follows picks the
        // field to assign to, so one host is set and the other keeps its default.
        k.ServerType = imap ? 1 : 0;
        (imap ? k.HostIMAP : k.HostPop3) = QStringLiteral("mail.example.test");
        return k;
    }
    // ASSERT_TRUE returns from this helper alone: if the file cannot be opened the test is marked
    // as failed but runs on after the call.
    static void touch(const QString &name, const QByteArray &bytes = "x")
    {
        QFile f(GetMailRootFolder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads the names back from the accounts file, so a change that was made in memory but not
    // saved shows up as a difference. As a side effect Konten is replaced by the file's contents;
    // take references into Konten after this call, not before it.
    static QStringList namesInFile()
    {
        LoadAccountsXML();
        QStringList names;
        for (const TKonto &k : Konten)
            names << k.AccountName;
        return names;
    }

    // Members are destroyed in reverse order, so the environment declared first outlives the ini
    // file object that works inside it.
    CoreTestEnv env;
    std::unique_ptr<Platform::IniFile> options;
    QStringList questions;
    QList<std::pair<QString, DialogAnswer>> answers;
};

// Two kinds of entry: the `item` is matched by its mail domain and carries full host names, while
// the `domain` entry carries host prefixes that are completed with the user's own domain, such as
// pop3 and meinefirma.test to pop3.meinefirma.test. The first has no port for incoming mail, so
// the wizard has to supply that itself.
QString providerFile()
{
    return QStringLiteral(
        "<?xml version=\"1.0\"?>\n<Provider>\n"
        "  <item Provider=\"nursicher.test\" sIMAP=\"imap.nursicher.test\" sPOP3=\"pop.nursicher.test\" sSMTP=\"smtp.nursicher.test\" "
        "sSPort=\"465\" OnlySSL=\"1\" OnlyName=\"1\"/>\n"
        "  <domain Provider=\"Hoster A\" sPOP3=\"pop3\" sIMAP=\"imap\" sSMTP=\"smtp\" sSPort=\"587\"/>\n"
        "</Provider>\n");
}

} // namespace

TEST_F(AccountDialogs, OneCheckForAccountNames)
{
    // Put straight into the table without a file, since the name check compares with Konten in
    // memory.
    Konten.push_back(account(QStringLiteral("Privat Konto"), QStringLiteral("a@example.test")));
    struct Case
    {
        QString name;
        bool ok;
    } const cases[] = {
        {QStringLiteral("Arbeit"), true},
        {QStringLiteral("anna@example.test"), true},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("x..y"), false},
        {QStringLiteral("mit\tTab"), false},
        {QStringLiteral("1Konto"), false},
        {QStringLiteral(" vorn"), false},
        {QString(), false},
        {QStringLiteral("privat konto"), false}, // another account's name, case aside
        {QStringLiteral("Privat_Konto"), false}, // the same element of the IMAP settings
    };
    // AccountNameProblem returns the text of the problem, and an empty text means the name can be
    // used. The refused cases cover path characters, a double dot, a control character, a leading
    // digit, a leading blank and the empty name, followed by two clashes with the account above.
    for (const Case &c : cases)
        EXPECT_EQ(AccountNameProblem(c.name).isEmpty(), c.ok) << c.name.toStdString();
    // The second argument is the row to leave out of the comparison. Without it an account saved
    // under its unchanged name would collide with itself.
    EXPECT_TRUE(AccountNameProblem(QStringLiteral("Privat Konto"), 0).isEmpty()) << "its own name";
}

TEST_F(AccountDialogs, RenameMovesTheOwnFilesOrIsRefused)
{
    QString error;
    ASSERT_TRUE(AddAccount(account(QStringLiteral("Alt"), QStringLiteral("a@example.test")), &error)) << error.toStdString();
    // Each file holds its own old name as its contents, so that after the rename the contents tell
    // which file ended up where.
    for (const QString &f : AccountOwnFiles(QStringLiteral("Alt")))
        touch(f, f.toUtf8());
    // Written out before the rename, so that the section is on disk as well as in the OptionsIni
    // object when UpdateAccount runs.
    OptionsIni->writeString(QStringLiteral("SPAM Alt"), QStringLiteral("Active"), QStringLiteral("1"));
    OptionsIni->updateFile();

    // A copy is edited and handed over, so Konten[0] still holds the old name while UpdateAccount
    // compares the two and can stay as it is when the rename is refused.
    TKonto renamed = Konten[0];
    renamed.AccountName = QStringLiteral("Neu");
    ASSERT_TRUE(UpdateAccount(0, renamed, &error)) << error.toStdString();
    // The two lists are compared by index, so AccountOwnFiles has to return its names in the same
    // order for any account. For example Neu.ids must exist and still contain the text "Alt.ids".
    const QStringList before = AccountOwnFiles(QStringLiteral("Alt")), after = AccountOwnFiles(QStringLiteral("Neu"));
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_FALSE(QFile::exists(GetMailRootFolder() + before[i])) << before[i].toStdString();
        QFile moved(GetMailRootFolder() + after[i]);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << after[i].toStdString();
        EXPECT_EQ(moved.readAll(), before[i].toUtf8()); // the same file, not a new one
    }
    // A second object reads the file from disk, so the check does not depend on what OptionsIni
    // holds in memory.
    Platform::IniFile ini(GetMailRootFolder() + QStringLiteral("Options9.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("SPAM Neu"), QStringLiteral("Active")), QStringLiteral("1"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("SPAM Alt")));
    EXPECT_EQ(namesInFile(), QStringList{QStringLiteral("Neu")});

    // A file of the new name is there already: nothing moves, the name stays.
    touch(QStringLiteral("Dritt.ids"));
    // Taken afresh, because namesInFile() has just reloaded the table.
    renamed = Konten[0];
    renamed.AccountName = QStringLiteral("Dritt");
    // One occupied target is enough to refuse the whole rename. Neu.ids must still be in place and
    // the saved name must still be Neu, otherwise the account would have lost its files.
    EXPECT_FALSE(UpdateAccount(0, renamed, &error));
    EXPECT_TRUE(QFile::exists(GetMailRootFolder() + QStringLiteral("Neu.ids")));
    EXPECT_EQ(namesInFile(), QStringList{QStringLiteral("Neu")});
}

// Two accounts with one address: the list deletes the one of its row; its IMAP connection is closed
// and its settings go, the other account keeps everything.
TEST_F(AccountDialogs, DeleteTouchesOnlyThatAccount)
{
    QList<std::pair<quintptr, QString>> imapCommands;
    // Registers a window under the name the IMAP commands are sent to, and collects them. The
    // lambda holds `imapCommands` by reference, so the window is unregistered at the end of the
    // test while the list still exists.
    const Platform::WindowHandle main = Platform::registerWindow(
        nullptr,
        [&](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_IMAPCOMMAND)
                imapCommands.append({m.wParam, m.text()});
            return 0;
        },
        QStringLiteral("TfmBrisel"));
    QString error;
    ASSERT_TRUE(AddAccount(account(QStringLiteral("Zuhause"), QStringLiteral("anna@example.test"), true), &error));
    // The addresses differ in nothing but the case of one letter, so a deletion that looked the
    // account up by address could hit the wrong one. The first account is IMAP and the second
    // POP3.
    ASSERT_TRUE(AddAccount(account(QStringLiteral("Buero"), QStringLiteral("Anna@example.test")), &error));
    for (const QString &name : {QStringLiteral("Zuhause"), QStringLiteral("Buero")}) {
        // Both accounts get the same two kinds of settings; after the deletion one set must be
        // gone and the other untouched.
        OptionsIni->writeString(QStringLiteral("SPAM ") + name, QStringLiteral("Active"), QStringLiteral("1"));
        OptionsIni->writeString(QStringLiteral("vCard"), name, QStringLiteral("/x.vcf"));
    }
    OptionsIni->updateFile();

    TfmXESettingsAccount7 *w = AccountListWindow();
    w->show();
    ASSERT_EQ(w->lvAccounts->topLevelItemCount(), 2);
    // The deletion works on the current row, and row 0 is Zuhause, the account added first.
    w->lvAccounts->setCurrentItem(w->lvAccounts->topLevelItem(0));
    EXPECT_TRUE(w->grab().save(QStringLiteral("accounts-list.png")));
    answers.append({QStringLiteral("Konto löschen?"), DialogAnswer{mrYes, false, {}}});
    w->DeleteAccount();
    EXPECT_EQ(namesInFile(), QStringList{QStringLiteral("Buero")});
    ASSERT_EQ(w->lvAccounts->topLevelItemCount(), 1);
    EXPECT_EQ(w->lvAccounts->topLevelItem(0)->text(0), QStringLiteral("Buero"));
    // Exactly one message is expected, and it names the account by its account name rather than by
    // the address, which would fit both.
    ASSERT_EQ(imapCommands.size(), 1);
    EXPECT_EQ(imapCommands[0].first, 208u);
    EXPECT_EQ(imapCommands[0].second, QStringLiteral("Zuhause"));
    Platform::IniFile ini(GetMailRootFolder() + QStringLiteral("Options9.ini"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("SPAM Zuhause")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("vCard"), QStringLiteral("Zuhause")));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("SPAM Buero")));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("vCard"), QStringLiteral("Buero")));
    Platform::unregisterWindow(main);
}

TEST_F(AccountDialogs, DetailedWizardComparesPasswordsAndNeverReplacesAnotherAccount)
{
    QString error;
    ASSERT_TRUE(AddAccount(account(QStringLiteral("Erstes"), QStringLiteral("anna@example.test")), &error));
    TfmXESettingsAccountEdit wizard;
    wizard.show();
    wizard.eAddress->setText(QStringLiteral("anna@example.test"));
    wizard.ePassWord->setText(QStringLiteral("geheim1"));
    wizard.ePassWordAgain->setText(QStringLiteral("geheim2"));
    // The first call has to stop at the differing passwords: the page index stays 0 and the
    // message is the last question recorded.
    wizard.Manual();
    EXPECT_EQ(wizard.pcPages->currentIndex(), 0) << "a typing error in the password stays on the first page";
    EXPECT_TRUE(questions.last().contains(QStringLiteral("stimmen nicht überein")));

    wizard.ePassWordAgain->setText(QStringLiteral("geheim1"));
    wizard.Manual();
    ASSERT_EQ(wizard.pcPages->currentIndex(), 2);
    // The user name is filled in from the address on the way to this page; the test did not type
    // it.
    EXPECT_EQ(wizard.eUserName2->text(), QStringLiteral("anna@example.test"));
    wizard.eAccountName2->setText(QStringLiteral("Zweites"));
    EXPECT_TRUE(wizard.grab().save(QStringLiteral("accounts-detailed-wizard.png")));
    wizard.eHost2POP3->setText(QStringLiteral("pop.example.test"));
    // Port 110 is the plain POP3 port. It is chosen so that the saved account shows whether
    // encryption is switched on regardless of the port.
    wizard.ePort2POP3->setText(QStringLiteral("110"));
    wizard.cbServerType->setCurrentIndex(1);
    wizard.Finish();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(namesInFile(), (QStringList{QStringLiteral("Erstes"), QStringLiteral("Zweites")}));
    // Bound after namesInFile() has reloaded the table, so the fields checked here come from the
    // file. The reference must not be used after the next reload.
    const TKonto &added = Konten[1];
    EXPECT_EQ(added.Password, QStringLiteral("geheim1"));
    EXPECT_TRUE(added.DoTLS_POP) << "no password in clear on port 110";
    EXPECT_TRUE(added.DoTLS_SMTP);
    // The log of the probes is for the user's eyes only.
    const QFile::Permissions perms = QFile::permissions(GetDataFolderFile(QStringLiteral("InitAccount.txt")));
    // The mask picks out read and write rights of group and others, and nothing may remain. A file
    // with mode 0600 gives zero; with 0644 the two read bits would be left and the check fails.
    EXPECT_EQ(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());

    // A second wizard with the same name is refused.
    TfmXESettingsAccountEdit again;
    again.show();
    again.eAddress->setText(QStringLiteral("bob@example.test"));
    again.ePassWord->setText(QStringLiteral("x"));
    again.ePassWordAgain->setText(QStringLiteral("x"));
    again.Manual();
    // The same name as the account just saved apart from the first letter's case. The address is a
    // new one, so the refusal can come from the name alone.
    again.eAccountName2->setText(QStringLiteral("zweites"));
    again.Finish();
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_TRUE(questions.last().contains(QStringLiteral("Kontennamen schon vorhanden")));
    EXPECT_EQ(namesInFile().size(), 2);

    // Without an internal name the account is saved under its whole address.
    TfmXESettingsAccountEdit third;
    third.show();
    third.eAddress->setText(QStringLiteral("carl@example.test"));
    third.ePassWord->setText(QStringLiteral("x"));
    third.ePassWordAgain->setText(QStringLiteral("x"));
    third.Manual();
    ASSERT_EQ(third.pcPages->currentIndex(), 2);
    // The name field is left empty on purpose, and the wizard must not fill it at this point; the
    // address takes its place when Finish() saves.
    EXPECT_EQ(third.eAccountName2->text(), QString());
    third.eHost2POP3->setText(QStringLiteral("pop.example.test"));
    third.ePort2POP3->setText(QStringLiteral("995"));
    third.cbServerType->setCurrentIndex(1);
    third.Finish();
    EXPECT_EQ(third.result(), QDialog::Accepted);
    EXPECT_EQ(namesInFile(), (QStringList{QStringLiteral("Erstes"), QStringLiteral("Zweites"), QStringLiteral("carl@example.test")}));
}

TEST_F(AccountDialogs, ExpressWizardTakesTheProviderList)
{
    {
        // The inner block closes the file, which flushes it to disk before the wizard reads the
        // list.
        QFile f(GetProviderFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(providerFile().toUtf8());
    }
    TfmAccountAddExpress7 wizard;
    wizard.show();
    // Sent as single key presses, so the field gets to judge each character: from "K1onto2" the 1
    // and the 2 are dropped and "Konto" is left.
    QTest::keyClicks(wizard.eAccountName, QStringLiteral("K1onto2"));
    EXPECT_EQ(wizard.eAccountName->text(), QStringLiteral("Konto")) << "digits cannot be typed";
    // A display name before the address, with the name field empty.
    wizard.eCreateAddress->setText(QStringLiteral("Anna Muster <anna@nursicher.test>"));
    wizard.eCreatePassword->setText(QStringLiteral("geheim"));
    // Needed because the hook would otherwise say Yes wherever that button is offered, and this
    // path wants No.
    answers.append({QStringLiteral("Adressformat"), DialogAnswer{mrNo, false, {}}}); // go on as typed
    wizard.Check();
    // isVisibleTo asks whether the panel would show inside the wizard, whatever the state of the
    // wizard's own window. On failure the recorded questions are printed, since an unexpected
    // message is the likely reason for not getting this far.
    ASSERT_TRUE(wizard.pnlServer->isVisibleTo(&wizard)) << questions.join(QLatin1Char('|')).toStdString();
    // The text is split at the angle bracket: what stands before it becomes the sender name,
    // including the blank, and the part inside the brackets stays as the address.
    EXPECT_EQ(wizard.eCreateSignOn->text(), QStringLiteral("Anna Muster "));
    EXPECT_EQ(wizard.eCreateAddress->text(), QStringLiteral("anna@nursicher.test"));
    EXPECT_TRUE(wizard.cbSSL->isChecked());
    EXPECT_FALSE(wizard.cbSSL->isEnabled()) << "only SSL";
    EXPECT_EQ(wizard.eServerIn->text(), QStringLiteral("imap.nursicher.test"));
    // The list entry has a port for SMTP only, 465. The 993 is the wizard's own choice for IMAP
    // over SSL.
    EXPECT_EQ(wizard.eServerInPort->text(), QStringLiteral("993"));
    EXPECT_EQ(wizard.eServerOutPort->text(), QStringLiteral("465"));
    EXPECT_EQ(wizard.eCreateUsername->text(), QStringLiteral("anna")) << "the entry takes the local part";
    EXPECT_TRUE(wizard.grab().save(QStringLiteral("accounts-express-wizard.png")));
    wizard.Take();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // Reloaded from the file, so the checks below cover what Take() saved and not just what it
    // left in memory.
    LoadAccountsXML();
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].AccountName, QStringLiteral("Konto"));
    EXPECT_EQ(Konten[0].ServerType, 1);
    EXPECT_EQ(Konten[0].HostIMAP, QStringLiteral("imap.nursicher.test"));
    EXPECT_TRUE(Konten[0].Standard) << "the first account";

    // A domain the list does not know: the hosting providers, whose host prefixes take the domain.
    TfmAccountAddExpress7 hosted;
    hosted.show();
    hosted.eCreateAddress->setText(QStringLiteral("info@meinefirma.test"));
    hosted.eCreatePassword->setText(QStringLiteral("geheim"));
    bool listShown = false;
    // Check() opens the provider list as a modal dialog and does not return until that is closed.
    // The timer therefore has to be set before the call; it fires inside the dialog's own event
    // loop, ticks the first provider and presses OK.
    QTimer::singleShot(0, [&] {
        auto *list = qobject_cast<TfmXESettingsAccountProviderList *>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        // Set after the cast has succeeded. ASSERT_TRUE leaves just the lambda, so the flag tells
        // the test whether the dialog was really there.
        listShown = true;
        EXPECT_FALSE(list->btnOK->isEnabled());
        list->clbProvider->item(0)->setCheckState(Qt::Checked);
        list->btnOK->click();
    });
    hosted.Check();
    EXPECT_TRUE(listShown);
    // Turning IMAP off makes the wizard fill in the POP3 server: the prefix pop3, a dot and the
    // domain of the address.
    hosted.cbDoIMAP->setChecked(false);
    EXPECT_EQ(hosted.eServerIn->text(), QStringLiteral("pop3.meinefirma.test"));
    EXPECT_FALSE(hosted.eServerIn->isReadOnly()) << "a hosting provider's servers can be corrected";
}

TEST_F(AccountDialogs, ExportAsksBeforeWritingPasswords)
{
    QString error;
    ASSERT_TRUE(AddAccount(account(QStringLiteral("Export"), QStringLiteral("e@example.test")), &error));
    const QString path = QDir(env.rootPath()).filePath(QStringLiteral("export.xml"));
    // Refusal comes first, then consent. Both rounds write to the same path, so the file is
    // removed at the end of each; otherwise the second round could read the file of the first.
    for (bool agree : {false, true}) {
        answers = {{QStringLiteral("Passwörter"), DialogAnswer{agree ? int(mrYes) : int(mrNo), false, {}}}};
        NkDlg::setTestHook([&](const DialogQuestion &q) {
            // A save dialog is answered with the path in the third field. It is tested by kind
            // before the texts are searched, so the password answer cannot be applied to it.
            if (q.kind == DialogQuestion::Kind::SaveFile)
                return DialogAnswer{mrOk, false, path};
            for (const auto &a : answers)
                if (q.text.contains(a.first))
                    return a.second;
            return DialogAnswer{mrYes, false, {}};
        });
        TfmXESettingsAccount7 *w = AccountListWindow();
        w->show();
        w->lvAccounts->setCurrentItem(w->lvAccounts->topLevelItem(0));
        w->ExportAccount();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        // A start value that is not empty, so in the round where passwords are refused an export
        // without any item fails the check instead of passing as "no password".
        QString password = QStringLiteral("(none)");
        // Each call steps into the next child element and returns false at an end tag. The loop
        // thus walks down from the root to the item, reads its password and ends. A missing
        // attribute reads as an empty string.
        while (xml.readNextStartElement())
            if (xml.name() == QLatin1String("item"))
                password = xml.attributes().value(QLatin1String("Password")).toString();
            else
                continue;
        // The password must be empty exactly when the question was answered with No.
        EXPECT_EQ(password.isEmpty(), !agree) << password.toStdString();
        // Closed before the removal, because Windows does not delete a file that is still open.
        f.close();
        QFile::remove(path);
    }
}

TEST_F(AccountDialogs, FirstAccountHintAsksOncePerRun)
{
    // The second field of the answer is true here, unlike in the other tests. It is what keeps the
    // hint quiet: the next call returns true without asking although the table is still empty.
    NkDlg::setTestHook([this](const DialogQuestion &q) {
        questions << q.text;
        return DialogAnswer{mrNo, true, {}};
    });
    EXPECT_FALSE(CheckAccountsExist());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Sie haben noch kein Internetkonto")));
    EXPECT_TRUE(CheckAccountsExist()) << "switched off until the next start";
    EXPECT_EQ(questions.size(), 1);
    // Takes the place of a new program start; after it the hint asks again, and the count of
    // questions rises to 2.
    ResetAccountsHint();
    EXPECT_FALSE(CheckAccountsExist());
    EXPECT_EQ(questions.size(), 2);
}

// The older line format: lines 3 to 20, flags as bits; an address already in the table is refused.
TEST_F(AccountDialogs, ImportOfTheLineFormat)
{
    const QString path = QDir(env.rootPath()).filePath(QStringLiteral("alt.kts"));
    // Encoded with the program's current account key, since the import decodes the field and must
    // arrive at "geheim" again.
    const QString scrambled = EncodeAccountPassword("geheim", scramblerSettings().accountKey);
    // The position alone gives an entry its meaning, so adding or dropping one shifts all that
    // follow. Counting from 0, entry 3 is the account name, 6 and 7 are the POP3 host and port, 11
    // is the encoded password, and entry 19 holds 5, binary 101, which sets bits 0 and 2 and
    // leaves bit 1 clear.
    const QStringList lines = {QString(), QString(), QString(), QStringLiteral("Altkonto"), QStringLiteral("smtp.alt.test"),
                               QStringLiteral("587"), QStringLiteral("pop.alt.test"), QStringLiteral("995"),
                               QStringLiteral("alt@alt.test"), QStringLiteral("Alt"), QStringLiteral("alt"), scrambled,
                               QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QString(),
                               QString(), QString(), QStringLiteral("5"), QStringLiteral("0")};
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The format is single-byte text. toLatin1 cannot represent characters outside Latin-1, so
        // the encoded password has to stay within that range.
        f.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    }
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        questions << q.text;
        if (q.kind == DialogQuestion::Kind::OpenFile)
            return DialogAnswer{mrOk, false, path};
        return DialogAnswer{mrOk, false, {}};
    });
    TfmXESettingsAccount7 *w = AccountListWindow();
    w->show();
    w->ImportAccount();
    ASSERT_EQ(namesInFile(), QStringList{QStringLiteral("Altkonto")});
    const TKonto &k = Konten[0];
    EXPECT_EQ(k.Password, QStringLiteral("geheim"));
    EXPECT_EQ(k.HostPop3, QStringLiteral("pop.alt.test"));
    EXPECT_TRUE(k.Include);
    EXPECT_TRUE(k.LeaveOnServer);
    EXPECT_TRUE(k.DoTLS_SMTP);
    EXPECT_FALSE(k.DoAPOP);
    EXPECT_FALSE(k.DoTLS_POP);
    EXPECT_FALSE(k.DoProtocol);
    // Emptied so that the last question checked below must come from the second import.
    questions.clear();
    w->ImportAccount();
    EXPECT_EQ(namesInFile().size(), 1);
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_TRUE(questions.last().contains(QStringLiteral("existiert schon in der Kontenliste")));
}

// The signature page names each account's file as the editor does: "Privat" and "Privat*" have files of
// their own, a name with ": | \"" keeps its characters; the preview is the signature's text on one line
// (not the MIME of the stored message) and "Löschen" removes only the row's file.
TEST_F(AccountDialogs, SignaturePageShowsTheTextAndDeletesOnlyItsOwnFile)
{
    // Builds a stored signature with the given text as a quoted-printable part and a second part
    // in HTML. The HTML says something different, so a preview taken from it, or from the raw
    // message, would not match.
    auto signature = [](const QByteArray &qpText) {
        return QByteArray("Message-ID: <1@x>\r\nXTolvar_Signature_Insert: 0\r\nXTolvar_Signature_Separator: 1\r\n"
                          "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"=-y/A2GI6KXgevBzLg+iRa\"\r\n\r\n"
                          "--=-y/A2GI6KXgevBzLg+iRa\r\nContent-Type: text/plain; charset=utf-8\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n\r\n")
               + qpText
               + "\r\n--=-y/A2GI6KXgevBzLg+iRa\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                 "<html><body><p>HTML</p></body></html>\r\n--=-y/A2GI6KXgevBzLg+iRa--\r\n";
    };
    for (const QString &name : {QStringLiteral("Privat"), QStringLiteral("Privat*"), QStringLiteral("a:b|c\"d")})
        Konten.push_back(account(name, name.left(1) + QStringLiteral("@example.test"))); // as an imported accounts file may hold them
    touch(QStringLiteral("Signature.Privat.EML"), signature("Nur Privat"));
    // Read as a search pattern, this name would also match Signature.Privat.EML. In the text
    // =C3=BC is ü, =C3=9F is ß and =C3=B6 is ö in UTF-8, and the line break must come out as a
    // blank.
    touch(QStringLiteral("Signature.Privat*.EML"), signature("Viele Gr=C3=BC=C3=9Fe aus K=C3=B6ln\r\nAnna Beispiel, Tel. 0221 4711"));
    touch(QStringLiteral("Signature.a:b|c\"d.EML"), signature("Sonderzeichen"));

    TfmXESettingsAccount7 *w = AccountListWindow();
    w->show();
    w->pcPages->setCurrentIndex(1);
    ASSERT_EQ(w->lvSignature->topLevelItemCount(), 3);
    // Collected by account name, so the checks do not rely on the order of the rows.
    QMap<QString, QString> previews;
    for (int i = 0; i < 3; ++i)
        previews[w->lvSignature->topLevelItem(i)->text(0)] = w->lvSignature->topLevelItem(i)->text(2).trimmed();
    EXPECT_EQ(previews[QStringLiteral("Privat")], QStringLiteral("Nur Privat"));
    // The text is cut after 40 characters, which ends with the dot of "Tel.", and three dots
    // follow; that makes four in a row.
    EXPECT_EQ(previews[QStringLiteral("Privat*")], QStringLiteral("Viele Grüße aus Köln Anna Beispiel, Tel...."));
    EXPECT_EQ(previews[QStringLiteral("a:b|c\"d")], QStringLiteral("Sonderzeichen"));
    EXPECT_EQ(SignatureFile(QStringLiteral("a:b|c\"d")), GetMailRootFolder() + QStringLiteral("Signature.a:b|c\"d.EML"));

    for (int i = 0; i < 3; ++i)
        if (w->lvSignature->topLevelItem(i)->text(0) == QStringLiteral("Privat*"))
            w->lvSignature->setCurrentItem(w->lvSignature->topLevelItem(i));
    // No entry in `answers` is needed, because the fixture's hook agrees by default.
    w->DeleteSignature();
    EXPECT_FALSE(QFile::exists(GetMailRootFolder() + QStringLiteral("Signature.Privat*.EML")));
    EXPECT_TRUE(QFile::exists(GetMailRootFolder() + QStringLiteral("Signature.Privat.EML")));
    EXPECT_TRUE(QFile::exists(GetMailRootFolder() + QStringLiteral("Signature.a:b|c\"d.EML")));
}

// An imported account named like one in the table (by case, by blank and underscore, by a trailing
// blank, or alike) is imported under a name of its own that the user confirms; deleting it then leaves
// the first account's IMAP settings, blacklist section and business-card entry alone. Cancelling the
// name question imports nothing.
TEST_F(AccountDialogs, ImportedAccountNeverSharesTheSettingsOfAnother)
{
    TXMLConfig imapSettings(GetMailRootFolder() + QStringLiteral("IMAPOpt.xml"));
    // The global points to a local object here, so it is set back to null before the test ends.
    IMAPXMLConfig = &imapSettings;
    const QString path = QDir(env.rootPath()).filePath(QStringLiteral("konto.xml"));
    // Four ways to clash: by case alone, fully alike, by blank against underscore, and by a
    // trailing blank.
    const struct
    {
        const char *existing, *imported;
    } cases[] = {{"Privat", "privat"}, {"Privat", "Privat"}, {"Büro Nord", "Büro_Nord"}, {"Arbeit", "Arbeit "}};
    for (const auto &c : cases) {
        const QString existing = QString::fromUtf8(c.existing), imported = QString::fromUtf8(c.imported);
        SCOPED_TRACE(std::string(c.existing) + " / \"" + c.imported + "\"");
        // Table and file are both cleared, otherwise the second case could not add "Privat" again.
        Konten.clear();
        QFile::remove(GetAccountsFile());
        QString error;
        ASSERT_TRUE(AddAccount(account(existing, QStringLiteral("erster@example.test"), true), &error)) << error.toStdString();
        // Leaves a trace of the first account in the IMAP settings. The blacklist section and the
        // business-card entry follow, and all three must survive the deletion of the imported
        // account.
        ASSERT_TRUE(imapSettings.WriteBool(existing, QString(), true, QStringLiteral("Protocol"), QStringLiteral("Protocol")));
        OptionsIni->writeString(QStringLiteral("SPAM ") + existing, QStringLiteral("Active"), QStringLiteral("1"));
        OptionsIni->writeString(QStringLiteral("vCard"), existing, QStringLiteral("/erster.vcf"));
        OptionsIni->updateFile();
        TKonto other = account(imported, QStringLiteral("zweiter@example.test"), true);
        other.AccountName = imported; // as another program wrote it, unchecked
        // Writes the record to a file directly, without adding it to the table, so the clashing
        // name reaches the import as it is.
        ASSERT_TRUE(ExportAccountXML(other, path));

        // Cancelled: nothing imported.
        QStringList prompts;
        NkDlg::setTestHook([&](const DialogQuestion &q) {
            if (q.kind == DialogQuestion::Kind::OpenFile)
                return DialogAnswer{mrOk, false, path};
            // Counted on its own, because the test expects exactly one name question per import.
            if (q.kind == DialogQuestion::Kind::InputQuery) {
                prompts << q.text;
                return DialogAnswer{mrCancel, false, {}};
            }
            return DialogAnswer{mrOk, false, {}};
        });
        TfmXESettingsAccount7 *w = AccountListWindow();
        w->show();
        w->ImportAccount();
        EXPECT_EQ(namesInFile(), QStringList{existing});
        ASSERT_EQ(prompts.size(), 1);
        // Two messages are possible: the name with the trailing blank breaks a rule of form, while
        // the other three clash with the existing account.
        EXPECT_TRUE(prompts[0].contains(QLatin1String("Kontennamen schon vorhanden"))
                    || prompts[0].contains(QLatin1String("Leerzeichen am Anfang oder Ende")))
            << prompts[0].toStdString();

        // Confirmed under the name proposed, which is free.
        NkDlg::setTestHook([&](const DialogQuestion &q) {
            if (q.kind == DialogQuestion::Kind::OpenFile)
                return DialogAnswer{mrOk, false, path};
            // Hands back the proposed text unchanged, like a user who just presses OK. The
            // proposal itself must therefore be a free name.
            if (q.kind == DialogQuestion::Kind::InputQuery)
                return DialogAnswer{mrOk, false, q.content};
            return DialogAnswer{mrOk, false, {}};
        });
        w->ImportAccount();
        const QStringList names = namesInFile();
        ASSERT_EQ(names.size(), 2) << names.join(u'|').toStdString();
        EXPECT_EQ(names[0], existing);
        const QString second = names[1];
        // The imported account is row 1 and is left out of the comparison, so this checks it
        // against the first account and the rules of form.
        EXPECT_TRUE(AccountNameProblem(second, 1).isEmpty()) << second.toStdString();
        for (const QString &n : {existing.toLower(), existing.trimmed()})
            EXPECT_NE(second.toLower(), n) << second.toStdString();
        // Different names are not enough: MapSectionName can turn two of them into one section, as
        // with "Büro Nord" and "Büro_Nord". The mapped names are compared without regard to case.
        EXPECT_NE(TXMLConfig::MapSectionName(second).toLower(), TXMLConfig::MapSectionName(existing).toLower());

        // Deleting the imported account leaves the first one's settings.
        w->RefreshAccounts(false);
        w->lvAccounts->setCurrentItem(w->lvAccounts->topLevelItem(1));
        // Makes sure that the row about to be deleted is the imported account; deleting the first
        // one would make the checks below meaningless.
        ASSERT_EQ(w->lvAccounts->currentItem()->text(0), second);
        NkDlg::setTestHook([](const DialogQuestion &q) { return DialogAnswer{q.buttons & mbYes ? int(mrYes) : int(mrOk), false, {}}; });
        w->DeleteAccount();
        EXPECT_EQ(namesInFile(), QStringList{existing});
        Platform::IniFile ini(GetMailRootFolder() + QStringLiteral("Options9.ini"));
        EXPECT_TRUE(ini.sectionExists(QStringLiteral("SPAM ") + existing));
        EXPECT_TRUE(ini.valueExists(QStringLiteral("vCard"), existing));
        EXPECT_TRUE(imapSettings.SectionExists(existing));
        // Each case starts with a new window. TearDown deletes through the same global pointer, so
        // it must not be left pointing at this one.
        delete fmXESettingsAccount7;
    }

    // A table written before names were kept apart: deleting one of two colliding accounts leaves
    // the settings that the other's name reaches too.
    Konten = {account(QStringLiteral("Privat"), QStringLiteral("a@example.test"), true),
              account(QStringLiteral("privat"), QStringLiteral("b@example.test"), true)};
    // Saved directly, since AddAccount would refuse the second name. The settings below are
    // written for "Privat", and row 1, "privat", is then deleted without any dialog.
    ASSERT_TRUE(SaveAccountsXML());
    ASSERT_TRUE(imapSettings.WriteBool(QStringLiteral("Privat"), QString(), true, QStringLiteral("Protocol"), QStringLiteral("Protocol")));
    OptionsIni->writeString(QStringLiteral("SPAM Privat"), QStringLiteral("Active"), QStringLiteral("1"));
    OptionsIni->writeString(QStringLiteral("vCard"), QStringLiteral("Privat"), QStringLiteral("/erster.vcf"));
    OptionsIni->updateFile();
    QString error;
    ASSERT_TRUE(DeleteAccount(1, &error)) << error.toStdString();
    EXPECT_EQ(namesInFile(), QStringList{QStringLiteral("Privat")});
    Platform::IniFile ini(GetMailRootFolder() + QStringLiteral("Options9.ini"));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("SPAM Privat")));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("vCard"), QStringLiteral("Privat")));
    EXPECT_TRUE(imapSettings.SectionExists(QStringLiteral("Privat")));
    IMAPXMLConfig = nullptr;
}

TEST_F(AccountDialogs, AdvancedSettingsShowTheirPageNamesWhole)
{
    // Run for both server types, as the dialog is built from the account and its page list has to
    // fit either way.
    for (const bool imap : {false, true}) {
        TfmXESettingsAccountEditAdvanced d(account(QStringLiteral("Arbeit"), QStringLiteral("dora@example.org"), imap));
        d.show();
        // The sizes are reliable once the window is shown and laid out, so the measuring waits for
        // that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QListWidget *list = d.lbPages;
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << imap;
        for (int i = 0; i < list->count(); ++i) {
            const QString name = list->item(i)->text();
            // The name as the list's own font draws it, beside the item's margins.
            const int needs = list->fontMetrics().horizontalAdvance(name) + 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
            EXPECT_LE(needs, list->viewport()->width()) << name.toStdString();
            // The measured text is one bound, the size the list itself asks for the row is the
            // other. If either were wider than the viewport, the name would be cut off or need
            // scrolling.
            EXPECT_LE(list->sizeHintForIndex(list->model()->index(i, 0)).width(), list->viewport()->width()) << name.toStdString();
        }
    }
}
