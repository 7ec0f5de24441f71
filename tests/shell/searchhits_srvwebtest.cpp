// A hit of the advanced search in an IMAP mailbox, against the test servers: listed in the result folder and
// fetched from the mailbox it was found in when clicked.
#include "core/CoreTestEnv.h"
#include "ShellRoadFixture.h"
#include "transport/TestAccounts.h"
#include "transport/ServerTestUtil.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/web/WebView.h"
#include "shell/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/SpoolStore.h"
#include "store/TreeWalks.h"
#include "transport/OnlineState.h"
#include "transport/SharpSMTPThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QAction>
#include <QDir>
#include <QFont>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

QByteArray mail(const QString &to, const QByteArray &subject, const QByteArray &body)
{
    return "From: Anna Berg <anna@tolvar.test>\r\nTo: " + to.toUtf8() + "\r\nSubject: " + subject + "\r\nMessage-ID: <"
        + subject.toHex() + "." + to.toUtf8() + ">\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

// "status subject" of every live record of a folder file, read from its bytes: deleted byte, length
// (int32 LE), start marker (15), account name (24), status byte, text, end marker (15).
QStringList folderRecords(const QString &path)
{
    static const QString code = QStringLiteral(R"(
import sys, struct, email
b = open(sys.argv[1], 'rb').read() if __import__('os').path.exists(sys.argv[1]) else b''
pos, out = 0, []
while pos + 60 <= len(b):
    n = struct.unpack('<i', b[pos + 1:pos + 5])[0]
    if b[pos] == 0:
        text = b[pos + 45:pos + 45 + n]
        out.append('%d %s' % (b[pos + 44], email.message_from_bytes(text)['Subject']))
    pos += n + 60
print('\n'.join(sorted(out)))
)");
    const QString out = runPython(code, {path});
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}



class SearchHitRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            return;
        // One user whose mail folder lies below the test's own base folder.
        base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nDoLastNode=0\r\nActivate Interval=0\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        mails = base + QStringLiteral("/Mails/");
    }
    void TearDown() override
    {
        if (!srv)
            return;
        Platform::waitWithMessages([] { return SharpSMTPThreadRunning.load() == 0 && SpoolThreadRunning.load() == 0; }, 30000);
        if (w && FolderTree)
            for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNextSibling())
                if (OrdnerDataOf(n) && OrdnerDataOf(n)->bImap)
                    FreeImapConnections(n);
        delete fmMainReceiptWindow;
        w.reset();
        delete IMAPXMLConfig;
        IMAPXMLConfig = nullptr;
        FolderTree = nullptr;
        Konten.clear();
        ShuttingDown = false;
        leaveTestServers();
    }

    // The accounts file and a folder tree with the local folders and the IMAP account's inbox, as a
    // user who set both accounts up before would have them.
    void writeAccountsAndTree(const QString &popUser, const QString &imapUser)
    {
        const TKonto pop = testPopKonto(srv, popUser, popUser + QStringLiteral("@tolvar.test"));
        TKonto imap = testImapKonto(srv, imapUser);
        imap.Include = true;
        imap.Address = imapUser + QStringLiteral("@tolvar.test");
        Konten = {pop, imap};
        ASSERT_TRUE(SaveAccountsXML());
        Konten.clear();

        TFolderTree tree;
        addLocalFolders(tree);
        TTreeNode *account = AddAccountFolderNode(&tree, nullptr, imap.AccountName, imap.AccountName);
        AddAccountFolderNode(&tree, account, QStringLiteral("INBOX"), imap.AccountName + QStringLiteral(".INBOX"));
        ASSERT_TRUE(SaveTreeToXml(&tree, mails + QStringLiteral("Folder7.xml")));
    }

    QAction *action(const char *name) const { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    TTreeNode *imapInbox() const
    {
        for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNextSibling())
            if (n->text() == QLatin1String("Imap Konto"))
                return n->getFirstChild();
        return nullptr;
    }
    // The list's rows by subject, with a star for those shown in bold, and the view index of each.
    QMap<QString, QModelIndex> rows(QStringList *listed = nullptr) const
    {
        QMap<QString, QModelIndex> out;
        forEachListRow(w->listPane(), QStringLiteral("Neu "), [&](const QModelIndex &i, const QString &text) {
            if (text.isEmpty())
                return;
            out.insert(text, i);
            if (listed)
                *listed << (rowIsBold(w->listPane(), i) ? QStringLiteral("*") : QString()) + text;
        });
        if (listed)
            listed->sort();
        return out;
    }
    QStringList listed() const
    {
        QStringList out;
        rows(&out);
        return out;
    }
    // Clicks the row of that subject as a user does.
    bool clickRow(const QString &subject)
    {
        const QModelIndex index = rows().value(subject);
        if (!index.isValid())
            return false;
        QTreeView *view = w->listPane()->view();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return true;
    }
    // The text the preview shows on its active page, once it has loaded.
    QString shownText() const
    {
        TPreviewPane *p = w->Preview;
        if (!Platform::waitWithMessages([p] { return p->isIdle() && !p->EWBText->isLoading() && !p->EWBMSHTML->isLoading(); }, 15000))
            return QStringLiteral("(still loading)");
        auto *view = qobject_cast<Platform::WebView *>(p->pctext->currentWidget());
        return view ? view->runScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''")).toString() : QString();
    }

    CoreTestEnv core;
    const TestServers::Info *srv = nullptr;
    QString base, mails;
    std::unique_ptr<TfmBrisel> w;
};

} // namespace

