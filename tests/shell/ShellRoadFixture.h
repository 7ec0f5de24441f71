#pragma once
// Pieces the main-window tests share: a single user's mail root, the program's start, the window on its
// folder tree (set up and taken down), the test servers, IMAP accounts and mailbox nodes, a saved local
// tree, a new account's files, the folder records and the list's rows.
#include "support/TestTime.h"
#include "ShellTestEnv.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/NetStream.h"
#include "servers/TestServers.h"
#include "transport/TestAccounts.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailListModel.h"
#include "store/FolderTreeFile.h"
#include "shell/app/MainTimers.h"
#include "shell/app/MessageHub.h"
#include "store/OrdnerFile.h"
#include "transport/OnlineState.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// The main ini naming one user, "Hauptbenutzer", whose mail folder is <base>/Mails, and that folder's
// Options9.ini with the given bytes; false (with the reason reported) where a file cannot be written.
[[nodiscard]] inline bool writeSingleUserRoot(const QString &base, const QByteArray &options)
{
    QDir(base).mkpath(QStringLiteral("Mails"));
    QFile ini(GetMainIniName());
    QDir().mkpath(QFileInfo(ini).path());
    if (!ini.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << ini.fileName().toStdString();
        return false;
    }
    ini.write("[Benutzer]\r\nName=Hauptbenutzer\r\nOrdner=Mails\r\n[Benutzer Dateien]\r\nHauptbenutzer=" + base.toUtf8() + "/\r\n");
    ini.close();
    ResetMainIniCache();
    QFile file(base + QStringLiteral("/Mails/Options9.ini"));
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
        return false;
    }
    file.write(options);
    return true;
}

// Records of a folder file that are not marked deleted.
inline int liveRecords(TTreeNode *node)
{
    QFile file(GetFolderFilePath(node));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    qint64 pos = 0;
    while (auto record = ReadMailRecord(file, pos, true)) {
        pos = record->next;
        n += record->deleted == 0;
    }
    return n;
}

// The run's test servers with their CA trusted and every question answered with OK; null where the
// run has none (the test then skips).
inline const TestServers::Info *useTestServers()
{
    const TestServers::Info *srv = TestServers::servers();
    if (srv) {
        Platform::NetStream::setExtraCaFile(srv->caFile);
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
    }
    return srv;
}
inline void leaveTestServers()
{
    NkDlg::setTestHook({});
    Platform::NetStream::setExtraCaFile(QString());
}

// A second handler taking over a window message fails the test: each message has one owner.
inline void failOnReplacedHandlers()
{
    TMessageHub::setReplacementHook([](unsigned id, quintptr code) {
        ADD_FAILURE() << "message " << id << ", code " << code << ": a second handler replaced the first";
    });
}
// After a started program has closed: no shutdown pending, no accounts, no tree, no hooks.
inline void leaveStartedProgram()
{
    ShuttingDown = false;
    Konten.clear();
    FolderTree = nullptr;
    TMessageHub::setReplacementHook({});
    leaveTestServers();
}

// The program's start as main() makes it, up to the first idle call.
[[nodiscard]] inline bool startProgram(TfmBrisel &w, QSize size = {1100, 720})
{
    if (w.FormCreate({}) != TfmBrisel::StartResult::Run) {
        ADD_FAILURE() << "the start did not run";
        return false;
    }
    w.resize(size);
    w.show();
    return QTest::qWaitForWindowExposed(&w) && waitScaled([&w] { return w.firstIdleDone(); }, 10000);
}

// The tree becomes the window's folder tree, read from the mail folder unless told otherwise.
inline void attachTree(TfmBrisel &w, TFolderTree &tree, bool read = true)
{
    FolderTree = &tree;
    w.treePane()->setTree(&tree);
    if (read)
        w.treePane()->ReadOrdnerVersion4();
}

// Options9.ini with those lines, the window, and a new folder tree as its tree (read from the mail
// folder unless told otherwise).
[[nodiscard]] inline bool openWindowOnTree(ShellTestEnv &env, const QByteArray &userLines, std::unique_ptr<TfmBrisel> &w,
                                           std::unique_ptr<TFolderTree> &tree, const QByteArray &more = {}, bool read = true)
{
    env.writeOptions(userLines, more);
    env.openOptions();
    w = env.openWindow();
    if (!w) {
        ADD_FAILURE() << "the window did not show";
        return false;
    }
    tree = std::make_unique<TFolderTree>();
    attachTree(*w, *tree, read);
    return true;
}

