// The message actions one after the other on an IMAP mailbox of the test Dovecot, driven through the
// window: read, unread, copy and move into a local folder, delete. After each the mailbox is read back
// by Python's imaplib (UIDs and flags) and the local folder files by Python from their bytes. A move out
// of the mailbox removes the messages on the server only once their local copies are stored; when the
// server cannot be reached, the messages stay where they were and the user is told.
#include "support/TestTime.h"
#include "ImapWindowFixture.h"

#include "store/MailFolder.h"
#include "store/MailIndex.h"

namespace {

class ImapActionTable : public ImapWindowFixture
{
protected:
    void SetUp() override
    {
        ImapWindowFixture::SetUp();
        if (ready())
            NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrYes, false, {}}; });
    }

    // The subjects of the live records of a local folder file, sorted.
    QString localSubjects(TTreeNode *node) const
    {
        QStringList out;
        for (const FolderFileRecord &r : readFolderFileRecords(GetFolderFilePath(node)))
            if (r.deleted == 0)
                for (const QByteArray &line : r.text.split('\n'))
                    if (line.startsWith("Subject: "))
                        out << QString::fromLatin1(line.mid(9).trimmed());
        out.sort();
        return out.join(u' ');
    }
};

} // namespace

TEST_F(ImapActionTable, EachActionOnASelectionShowsOnTheServer)
{
    SERVERS_OR_SKIP();
    for (const QByteArray subject : {"t1", "t2", "t3", "t4", "t5"})
        ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject(subject)));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == 5; }, 20000));
    ASSERT_TRUE(idle());

    struct Case
    {
        const char *name;
        QList<QByteArray> selected;
        std::function<void()> run;
        const char *server, *ablage, *trash;
    };
    auto trigger = [this](const char *name) {
        return [this, name] {
            QAction *a = action(name);
            ASSERT_TRUE(a && a->isEnabled()) << name;
            a->trigger();
        };
    };
    const Case cases[] = {
        {"Gelesen", {"t1", "t2", "t4"}, trigger("cSetFlagRead"), "t1:\\Seen t2:\\Seen t3: t4:\\Seen t5:", "", ""},
        {"Ungelesen", {"t2"}, trigger("cSetFlagReadNo"), "t1:\\Seen t2: t3: t4:\\Seen t5:", "", ""},
        {"Kopieren", {"t3"}, [this] { w->treePane()->MoveMails(inbox, NodeAblage, true); },
         "t1:\\Seen t2: t3: t4:\\Seen t5:", "t3", ""},
        {"Löschen", {"t4"}, trigger("cDelete"), "t1:\\Seen t2: t3: t5:", "t3", "t4"},
        // A move into a local folder stores the local copy, then the server lets the message go.
        {"Verschieben", {"t1"}, [this] { w->treePane()->MoveMails(inbox, NodeAblage, false); }, "t2: t3: t5:", "t1 t3", "t4"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(MailList->folder() == inbox || w->treePane()->selectNode(inbox)) << c.name;
        ASSERT_TRUE(selectRows(c.selected)) << c.name;
        c.run();
        EXPECT_TRUE(idle()) << c.name;
        if (c.server) {
            const QString expected = QString::fromLatin1(c.server);
            waitScaled([&] { return serverSubjectsAndFlags() == expected; }, 10000);
            EXPECT_EQ(serverSubjectsAndFlags(), expected) << c.name;
        }
        EXPECT_EQ(localSubjects(NodeAblage), QString::fromLatin1(c.ablage)) << c.name;
        EXPECT_EQ(localSubjects(NodeDeleted), QString::fromLatin1(c.trash)) << c.name;
    }
    EXPECT_EQ(rowOf("t1"), -1) << "the moved message left the list";
}

TEST_F(ImapActionTable, MoveLeavesTheServerOnlyWithItsLocalCopiesStored)
{
    SERVERS_OR_SKIP();
    QStringList told;
    NkDlg::setTestHook([&told](const DialogQuestion &q) {
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    for (const QByteArray subject : {"m1", "m2", "m3"})
        ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject(subject)));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == 3; }, 20000));
    ASSERT_TRUE(idle());
    TTreeNode *target = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Ziel"));
    ASSERT_TRUE(target);

    // Offline the server part cannot run: nothing is copied or removed, and the user hears why.
    SetSystemOnlineOverride(false);
    ASSERT_TRUE(selectRows({"m1"}));
    EXPECT_TRUE(w->treePane()->MoveMails(inbox, target, false));
    ASSERT_TRUE(idle());
    waitScaled([&told] { return !told.isEmpty(); }, 5000);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], QStringLiteral("Beim Verschieben konnten 1 von 1 Nachrichten nicht vom Server gelöscht werden; sie bleiben dort."));
    EXPECT_EQ(localSubjects(target), QString());
    EXPECT_GE(rowOf("m1"), 0);
    SetSystemOnlineOverride(true);
    EXPECT_EQ(serverSubjectsAndFlags(), QStringLiteral("m1: m2: m3:"));

    // Online: both copies reach the folder file, then both messages leave the server and the list.
    told.clear();
    ASSERT_TRUE(selectRows({"m1", "m3"}));
    EXPECT_TRUE(w->treePane()->MoveMails(inbox, target, false));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    EXPECT_EQ(localSubjects(target), QStringLiteral("m1 m3"));
    waitScaled([this] { return serverSubjectsAndFlags() == QLatin1String("m2:"); }, 10000);
    EXPECT_EQ(serverSubjectsAndFlags(), QStringLiteral("m2:"));
    EXPECT_EQ(rowOf("m1"), -1);
    EXPECT_EQ(rowOf("m3"), -1);
    EXPECT_GE(rowOf("m2"), 0);
    // The stored copies are the server's messages (the program's receipt and UID lines aside).
    for (const FolderFileRecord &r : readFolderFileRecords(GetFolderFilePath(target))) {
        QByteArray text = r.text;
        for (const char *own : {"\r\nX-TOLVAR-RECEIVED:", "\r\nX-TOLVAR-UID:"})
            if (const qsizetype at = text.indexOf(own); at >= 0)
                text.remove(at + 2, text.indexOf("\r\n", at + 2) + 2 - (at + 2));
        EXPECT_TRUE(text == mailWithSubject("m1") || text == mailWithSubject("m3")) << text.constData();
    }
}
