#include "store/FolderConversion.h"
#include "store/FolderRewrite.h"
#include "store/TreeWalks.h"

#include "StoreFixture.h"

#include <QThread>
#include <thread>

namespace {

class Conversion : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        node = addFolder(nullptr, "Projekte", "Projekte");
        ms1 = root + "Projekte.ms1";
        msc = root + "Projekte.msc";
    }
    TTreeNode *node = nullptr;
    QString ms1, msc;
};

TEST_F(Conversion, EncryptThenDecryptGivesTheSameMessages)
{
    const QList<StoredMail> mails = sampleMails(7);
    writeFolder(ms1, mails);
    int rebuilt = 0;
    SetFolderRewrittenHandler([&](TOrdnerData *, bool) { ++rebuilt; });

    services->addPasswordAnswer(QStringLiteral("geheim"));
    ASSERT_TRUE(ConvertOrdnerCrypt(node, true));
    EXPECT_FALSE(QFileInfo::exists(ms1));
    EXPECT_TRUE(node->data()->bEnCrypted);
    EXPECT_EQ(node->imageIndex(), 8);
    EXPECT_TRUE(VerifyPasswordCheckFile(msc, "geheim"));
    const QList<StoredMail> encrypted = readFolder(msc);
    ASSERT_EQ(encrypted.size(), live(mails).size());
    EXPECT_NE(encrypted[0].text, live(mails)[0].text) << "texts are enciphered";
    EXPECT_EQ(readFolder(msc, "geheim"), live(mails));
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.msc"});

    ASSERT_TRUE(ConvertOrdnerCrypt(node, false));
    EXPECT_FALSE(node->data()->bEnCrypted);
    EXPECT_EQ(node->imageIndex(), 15);
    EXPECT_EQ(node->selectedIndex(), 9);
    EXPECT_EQ(readFolder(ms1), live(mails));
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.ms1"});
    EXPECT_EQ(rebuilt, 2);
    SetFolderRewrittenHandler({});
}

TEST_F(Conversion, RefusedWithoutPasswordOrWithAWrongOne)
{
    const QList<StoredMail> mails = sampleMails(3);
    writeFolder(ms1, mails);
    services->addPasswordAnswer(std::nullopt); // cancelled
    EXPECT_FALSE(ConvertOrdnerCrypt(node, true));
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.ms1"});

    EXPECT_FALSE(ConvertFolderFile(root + "Projekte", true, {}, {}).ok);
    ASSERT_TRUE(ConvertFolderFile(root + "Projekte", true, {}, "richtig").ok);
    EXPECT_FALSE(ConvertFolderFile(root + "Projekte", false, "falsch", {}).ok);
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.msc"});
    EXPECT_EQ(readFolder(msc, "richtig"), live(mails));
}

TEST_F(Conversion, MessageAppendedDuringConversionSurvives)
{
    writeFolder(ms1, sampleMails(400, 3000));
    TOrdnerData *data = node->data();
    std::atomic<bool> converting{false};
    std::thread appender([&] {
        while (!converting)
            std::this_thread::yield();
        // An appender takes the mark, then finds the folder's current file.
        OrdnerLock lock(data);
        const QString path = QFileInfo::exists(msc) ? msc : ms1;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray text("Subject: neu\r\n\r\nwährend der Umwandlung\r\n");
        if (path == msc)
            EncryptData(text, "geheim");
        ASSERT_TRUE(WriteMailRecord(file, nullptr, text, 0, "spool", false));
    });
    RewriteOutcome outcome;
    {
        OrdnerLock lock(data);
        converting = true;
        QThread::msleep(20); // the appender is waiting for the mark now
        outcome = ConvertFolderFile(root + "Projekte", true, {}, "geheim");
    }
    appender.join();
    ASSERT_TRUE(outcome.ok);
    const QList<StoredMail> after = readFolder(msc, "geheim");
    ASSERT_EQ(after.size(), live(sampleMails(400, 3000)).size() + 1);
    EXPECT_EQ(after.last().text, QByteArray("Subject: neu\r\n\r\nwährend der Umwandlung\r\n"));
}