// Online, then the window on a tree read from the mail folder (no last folder, no timed receiving) with
// the receive options applied.
[[nodiscard]] inline bool openOnlineRoadWindow(ShellTestEnv &env, std::unique_ptr<TfmBrisel> &w, std::unique_ptr<TFolderTree> &tree)
{
    SetSystemOnlineOverride(true);
    if (!openWindowOnTree(env, "DoLastNode=0\r\nActivate Interval=0\r\n", w, tree))
        return false;
    if (!NodeInbox) {
        ADD_FAILURE() << "the tree has no Posteingang";
        return false;
    }
    w->ApplyReceiveOptions();
    return true;
}

// Takes the tree from the window and forgets the special folders' nodes, before the tree goes.
inline void detachTree(TfmBrisel *w)
{
    if (w) {
        w->listPane()->model().clear();
        w->treePane()->setTree(nullptr);
    }
    FolderTree = nullptr;
    for (TTreeNode **n : {&NodeLocalFolders, &NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts,
                          &NodeAblage, &NodeArchivedFolders, &NodeBackupFolders})
        *n = nullptr;
}

// The account's mailbox node for that server name, or null.
inline TTreeNode *mailboxChild(TTreeNode *account, const QString &server)
{
    for (TTreeNode *n = account ? account->getFirstChild() : nullptr; n; n = n->getNextSibling())
        if (OrdnerDataOf(n) && OrdnerDataOf(n)->Mailbox == server)
            return n;
    return nullptr;
}

// An IMAP account's node and its INBOX node "Posteingang", both marked IMAP; the caller adds what the
// mailbox needs more and writes its settings.
struct ImapNodes
{
    TTreeNode *account = nullptr;
    TTreeNode *inbox = nullptr;
};
inline ImapNodes addImapInboxNodes(TFolderTree *tree, const QString &accountName)
{
    ImapNodes n;
    n.account = AddAccountFolderNode(tree, nullptr, accountName, accountName);
    OrdnerDataOf(n.account)->bImap = true;
    n.inbox = AddAccountFolderNode(tree, n.account, QStringLiteral("Posteingang"), accountName + QStringLiteral(".INBOX"));
    OrdnerDataOf(n.inbox)->bImap = true;
    OrdnerDataOf(n.inbox)->Mailbox = QStringLiteral("INBOX");
    return n;
}

// A fresh server user's IMAP account "Imap Konto" as the only account, the IMAP settings file open, and
// the account's node with its INBOX in the tree; the caller writes the mailbox's settings.
[[nodiscard]] inline bool addServerImapAccount(const TestServers::Info *srv, TFolderTree *tree, QString &user, ImapNodes &nodes)
{
    user = TestServers::reserveUser();
    if (user.isEmpty()) {
        ADD_FAILURE() << "no test user left on the server";
        return false;
    }
    const TKonto k = testImapKonto(srv, user);
    Konten = {k};
    IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
    nodes = addImapInboxNodes(tree, k.AccountName);
    return true;
}

// A message from Anna Berg to that address, its Message-ID made from subject and address.
// One record of a folder file as Python reads it from the bytes: the deleted byte, the status byte, the text.
struct FolderFileRecord
{
    int deleted;
    int status;
    QByteArray text;
};

// Every record of a folder file, read by Python (deleted byte, length int32 LE, 15 bytes start marker,
// 24 bytes account, status, text, 15 bytes end marker), independently of the store's reader.
inline std::vector<FolderFileRecord> readFolderFileRecords(const QString &path)
{
    static const char *code = R"(
import json, os, struct, sys
b = open(sys.argv[1], 'rb').read() if os.path.exists(sys.argv[1]) else b''
out, pos = [], 0
while pos + 60 <= len(b):
    n = struct.unpack('<i', b[pos+1:pos+5])[0]
    out.append([b[pos], b[pos+44], b[pos+45:pos+45+n].decode('latin-1')])
    pos += n + 60
print(json.dumps(out))
)";
    std::vector<FolderFileRecord> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(ShellTestEnv::python(QString::fromLatin1(code), path).toUtf8()).array()) {
        const QJsonArray r = v.toArray();
        out.push_back({r[0].toInt(), r[1].toInt(), r[2].toString().toLatin1()});
    }
    return out;
}

