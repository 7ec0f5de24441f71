// The IMAP account page against the test Dovecot, in the main window as the program puts it together:
// a new account without mailbox nodes lists the server's mailboxes with their counts when its root is
// selected, its first mailbox goes into the tree and is synchronised, a checked box adds its mailbox;
// mailboxes are created, renamed and deleted on the server; the two dialogs store what they show; a
// close while the account works shows the wait window until the user cuts the connection.
// The server is read with Python's imaplib and IMAPOpt.xml with Python's ElementTree.
#include "support/TestTime.h"
#include "core/CoreTestEnv.h"
#include "ShellRoadFixture.h"
#include "transport/TestAccounts.h"
#include "transport/ServerTestUtil.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/app/MessageHub.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FolderTreeFile.h"
#include "store/SpoolStore.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPThreads.h"
#include "transport/receive/TfmMainReceiptWindow.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/accounts/TfmXESettingsAccountEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

QString indexFileOf(const QString &folderFile)
{
    QString index = folderFile;
    return index.replace(index.lastIndexOf(QLatin1Char('.')), index.size(), QStringLiteral(".idx"));
}

// Live entries of a folder's index file (layout in MailIndex.h): "FIDX2", position, deleted byte, status,
// size, mark, date, nine counted strings.
int indexEntryCount(const QString &folderFile)
{
    static const QString code = QStringLiteral(R"(
import sys, struct, os
p = sys.argv[1]
b = open(p, 'rb').read() if os.path.exists(p) else b''
pos, n = 0, 0
while pos < len(b):
    assert b[pos:pos + 5] == b'FIDX2'
    deleted = b[pos + 9]
    pos += 5 + 4 + 1 + 4 + 4 + 4 + 8
    for i in range(9):
        pos += 4 + struct.unpack('<i', b[pos:pos + 4])[0]
    n += 0 if deleted else 1
print(n)
)");
    return runPython(code, {indexFileOf(folderFile)}).toInt();
}

// Until the folder's index file holds that many live entries.
bool waitIndexEntries(const QString &folderFile, int count)
{
    return waitFileOracle(indexFileOf(folderFile), [&] { return indexEntryCount(folderFile) == count; }, 60000,
                          QStringLiteral("%1 entries in the index of %2").arg(count).arg(folderFile));
}

class ImapAccountPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = TestServers::servers();
        if (!srv)
            return;
        EnsureDataModule();
        Platform::NetStream::setExtraCaFile(srv->caFile);
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            asked << q.text;
            return DialogAnswer{answer, false, {}};
        });
        failOnReplacedHandlers();
        base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        mails = base + QStringLiteral("/Mails/");
        QFile columns(mails + QStringLiteral("Columns7.ini"));
        ASSERT_TRUE(columns.open(QIODevice::WriteOnly));
        columns.write("[LV_IMAP]\r\nColumn1=77\r\n");
        columns.close();

        user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        const QString to = user + QStringLiteral("@tolvar.test");
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu " + QByteArray::number(i)), QString(), i == 1));
        ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Projekt 1"), QStringLiteral("Projekte")));
        writeAccountAndTree();
        start();
    }
    void TearDown() override
    {
        if (!srv)
            return;
        if (w)
            close();
        leaveStartedProgram();
    }

    // An account just set up: the local folders and the account's node without mailboxes.
    void writeAccountAndTree()
    {
        ASSERT_TRUE(writeNewImapAccount(srv, user, mails));
    }

    void start()
    {
        ShuttingDown = false;
        w = std::make_unique<TfmBrisel>();
        ASSERT_TRUE(startProgram(*w));
        page = fmXEDialogIMAPMain8;
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->handle(), Platform::findWindow(QStringLiteral("TfmIMAPAccount")));
    }
    void close()
    {
        if (TIMAPConnection *c = connection())
            waitScaled([c] { return c->BusyCount == 0; }, 10000);
        waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000);
        answer = mrYes;
        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        delete fmMainReceiptWindow;
        w.reset();
    }

    TTreeNode *account() const { return FolderTree ? FindKontoFolderNode(FolderTree, QStringLiteral("Imap Konto"), 0) : nullptr; }
    TIMAPConnection *connection() const { return account() ? OrdnerDataOf(account())->Connection : nullptr; }
    TTreeNode *mailbox(const QString &server) const { return mailboxChild(account(), server); }
    QStringList nodeNames() const
    {
        QStringList out;
        for (TTreeNode *n = account() ? account()->getFirstChild() : nullptr; n; n = n->getNextSibling())
            out << OrdnerDataOf(n)->Mailbox;
        return out;
    }
    QTreeWidgetItem *row(const QString &server) const
    {
        for (int i = 0; i < page->LV_IMAP->topLevelItemCount(); ++i)
            if (page->LV_IMAP->topLevelItem(i)->text(kColServerName) == server)
                return page->LV_IMAP->topLevelItem(i);
        return nullptr;
    }
    // What the list shows of each mailbox: "server new unseen total", sorted.
    QStringList shownCounts() const
    {
        QStringList out;
        for (int i = 0; i < page->LV_IMAP->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *r = page->LV_IMAP->topLevelItem(i);
            out << QStringList{r->text(kColServerName), r->text(kColNew), r->text(kColUnseen), r->text(kColTotal)}.join(u' ');
        }
        out.sort();
        return out;
    }
    // The same facts asked from the server by a session of its own.
    QStringList serverCounts() const
    {
        static const QString code = QStringLiteral(R"PY(
import sys, imaplib, re
m = imaplib.IMAP4(sys.argv[1], 143)
m.login(sys.argv[2], sys.argv[3])
out = []
for line in m.list()[1]:
    name = re.search(rb'"([^"]*)"$|(\S+)$', line)
    name = (name.group(1) or name.group(2)).decode()
    data = m.status('"%s"' % name, '(RECENT UNSEEN MESSAGES)')[1][0]
    v = dict(re.findall(rb'(RECENT|UNSEEN|MESSAGES) (\d+)', data))
    out.append('%s %s %s %s' % (name, v[b'RECENT'].decode(), v[b'UNSEEN'].decode(), v[b'MESSAGES'].decode()))
m.logout()
print('\n'.join(sorted(out)))
)PY");
        return runPython(code, {srv->address, user, srv->password}).split(u'\n');
    }
    QStringList serverMailboxes() const
    {
        QStringList out;
        for (const QString &line : serverCounts())
            out << line.section(u' ', 0, 0);
        return out;
    }
    // Answers the next modal dialog by calling fn on it once it shows.
    template <class Dialog> void whenShown(std::function<void(Dialog *)> fn)
    {
        auto *timer = new QTimer(w.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
            if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                fn(d);
            }
        });
        timer->start();
    }
    // Until the account has had no operation for half a second: a listing sets off the synchronisation
    // of the new inbox and the background fetch after it.
    // The account at rest: no job at work across whole turns of the event loop (a job counts from its
    // construction on this thread, and what an ended job posts is handled within them).
    bool settled() const
    {
        TIMAPConnection *c = connection();
        return c && waitRestScaled([c] { return c->BusyCount == 0; }, 20000, QStringLiteral("the account to rest"));
    }
    void listAccount(int rows = 2)
    {
        ASSERT_TRUE(w->treePane()->selectNode(account()));
        // The page in place of the list and the preview.
        ASSERT_TRUE(page->isVisible());
        ASSERT_FALSE(w->SplitterHeader->isVisible());
        ASSERT_TRUE(waitScaled([this, rows] { return page->LV_IMAP->topLevelItemCount() == rows; }, 20000));
    }

    CoreTestEnv core;
    const TestServers::Info *srv = nullptr;
    QString base, mails, user;
    std::unique_ptr<TfmBrisel> w;
    TfmXEDialogIMAPMain8 *page = nullptr;
    QStringList asked;
    int answer = mrYes;
};

} // namespace