TEST_F(Conversion, RestoreBringsBackDeletedMessages)
{
    QList<StoredMail> mails = {
        {false, "Subject: lebt\r\n\r\nText\r\n", "konto", msRead | msAnswered | msAttachments}, // 0x0B
        {true, "Subject: geloescht\r\n\r\nzweite Zeile\r\n", "", 0x0A},                      // status is LF
        {true, "Subject: kurz\r\n\r\nvorher\r\nBrisel---->\r\nnachher\r\n", "x", 0x0D},      // status is CR
    };
    writeFolder(ms1, mails);
    int rebuilt = 0;
    SetFolderRewrittenHandler([&](TOrdnerData *, bool keepMarks) { rebuilt += keepMarks; });
    ASSERT_TRUE(RestoreOrdnerFile(node));
    const QList<StoredMail> after = readFolder(ms1);
    ASSERT_EQ(after.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(after[i].deleted);
        EXPECT_EQ(after[i].status, mails[i].status);
        EXPECT_EQ(after[i].account, mails[i].account);
    }
    EXPECT_EQ(after[0].text, mails[0].text);
    EXPECT_EQ(after[1].text, mails[1].text);
    // A text line that is the end marker ends the message early.
    EXPECT_EQ(after[2].text, QByteArray("Subject: kurz\r\n\r\nvorher\r\n"));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.ms1"});

    // Restoring again changes nothing.
    const QList<StoredMail> once = after;
    ASSERT_TRUE(RestoreOrdnerFile(node));
    EXPECT_EQ(readFolder(ms1), once);
    SetFolderRewrittenHandler({});
}

TEST_F(Conversion, LostFoldersAreFoundAndAttachedWithUniqueCaptions)
{
    tree.clear();
    TTreeNode *local = addFolder(nullptr, "lokale Ordner", "lokale Ordner");
    for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf"})
        addFolder(local, name, name);
    TTreeNode *ablage = addFolder(local, "Ablage", "Ablage");
    addFolder(ablage, "Rechnungen", "Rechnungen");
    addFolder(ablage, "rechnungen1", "Rechnungen_alt");
    for (const char *name : {"Posteingang.ms1", "Ablage.ms1", "Brisel Notizen.ms1", "Rechnungen.ms1",
                             "Rechnungen_alt.msc", "Alt.ms1", "Geheim.msc", "Rechnungen.msc", "Alt.ms1.part"})
        QFile(root + QString::fromUtf8(name)).open(QIODevice::WriteOnly);

    const QStringList lost = FindLostFolderFiles(root, &tree);
    EXPECT_EQ(lost, (QStringList{root + "Alt.ms1", root + "Geheim.msc", root + "Rechnungen.msc"}));

    EXPECT_EQ(UniqueFolderCaption(&tree, "Rechnungen"), "Rechnungen11") << "each clash in tree order adds a 1";
    const QList<TTreeNode *> added = AttachLostFolders(&tree, ablage, lost);
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0]->text(), "Alt");
    EXPECT_EQ(added[0]->imageIndex(), 15);
    EXPECT_EQ(added[0]->selectedIndex(), 9);
    EXPECT_TRUE(added[1]->data()->bEnCrypted);
    EXPECT_EQ(added[1]->imageIndex(), 8);
    EXPECT_EQ(added[2]->data()->sFileName, "Rechnungen");
    EXPECT_EQ(added[2]->data()->sOrgText, "Rechnungen11");
    EXPECT_EQ(added[0]->parent(), ablage);

    // Asked at start: "No" twice leaves the files for the next start.
    tree.clear();
    NodeAblage = nullptr;
    services->addMessageAnswer(mrNo);
    services->addMessageAnswer(mrNo);
    CheckLostFolders(&tree);
    const auto boxes = services->callsOf("msg");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].text.startsWith("Folgende(r) Datenordner:\n"));
    EXPECT_TRUE(QFileInfo::exists(root + "Alt.ms1"));
    EXPECT_FALSE(QFileInfo::exists(root + "Alt.ms1.part")) << "leftovers are resolved first";
}