// A local message dated `id` minutes after ten, so a list's order (newest first) is fixed.
inline QByteArray datedMessage(const QByteArray &subject, int id)
{
    return "From: a@example.org\r\nTo: ich@example.org\r\nSubject: " + subject + "\r\nMessage-ID: <"
        + QByteArray::number(id) + "@example.org>\r\nDate: Mon, 14 Dec 2026 10:0" + QByteArray::number(id)
        + ":00 +0100\r\n\r\nText " + subject + "\r\n";
}

// A short message whose Message-ID and text are made of the subject.
inline QByteArray mailWithSubject(const QByteArray &subject)
{
    return "From: Anna <anna@tolvar.test>\r\nTo: b@tolvar.test\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject
         + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nText " + subject + "\r\n";
}

inline QByteArray mailFromAnna(const QString &to, const QByteArray &subject)
{
    return "From: Anna Berg <anna@tolvar.test>\r\nTo: " + to.toUtf8() + "\r\nSubject: " + subject + "\r\nMessage-ID: <"
        + subject.toHex() + "." + to.toUtf8() + ">\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nHallo\r\n";
}

// The local folders of a tree to be saved, as a user who set the program up before has them.
inline void addLocalFolders(TFolderTree &tree)
{
    TTreeNode *root = tree.addTop(QStringLiteral("lokale Ordner"));
    root->setData(NewOrdnerData());
    root->data()->sFileName = root->data()->sOrgText = QStringLiteral("lokale Ordner");
    for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage"}) {
        TTreeNode *n = root->addChild(QString::fromUtf8(name));
        n->setData(NewOrdnerData());
        n->data()->sFileName = n->data()->sOrgText = QString::fromUtf8(name);
    }
}

// The accounts file with the user's IMAP account "Imap Konto" and a folder tree in the mail folder with
// the local folders and the account's node only, as a user who just set the account up has them.
[[nodiscard]] inline bool writeNewImapAccount(const TestServers::Info *srv, const QString &user, const QString &mails)
{
    TKonto imap = testImapKonto(srv, user);
    imap.Include = true;
    imap.Address = user + QStringLiteral("@tolvar.test");
    Konten = {imap};
    const bool saved = SaveAccountsXML();
    Konten.clear();
    if (!saved) {
        ADD_FAILURE() << "the accounts file was not written";
        return false;
    }
    TFolderTree tree;
    addLocalFolders(tree);
    AddAccountFolderNode(&tree, nullptr, imap.AccountName, imap.AccountName);
    if (!SaveTreeToXml(&tree, mails + QStringLiteral("Folder7.xml"))) {
        ADD_FAILURE() << "the folder tree was not written";
        return false;
    }
    return true;
}

// Every message row of the list in view order (group headers passed over): its view index and the
// text of its first column that starts with the prefix (empty where none does).
template <class F> void forEachListRow(TMailListPane *list, const QString &prefix, F f)
{
    TGroupedListModel *proxy = list->proxy();
    auto visit = [&](const QModelIndex &i) {
        const int source = proxy->mapToSource(i).row();
        QString text;
        for (int c = 0; c < 8 && text.isEmpty(); ++c)
            if (const QString t = list->model().text(source, c); t.startsWith(prefix))
                text = t;
        f(i, text);
    };
    for (int r = 0; r < proxy->rowCount(); ++r) {
        const QModelIndex top = proxy->index(r, 0);
        if (!proxy->isGroupHeader(top)) {
            visit(top);
            continue;
        }
        for (int c = 0; c < proxy->rowCount(top); ++c)
            visit(proxy->index(c, 0, top));
    }
}

// Whether the list shows that row in bold.
inline bool rowIsBold(TMailListPane *list, const QModelIndex &i)
{
    return list->proxy()->data(i, Qt::FontRole).value<QFont>().bold();
}