TEST_F(ImapAccountPage, RootListsMailboxesFirstGoesIntoTheTreeAndCheckedOnesFollow)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(nodeNames().isEmpty());
    // Asked before the program selects the mailboxes, which takes their \Recent flags.
    const QStringList server = serverCounts();
    EXPECT_EQ(server, (QStringList{"INBOX 3 2 3", "Projekte 1 1 1"}));
    listAccount();
    EXPECT_EQ(page->LHeading->text(), QStringLiteral("Mailbox-Ordner des Kontos \"Imap Konto\" bearbeiten"));
    EXPECT_EQ(shownCounts(), server);
    ASSERT_EQ(page->LV_IMAP->topLevelItem(0)->text(kColServerName), QStringLiteral("INBOX"));
    EXPECT_EQ(page->LV_IMAP->topLevelItem(0)->text(kColMailbox), QStringLiteral("Posteingang"));
    EXPECT_EQ(page->LV_IMAP->topLevelItem(0)->text(kColSettings), QStringLiteral("Kopfzeile"));

    // The first mailbox: checked, its node made and its three messages listed into its index.
    EXPECT_EQ(row(QStringLiteral("INBOX"))->checkState(kColMailbox), Qt::Checked);
    EXPECT_EQ(row(QStringLiteral("Projekte"))->checkState(kColMailbox), Qt::Unchecked);
    EXPECT_EQ(nodeNames(), QStringList{QStringLiteral("INBOX")});
    const QString inboxFile = GetFolderFilePath(mailbox(QStringLiteral("INBOX")));
    ASSERT_TRUE(waitIndexEntries(inboxFile, 3));
    EXPECT_EQ(page->LV_IMAP->selectedItems().value(0), row(QStringLiteral("INBOX")));
    ASSERT_TRUE(settled());
    if (const QString shot = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(w->grab().save(shot));
    }

    // Checking the second box adds its node and nothing else.
    row(QStringLiteral("Projekte"))->setCheckState(kColMailbox, Qt::Checked);
    EXPECT_EQ(nodeNames(), (QStringList{QStringLiteral("INBOX"), QStringLiteral("Projekte")}));

    // Selecting the root again lists from what is known, with the node's state.
    ASSERT_TRUE(w->treePane()->selectNode(mailbox(QStringLiteral("INBOX"))));
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(w->SplitterHeader->isVisible());
    // The mailbox's list says its position in the status bar; the account page, which has no list, does not.
    EXPECT_TRUE(waitScaled([this] { return w->StatusLabel2->text().endsWith(QStringLiteral("/3")); }, 10000,
                           QStringLiteral("the position in the mailbox's three messages")));
    page->LV_IMAP->clear();
    ASSERT_TRUE(w->treePane()->selectNode(account()));
    EXPECT_EQ(w->StatusLabel2->text().trimmed(), QString());
    ASSERT_TRUE(waitScaled([this] { return page->LV_IMAP->topLevelItemCount() == 2; }, 5000));
    EXPECT_EQ(row(QStringLiteral("Projekte"))->checkState(kColMailbox), Qt::Checked);
    // The checked mailbox whose messages are not known yet is selected and synchronised right away.
    EXPECT_EQ(page->LV_IMAP->selectedItems().value(0), row(QStringLiteral("Projekte")));
    const QString projectsFile = GetFolderFilePath(mailbox(QStringLiteral("Projekte")));
    ASSERT_TRUE(waitIndexEntries(projectsFile, 1));
    ASSERT_TRUE(settled());
    // The server announces IDLE and the account uses it: the inbox's row says so.
    EXPECT_EQ(row(QStringLiteral("INBOX"))->text(kColIdle), QStringLiteral("X"));
    EXPECT_EQ(row(QStringLiteral("Projekte"))->text(kColIdle), QString());

    // Column widths come from Columns7.ini and go back there.
    EXPECT_EQ(page->LV_IMAP->header()->sectionSize(kColNew), 77);
    page->LV_IMAP->header()->resizeSection(kColUnseen, 123);
    ASSERT_TRUE(waitScaled([this] {
        QFile f(mails + QStringLiteral("Columns7.ini"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Column2=123");
    }, 3000));

    // What the list and its menu offer, and what needs a selected row.
    QStringList captions, menu;
    for (int c = 0; c < page->LV_IMAP->columnCount(); ++c)
        captions << page->LV_IMAP->headerItem()->text(c);
    EXPECT_EQ(captions, (QStringList{"Mailbox", "Neu", "Ungelesen", "Gesamt", "Einstellungen", "UIDValidate", "UIDNext",
                                     "Grösse", "Interner Name", "Idle"}));
    for (QAction *a : page->PMImap->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu, (QStringList{"Synchronisieren aktivieren", "Nur Kopfzeilen", "Komplette Nachricht", "Mailbox umbennenen",
                                 "Mailbox löschen", "Trennen"}));
    page->LV_IMAP->clearSelection();
    page->UpdateActions();
    EXPECT_TRUE(page->aNewMailbox->isEnabled());
    EXPECT_TRUE(page->aPropertiesAccount->isEnabled());
    for (QAction *a : {page->aPropertiesMailbox, page->aRenameMailbox, page->aDeleteMailbox, page->aActivate, page->aComplete})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(page->LLastUpdate->text().isEmpty());

    // Unchecked through the context menu: stored as not active.
    page->LV_IMAP->setCurrentItem(row(QStringLiteral("INBOX")));
    EXPECT_TRUE(page->LLastUpdate->text().startsWith(QStringLiteral("Letzte Aktualisierung: ")));
    page->LV_IMAP->setCurrentItem(row(QStringLiteral("Projekte")));
    page->UpdateActions();
    ASSERT_TRUE(page->aActivate->isEnabled());
    EXPECT_TRUE(page->aActivate->isChecked());
    page->aActivate->trigger();
    EXPECT_FALSE(OrdnerDataOf(mailbox(QStringLiteral("Projekte")))->Active);
    EXPECT_EQ(row(QStringLiteral("Projekte"))->checkState(kColMailbox), Qt::Unchecked);
    page->aComplete->trigger();
    EXPECT_EQ(OrdnerDataOf(mailbox(QStringLiteral("Projekte")))->SyncStatus, 1);
    EXPECT_EQ(row(QStringLiteral("Projekte"))->text(kColSettings), QStringLiteral("komplette Nachricht"));
}

TEST_F(ImapAccountPage, NewRenameAndDeleteActOnTheServer)
{
    SERVERS_OR_SKIP();
    listAccount();
    ASSERT_TRUE(settled());

    // A name with a slash: what cannot stand in a file name is dropped; an empty name is not taken.
    whenShown<TfmXEAdvNodeName>([](TfmXEAdvNodeName *d) {
        d->eOrdner->setText(QStringLiteral("  "));
        d->aOk->click();
        EXPECT_TRUE(d->isVisible());
        d->eOrdner->setText(QStringLiteral("Reise/2026"));
        d->aOk->click();
    });
    page->UpdateActions();
    ASSERT_TRUE(page->aNewMailbox->isEnabled());
    // The ribbon's "Mailbox" group reaches the page while it is shown.
    QAction *ribbonNew = w->findChild<QAction *>(QStringLiteral("aImapMailboxNew"));
    ASSERT_TRUE(ribbonNew);
    ASSERT_TRUE(ribbonNew->isEnabled());
    ribbonNew->trigger();
    ASSERT_TRUE(waitScaled([this] { return serverMailboxes().contains(QStringLiteral("Reise2026")); }, 15000))
        << serverMailboxes().join(u',').toStdString();
    // The server's answer refreshes the page from the server.
    ASSERT_TRUE(waitScaled([this] { return row(QStringLiteral("Reise2026")) != nullptr; }, 15000));
    ASSERT_TRUE(settled());

    // A rename the server refuses (the name is taken) tells the user the server's own text.
    page->LV_IMAP->setCurrentItem(row(QStringLiteral("Reise2026")));
    whenShown<TfmXEAdvNodeName>([](TfmXEAdvNodeName *d) {
        EXPECT_EQ(d->eOrdner->text(), QStringLiteral("Reise2026")); // starts from the current name
        d->eOrdner->setText(QStringLiteral("Projekte"));
        d->aOk->click();
    });
    asked.clear();
    Platform::sendMessage(page->handle(), Platform::WM_IMAPDIALOG, 200, 0);
    ASSERT_TRUE(waitScaled([this] { return !asked.isEmpty(); }, 15000));
    EXPECT_TRUE(asked.value(0).startsWith(QStringLiteral("Kann Mailbox-Name nicht ändern\n\nDer IMAP-Server meldet einen Fehler. Antwort des Servers: \"")))
        << asked.value(0).toStdString();
    EXPECT_TRUE(asked.value(0).contains(QStringLiteral("NO"))) << asked.value(0).toStdString();
    ASSERT_TRUE(settled());

    // INBOX cannot be deleted: refused before anything is asked of the server.
    page->LV_IMAP->setCurrentItem(row(QStringLiteral("INBOX")));
    asked.clear();
    answer = mrYes;
    page->aDeleteMailbox->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Der Posteingang (INBOX) kann nicht gelöscht werden.")});
    EXPECT_EQ(connection()->BusyCount, 0) << "a job counts from its start";
    ASSERT_TRUE(settled());
    EXPECT_TRUE(serverMailboxes().contains(QStringLiteral("INBOX")));

    page->LV_IMAP->setCurrentItem(row(QStringLiteral("Reise2026")));
    whenShown<TfmXEAdvNodeName>([](TfmXEAdvNodeName *d) {
        d->eOrdner->setText(QStringLiteral("Urlaub"));
        d->aOk->click();
    });
    w->findChild<QAction *>(QStringLiteral("aImapMailboxRename"))->trigger();
    ASSERT_TRUE(waitScaled([this] { return row(QStringLiteral("Urlaub")) != nullptr; }, 15000));
    EXPECT_EQ(serverMailboxes(), (QStringList{"INBOX", "Projekte", "Urlaub"}));
    ASSERT_TRUE(settled());

    // Delete asks first; "Nein" leaves the mailbox, "Ja" deletes it.
    page->LV_IMAP->setCurrentItem(row(QStringLiteral("Urlaub")));
    answer = mrNo;
    asked.clear();
    page->aDeleteMailbox->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Wollen Sie den IMAP Ordner wirklich löschen?")});
    EXPECT_EQ(connection()->BusyCount, 0) << "a job counts from its start";
    ASSERT_TRUE(settled());
    EXPECT_TRUE(serverMailboxes().contains(QStringLiteral("Urlaub")));
    answer = mrYes;
    page->aDeleteMailbox->trigger();
    ASSERT_TRUE(waitScaled([this] { return row(QStringLiteral("Urlaub")) == nullptr && page->LV_IMAP->topLevelItemCount() == 2; }, 15000));
    EXPECT_EQ(serverMailboxes(), (QStringList{"INBOX", "Projekte"}));

    // A cancelled name starts nothing.
    whenShown<TfmXEAdvNodeName>([](TfmXEAdvNodeName *d) { d->aCancel->click(); });
    EXPECT_TRUE(AskFolderName(QString()).isEmpty());
}

TEST_F(ImapAccountPage, DialogsAskBeforeSavingAndStoreTheirSettings)
{
    SERVERS_OR_SKIP();
    runPython(QStringLiteral("import sys, imaplib\n"
                          "m = imaplib.IMAP4(sys.argv[1], 143)\n"
                          "m.login(sys.argv[2], sys.argv[3])\n"
                          "m.create('Sent')\n"
                          "m.logout()\n"),
           {srv->address, user, srv->password});
    listAccount(3);
    ASSERT_TRUE(settled());
    TTreeNode *inbox = mailbox(QStringLiteral("INBOX"));
    ASSERT_TRUE(inbox);

    // Account dialog: no copy of sent messages and no local move asks; "Nein" keeps the dialog open.
    {
        TfmXEDialogPropertiesMainEdit9 d(account(), {}, w.get());
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Eigenschaften IMAP Konto - Imap Konto"));
        EXPECT_TRUE(d.cbLocalSent->isChecked());
        EXPECT_FALSE(d.cbCopySent->isEnabled()); // no sent mailbox to choose
        // A delete expunges on the server: no server mailbox can be ticked for deleted messages.
        QTest::mouseClick(d.cbCopyTrash, Qt::LeftButton);
        EXPECT_FALSE(d.cbCopyTrash->isChecked());
        EXPECT_FALSE(d.aApply->isEnabled());
        d.cbLocalSent->setChecked(false);
        d.cbProtocol->setChecked(true);
        EXPECT_TRUE(d.aApply->isEnabled());
        EXPECT_TRUE(d.aShowProtocol->isEnabled());
        answer = mrNo;
        asked.clear();
        d.aOk->click();
        EXPECT_EQ(asked, QStringList{QStringLiteral("Sie haben keine Kopie für die gesendeten Nachrichten aktiviert.\nWollen "
                                                    "Sie trotzdem fortfahren?")});
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(connection()->LocalSent);
        answer = mrYes;
        d.aOk->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(connection()->LocalSent);
    EXPECT_TRUE(connection()->Protocol);
    // "Protokoll" of the dialog shows the account's log in the main window's viewer, or says there is none.
    {
        const QString log = GetMailRootFolder() + QStringLiteral("Imap Konto.log");
        QFile::remove(log);
        TfmXEDialogPropertiesMainEdit9 d(account(), {}, w.get());
        d.show();
        ASSERT_TRUE(d.aShowProtocol->isEnabled());
        asked.clear();
        d.aShowProtocol->click();
        EXPECT_EQ(asked, QStringList{QStringLiteral("Protokoll für Konto: Imap Konto nicht vorhanden.")});
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("15.12.2026 10:00:00 S: * OK Dovecot bereit\r\n");
        file.close();
        d.aShowProtocol->click();
        auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("ProtocolText"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->isVisible());
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("* OK Dovecot bereit")));
        EXPECT_EQ(text->window()->windowTitle(), QStringLiteral("Protokoll: Imap Konto"));
        text->window()->close();
        d.reject();
    }
    // The naming options are in the options file, so a new start reads them back.
    {
        TfmXEDialogPropertiesMainEdit9 d(account(), {}, w.get());
        d.cbRename->setChecked(false);
        d.eLngSent->setText(QStringLiteral("Gesendet"));
        answer = mrYes;
        d.aOk->click();
    }
    EXPECT_EQ(runPython(QStringLiteral("import sys, configparser\n"
                                       "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                                       "c.optionxform = str\n"
                                       "c.read(sys.argv[1], encoding='cp1252')\n"
                                       "print(c['IMAP']['Rename'], c['IMAP']['SENT'])\n"),
                        {OptionsIni->fileName()}),
              QStringLiteral("0 Gesendet"));
    States.ImapRename = true;
    States.ImapSent.clear();
    {
        Platform::IniFile restarted(OptionsIni->fileName());
        LoadStates(restarted);
    }
    EXPECT_FALSE(States.ImapRename);
    EXPECT_EQ(States.ImapSent, QStringLiteral("Gesendet"));

    // Mailbox dialog on the inbox.
    {
        TfmXEDialogPropertiesMBoxEdit9 d(inbox, w.get());
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Eigenschaften IMAP Konto - Posteingang"));
        EXPECT_TRUE(d.cbActive->isChecked());
        EXPECT_TRUE(d.LLastUpdate->text().startsWith(QStringLiteral("Letzte Aktualisierung: ")));
        EXPECT_EQ(d.cbSyncStatus->itemText(1), QStringLiteral("komplette Nachricht"));
        d.cbSyncStatus->setCurrentIndex(1);
        d.cbFirstSync->setChecked(false);
        d.cbGetSize->setChecked(true);
        d.aOk->click();
    }
    // "Eigenschaften" of the account from the page offers the mailboxes whose names match a sent name
    // ("INBOX.SENT" holds "INBOX") and chooses the sent one; with the copy on nothing is asked.
    QStringList offered;
    whenShown<TfmXEDialogPropertiesMainEdit9>([&offered](TfmXEDialogPropertiesMainEdit9 *d) {
        for (int i = 0; i < d->cbMBoxSent->count(); ++i)
            offered << d->cbMBoxSent->itemText(i);
        EXPECT_FALSE(d->cbCopySent->isChecked());
        EXPECT_TRUE(d->cbCopySent->isEnabled());
        d->cbCopySent->setChecked(true);
        d->aOk->click();
    });
    asked.clear();
    Platform::sendMessage(page->handle(), Platform::WM_IMAPDIALOG, 210, 0);
    EXPECT_EQ(offered, (QStringList{"Posteingang (INBOX)", "gesendete Mails (Sent)"}));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(connection()->MBoxSent, QStringLiteral("Sent"));

    ASSERT_TRUE(IMAPXMLConfig->Flush());
    static const QString code = QStringLiteral(R"(
import sys, xml.etree.ElementTree as ET
a = ET.parse(sys.argv[1]).getroot().find('Imap_Konto')
e = a.find('Mailboxes').find('Posteingang')
print(a.find('LocalSent').text, a.find('Protocol').text, a.find('MBoxSent').text, e.get('Mailbox'), e.get('Active'), e.get('SyncStatus'), e.get('FirstSync'), e.get('GetSize'))
)");
    EXPECT_EQ(runPython(code, {mails + QStringLiteral("IMAPOpt.xml")}), QStringLiteral("0 1 Sent INBOX 1 1 0 1"));
}