struct Recorder : ImapConnectionControl
{
    QStringList calls;
    void stopWorker(TTreeNode *node) override { calls << "stop " + node->text(); }
    void disconnect(TTreeNode *node, bool wait) override
    {
        calls << QStringLiteral("disconnect %1 %2").arg(node->text()).arg(wait);
    }
    void freeConnection(TTreeNode *node) override { calls << "free " + node->text(); }
};

TEST_F(Conversion, TreeWalkOrder)
{
    tree.clear();
    TTreeNode *r = addFolder(nullptr, "R", "R");
    TTreeNode *a = addFolder(r, "A", "A");
    addFolder(a, "A1", "A1");
    addFolder(a, "A2", "A2");
    addFolder(r, "B", "B");
    addFolder(nullptr, "S", "S");
    auto walk = [&](bool pre) {
        QStringList order;
        WalkTreeNodes(r, [&](TTreeNode *n, void *) { order << n->text(); }, nullptr, pre);
        return order.join(' ');
    };
    EXPECT_EQ(walk(true), "R A A1 A2 B S");
    // Children deepest first, a node's following siblings before the node.
    EXPECT_EQ(walk(false), "A2 A1 B A S R");

    TTreeNode *konto = addFolder(nullptr, "Konto", "Konto");
    TTreeNode *sub = addFolder(konto, "INBOX", "INBOX");
    int dummy = 0;
    auto *fake = reinterpret_cast<TIMAPConnection *>(&dummy); // only compared against null
    for (TTreeNode *n : {konto, sub}) {
        n->data()->bImap = true;
        n->data()->Connection = fake;
    }
    Recorder recorder;
    SetImapConnectionControl(&recorder);
    DisconnectImapAccounts(r);
    EXPECT_EQ(recorder.calls, (QStringList{"stop Konto", "disconnect Konto 0"})) << "level 0 accounts only";
    recorder.calls.clear();
    FreeImapConnections(r);
    EXPECT_EQ(recorder.calls, (QStringList{"stop Konto", "disconnect Konto 1", "free Konto"}));
    EXPECT_EQ(konto->data()->Connection, nullptr);
    SetImapConnectionControl(nullptr);
    sub->data()->Connection = nullptr;

    QStringList freed;
    FreeNodeData(r, [&](TTreeNode *n) { freed << n->text(); });
    EXPECT_EQ(freed.join(' '), "A2 A1 B A INBOX Konto S R");
    EXPECT_EQ(r->data(), nullptr);
    EXPECT_EQ(sub->data(), nullptr);
}

TEST_F(Conversion, FreeingASubtreeLeavesTheNodesAfterIt)
{
    tree.clear();
    TTreeNode *first = addFolder(nullptr, "Erste", "Erste");
    TTreeNode *child = addFolder(first, "Kind", "Kind");
    TTreeNode *grandchild = addFolder(child, "Enkel", "Enkel");
    TTreeNode *next = addFolder(nullptr, "Danach", "Danach");
    TTreeNode *nextChild = addFolder(next, "DanachKind", "DanachKind");
    FreeSubtreeData(child);
    EXPECT_EQ(child->data(), nullptr);
    EXPECT_EQ(grandchild->data(), nullptr);
    EXPECT_NE(first->data(), nullptr) << "the parent is not below the node";
    FreeSubtreeData(first);
    EXPECT_EQ(first->data(), nullptr);
    ASSERT_NE(next->data(), nullptr);
    EXPECT_EQ(next->data()->sFileName, QStringLiteral("Danach"));
    EXPECT_NE(nextChild->data(), nullptr);
}

} // namespace