#include "shell/main/SearchResults.h"
#include "store/AdvancedSearch.h"
#include "store/MailIndex.h"

TEST_F(SearchHitRoad, ImapHitFetchedFromItsMailbox)
{
    SERVERS_OR_SKIP();
    const QString popUser = TestServers::reserveUser(), imapUser = TestServers::reserveUser();
    ASSERT_FALSE(popUser.isEmpty() || imapUser.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser + "@tolvar.test", "Neu Treffer", "Gruss vom Treffer")));
    ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser + "@tolvar.test", "Neu Anderes", "Nichts")));
    writeAccountsAndTree(popUser, imapUser);

    w = std::make_unique<TfmBrisel>();
    ASSERT_TRUE(startProgram(*w, {1200, 800}));
    ASSERT_TRUE(InstallPreviewPane(w.get()));
    InstallSearchResults(w.get());
    TTreeNode *mailbox = imapInbox();
    ASSERT_TRUE(mailbox);
    OrdnerDataOf(mailbox)->Mailbox = QStringLiteral("INBOX");
    OrdnerDataOf(mailbox)->FirstSync = true;
    IMAPWriteMailboxSettings(mailbox);
    w->SkipCloseConfirm = true;
    ASSERT_TRUE(Platform::waitWithMessages([this] { return action("cPopThread")->isEnabled(); }, 5000));
    action("cPopThread")->trigger();
    ASSERT_NE(fmMainReceiptWindow, nullptr);
    ASSERT_TRUE(Platform::waitWithMessages([] { return fmMainReceiptWindow->state().Ended(); }, 60000));
    ASSERT_TRUE(w->treePane()->selectNode(mailbox));
    ASSERT_TRUE(Platform::waitWithMessages([this] { return listed().size() == 2; }, 20000)) << listed().join(u'|').toStdString();
    TIMAPConnection *c = OrdnerDataOf(GetRootNode(mailbox))->Connection;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Platform::waitWithMessages([c] { return c->BusyCount == 0; }, 10000));
    EXPECT_TRUE(folderRecords(GetFolderFilePath(mailbox)).isEmpty());

    TAdvancedSearch search;
    search.Criteria.Subject = QStringLiteral("treffer");
    ASSERT_EQ(search.StartFind(), 1);
    ASSERT_TRUE(IsSearchResultFolder(search.ResultNode));
    // The search selected its result folder; the list follows.
    ASSERT_TRUE(Platform::waitWithMessages([this] { return listed().size() == 1; }, 5000))
        << listed().join(u'|').toStdString() << " rows " << MailList->count() << " folder " << (MailList->folder() == search.ResultNode)
        << " entries " << MailIndexOf(OrdnerDataOf(search.ResultNode))->withEntries([](const auto &all) { return all.size(); });
    ASSERT_TRUE(clickRow(QStringLiteral("Neu Treffer")));
    ASSERT_TRUE(Platform::waitWithMessages([this] { return w->Preview->EWBText->property("tag").toInt() > 0; }, 15000));
    EXPECT_TRUE(shownText().contains(QStringLiteral("Gruss vom Treffer"))) << shownText().toStdString();
    // The copy lies in the mailbox's own cache file.
    Platform::waitWithMessages([&] { return !folderRecords(GetFolderFilePath(mailbox)).isEmpty(); }, 5000);
    const QStringList records = folderRecords(GetFolderFilePath(mailbox));
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records.first().endsWith(QStringLiteral("Neu Treffer")));
    DeleteSearchResultFiles();
}