TEST_F(ImapAccountPage, CloseWhileTheAccountWorksWaitsUntilTheUserCutsIt)
{
    SERVERS_OR_SKIP();
    listAccount();
    TIMAPConnection *c = connection();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(c->Connected);

    // An operation of the account at work: started, and held before it gets the client.
    c->OperationLock.lock();
    ASSERT_TRUE(IMAPStartListAndStatus(c, account(), false, false));
    ASSERT_GT(c->BusyCount.load(), 0);
    answer = mrYes;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    TfmXEDialogImapCanClose *wait = ImapCanCloseWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Imap Verbindung"));
    EXPECT_EQ(wait->MInfo->toPlainText(), QStringLiteral("Konto Imap Konto sendet/empfängt.\n\nBitte warten..."));
    // A second try keeps the one window.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(ImapCanCloseWindow(), wait);

    wait->aCancel->click();
    EXPECT_EQ(wait->MInfo->toPlainText(), QStringLiteral("Verbindung vom Client abgebrochen"));
    EXPECT_EQ(wait->aHide->text(), QStringLiteral("&Schliessen"));
    EXPECT_FALSE(wait->aCancel->isVisible());
    c->OperationLock.unlock();
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
    wait->aHide->click();
    ASSERT_TRUE(waitScaled([] { return ImapCanCloseWindow() == nullptr; }, 2000));

    EXPECT_TRUE(w->close());
    w.reset();
}

