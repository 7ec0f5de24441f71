#pragma once
// The set-up of the main-window tests that take a message's whole road against the test servers: one
// user's mail folder below the test's base folder, an accounts file with a POP3 and an IMAP account and
// a tree with the IMAP inbox, the list's rows by subject, a click on a row, the preview's text, and the
// records of a folder file as Python reads them.
#include "support/WebScript.h"
#include "support/TestTime.h"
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
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/frame/web/PreviewInstall.h"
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

class RoadWebFixture : public ::testing::Test
{
protected:
    static QByteArray mail(const QString &to, const QByteArray &subject, const QByteArray &body)
    {
        return "From: Anna Berg <anna@tolvar.test>\r\nTo: " + to.toUtf8() + "\r\nSubject: " + subject + "\r\nMessage-ID: <"
            + subject.toHex() + "." + to.toUtf8() + ">\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
    }

    // "status subject" of every live record of a folder file, read from its bytes: deleted byte, length
    // (int32 LE), start marker (15), account name (24), status byte, text, end marker (15).
    static QStringList folderRecords(const QString &path)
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
        waitScaled([] { return SharpSMTPThreadRunning.load() == 0 && SpoolThreadRunning.load() == 0; }, 30000);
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
    // Clicks the row of that subject as a user does, and waits until the preview has taken that message
    // (it follows the selection through posted messages, later on a busy machine).
    bool clickRow(const QString &subject)
    {
        const QModelIndex index = rows().value(subject);
        if (!index.isValid())
            return false;
        const THeadersData *item = MailList ? MailList->item(w->listPane()->proxy()->mapToSource(index).row()) : nullptr;
        QTreeView *view = w->listPane()->view();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return item
            && waitScaled([this, item] { return w->Preview->currentItem() == item; }, 15000,
                          QStringLiteral("the preview to take the clicked message \"%1\"").arg(subject));
    }
    // Until the preview shows the text on its active page. An earlier load that ends late can mark the page
    // loaded for a moment before the clicked message is in it.
    bool showsText(const QString &text) const
    {
        return waitScaled([&] { return shownText().contains(text); }, 30000);
    }
    // The text the preview shows on its active page, once it has loaded.
    QString shownText() const
    {
        TPreviewPane *p = w->Preview;
        if (!waitScaled([p] { return p->isIdle() && !p->EWBText->isLoading() && !p->EWBMSHTML->isLoading(); }, 15000))
            return QStringLiteral("(still loading)");
        auto *view = qobject_cast<Platform::WebView *>(p->pctext->currentWidget());
        return view ? scriptResult(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString() : QString();
    }

    // The program started on the accounts file with the preview, the mailbox's settings as the account's
    // set-up left them, and "Alle empfangen" run to its end.
    void startAndReceiveAll(TTreeNode *&mailbox)
    {
        w = std::make_unique<TfmBrisel>();
        ASSERT_TRUE(startProgram(*w, {1200, 800}));
        ASSERT_TRUE(InstallPreviewPane(w.get()));
        ASSERT_NE(IMAPXMLConfig, nullptr);
        mailbox = imapInbox();
        ASSERT_TRUE(mailbox);
        OrdnerDataOf(mailbox)->Mailbox = QStringLiteral("INBOX");
        OrdnerDataOf(mailbox)->FirstSync = true;
        IMAPWriteMailboxSettings(mailbox);
        w->SkipCloseConfirm = true;
        ASSERT_TRUE(waitScaled([this] { return action("cPopThread")->isEnabled(); }, 5000));
        action("cPopThread")->trigger();
        ASSERT_NE(fmMainReceiptWindow, nullptr);
        ASSERT_TRUE(waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000));
        ASSERT_TRUE(waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000));
    }

    CoreTestEnv core;
    const TestServers::Info *srv = nullptr;
    QString base, mails;
    std::unique_ptr<TfmBrisel> w;
};