// "Konten" with an IMAP and a POP3 account: after the account window was used (each account opened with
// "Konto bearbeiten" and left again), the local inbox the POP3 account fills shows its list, not the IMAP
// account page, and the IMAP account's root shows the page again; in German, after the switch to English
// and back.
TEST_F(ImapAccountPage, AfterTheAccountWindowTheLocalInboxShowsItsList)
{
    if (!srv)
        GTEST_SKIP() << "no test servers";
    TKonto pop = Konten.front();
    pop.AccountName = QStringLiteral("Pop Konto");
    pop.ServerType = 0;
    pop.HostPop3 = srv->address;
    pop.HostPop3Port = QStringLiteral("110");
    pop.Standard = false;
    Konten.push_back(pop);
    ASSERT_TRUE(SaveAccountsXML());
    listAccount();

    TTreeNode *inbox = FolderTree->getFirstNode() ? FolderTree->getFirstNode()->getFirstChild() : nullptr;
    ASSERT_TRUE(inbox);
    const auto walk = [&](const char *when) {
        SCOPED_TRACE(when);
        w->findChild<QAction *>(QStringLiteral("aShowAccounts"))->trigger();
        TfmXESettingsAccount7 *accounts = fmXESettingsAccount7;
        ASSERT_TRUE(accounts && accounts->isVisible());
        for (const char *name : {"Pop Konto", "Imap Konto"}) {
            const QList<QTreeWidgetItem *> rows = accounts->lvAccounts->findItems(QString::fromLatin1(name), Qt::MatchExactly, 0);
            ASSERT_EQ(rows.size(), 1) << name;
            accounts->lvAccounts->setCurrentItem(rows.first());
            whenShown<QDialog>([](QDialog *d) { d->reject(); }); // "Abbrechen"
            accounts->EditAccount();
        }
        accounts->close();
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(w->treePane()->selectNode(inbox));
            EXPECT_FALSE(page->isVisible()) << "the IMAP account page over the local inbox (round " << round << ")";
            EXPECT_TRUE(w->SplitterHeader->isVisible()) << "no list for the local inbox (round " << round << ")";
            ASSERT_TRUE(w->treePane()->selectNode(account()));
            EXPECT_TRUE(page->isVisible()) << "no account page on the IMAP account's root (round " << round << ")";
        }
    };
    walk("German");
    QAction *english = w->findChild<QAction *>(QStringLiteral("aLanguageEnglish"));
    QAction *german = w->findChild<QAction *>(QStringLiteral("aLanguageGerman"));
    ASSERT_TRUE(english && german);
    english->trigger();
    ASSERT_EQ(LanguageIndex, 1);
    walk("English");
    german->trigger();
    ASSERT_EQ(LanguageIndex, 0);
    walk("German again");
}

// "Konto bearbeiten" changes the account to POP3 and back, as a person does in "Konten": the account's
// mailboxes leave the tree with the change (no IMAP page for a POP3 account, now and after a new
// start), and the change back lists the server's mailboxes anew with every message.
TEST_F(ImapAccountPage, AnAccountChangedToPop3LeavesTheTreeAndComesBackAsImap)
{
    SERVERS_OR_SKIP();
    listAccount();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(mailbox(QStringLiteral("INBOX")));
    const QString inboxFile = GetFolderFilePath(OrdnerDataOf(mailbox(QStringLiteral("INBOX"))));
    ASSERT_TRUE(waitIndexEntries(inboxFile, 3));

    // "Konten", the account's row, "Bearbeiten": type, incoming server and port, "Fertigstellen".
    const auto changeType = [&](const QString &type, const QString &port) {
        w->findChild<QAction *>(QStringLiteral("aShowAccounts"))->trigger();
        TfmXESettingsAccount7 *accounts = fmXESettingsAccount7;
        ASSERT_TRUE(accounts && accounts->isVisible());
        const QList<QTreeWidgetItem *> rows = accounts->lvAccounts->findItems(QStringLiteral("Imap Konto"), Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1);
        accounts->lvAccounts->setCurrentItem(rows.first());
        bool edited = false;
        whenShown<TfmXESettingsAccountEdit>([&](TfmXESettingsAccountEdit *d) {
            d->cbServerType->setFocus();
            QTest::keyClick(d->cbServerType, type == QLatin1String("POP3") ? Qt::Key_Down : Qt::Key_Up);
            EXPECT_EQ(d->cbServerType->currentText(), type);
            QLineEdit *host = type == QLatin1String("POP3") ? d->eHost2POP3 : d->eHost2IMAP;
            QLineEdit *portField = type == QLatin1String("POP3") ? d->ePort2POP3 : d->ePort2IMAP;
            host->setText(srv->address);
            portField->setText(port);
            QTest::mouseClick(d->btnNext, Qt::LeftButton); // "Fertigstellen"
            edited = true;
        });
        accounts->findChild<QAction *>(QStringLiteral("aEdit"))->trigger();
        ASSERT_TRUE(edited);
        const QList<QTreeWidgetItem *> after = accounts->lvAccounts->findItems(QStringLiteral("Imap Konto"), Qt::MatchExactly, 0);
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after.first()->text(2), type);
        accounts->close();
    };
    // Every folder of the tree clicked in turn: the IMAP page shows only on an IMAP account's root.
    const auto clickEverything = [&](const char *when) {
        SCOPED_TRACE(when);
        std::vector<TTreeNode *> nodes;
        for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
            nodes.push_back(n);
        for (TTreeNode *n : nodes) {
            ASSERT_TRUE(w->treePane()->selectNode(n));
            EXPECT_FALSE(page->isVisible()) << "the IMAP account page on " << n->text().toStdString();
        }
    };
    const auto topNames = [] {
        QStringList out;
        for (int i = 0; i < FolderTree->topCount(); ++i)
            out << OrdnerDataOf(FolderTree->topItem(i))->sOrgText;
        return out;
    };

    changeType(QStringLiteral("POP3"), QStringLiteral("110"));
    ASSERT_EQ(Konten.front().ServerType, 0);
    ASSERT_TRUE(waitScaled([this] { return account() == nullptr; }, 10000)) << "the POP3 account's IMAP node stayed";
    EXPECT_EQ(topNames(), QStringList{DefaultFolderName(0)});
    // The page that was shown gives way to a local folder and its list.
    ASSERT_TRUE(FolderTree->selected());
    EXPECT_EQ(FolderTree->selected()->parent(), FolderTree->getFirstNode());
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(w->SplitterHeader->isVisible());
    clickEverything("changed to POP3");
    // Nothing is deleted: the inbox's index (the messages' headers) stays on disk.
    EXPECT_EQ(indexEntryCount(inboxFile), 3);
    EXPECT_EQ(runPython(QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                       "print(' '.join(e.get('sOrgText') for e in ET.parse(sys.argv[1]).iter('item') "
                                       "if e.get('iILevel') == '0'))\n"),
                        {GetFolderTreeFile(false)}),
              DefaultFolderName(0));

    close();
    start();
    EXPECT_EQ(topNames(), QStringList{DefaultFolderName(0)});
    clickEverything("after a new start");

    changeType(QStringLiteral("IMAP"), QStringLiteral("143"));
    ASSERT_TRUE(waitScaled([this] { return account() != nullptr; }, 10000)) << "no node for the account that is IMAP again";
    listAccount();
    ASSERT_TRUE(waitScaled([this] { return mailbox(QStringLiteral("INBOX")) != nullptr; }, 20000));
    EXPECT_TRUE(waitIndexEntries(GetFolderFilePath(OrdnerDataOf(mailbox(QStringLiteral("INBOX")))), 3));
    ASSERT_TRUE(settled());
}
