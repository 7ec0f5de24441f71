// The flag actions on an IMAP mailbox of the test Dovecot: the rows change at once, the server gets the
// flags of exactly the selected messages (read back by Python's imaplib), and the cache file gets the
// new status bytes once the server took them. "Ungelesen" takes \Seen and \Answered away; "Alle als
// gelesen" marks the whole mailbox; the follow-up mark never reaches the server.
#include "support/TestTime.h"
#include "ImapWindowFixture.h"

#include "core/ListViewGroups.h"
#include "shell/actions/FlagActions.h"
#include "shell/app/MainTimers.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include <QFile>
#include <QItemSelection>

#include <algorithm>

namespace {

class FlagActionsImap : public ImapWindowFixture
{
protected:
    // "uid:flags" of every message of the INBOX, in UID order, flags sorted, by Python's imaplib.
    QString serverFlags(const QString &extra = QString()) const
    {
        return ShellTestEnv::python(
            QStringLiteral("import imaplib,sys,re\n"
                           "a=sys.argv[1].split('|')\n"
                           "m=imaplib.IMAP4(a[0],143);m.login(a[1],a[2]);m.select('INBOX')\n"
                           "if a[3]: m.uid('STORE',a[3],'+FLAGS','(\\\\Answered)')\n"
                           "out=[]\n"
                           "for d in m.uid('FETCH','1:*','(UID FLAGS)')[1]:\n"
                           "  s=d.decode();u=re.search(r'UID (\\d+)',s).group(1)\n"
                           "  f=sorted(x for x in re.search(r'FLAGS \\(([^)]*)\\)',s).group(1).split() if x!='\\\\Recent')\n"
                           "  out.append((int(u),u+':'+','.join(f)))\n"
                           "print(' '.join(x[1] for x in sorted(out)))\n"),
            QStringList{srv->addressNoTls, user, srv->password, extra}.join(u'|'));
    }
    // "Subject=status" of the live records of the mailbox's cache file, sorted by subject.
    QString cacheStatuses() const
    {
        return ShellTestEnv::python(QStringLiteral("import sys,email\n"
                                                   "b=open(sys.argv[1],'rb').read();pos=0;out=[]\n"
                                                   "while pos+60<=len(b):\n"
                                                   "  n=int.from_bytes(b[pos+1:pos+5],'little')\n"
                                                   "  m=email.message_from_bytes(b[pos+45:pos+45+n])\n"
                                                   "  if b[pos]==0: out.append('%s=%d'%(m['Subject'],b[pos+44]))\n"
                                                   "  pos+=60+n\n"
                                                   "print(' '.join(sorted(out)))"),
                                    GetFolderFilePath(inbox));
    }
    int image(const QByteArray &subject) const
    {
        return MailList->model().index(rowOf(subject), 0).data(TMailListModel::ImageRole).toInt();
    }
    bool waitCache(const QString &expected) const
    {
        return waitFileOracle(GetFolderFilePath(inbox), [&] { return cacheStatuses() == expected; }, 60000,
                              QStringLiteral("the cache file's statuses \"%1\"").arg(expected));
    }
};

} // namespace

TEST_F(FlagActionsImap, FlagsReachTheServerAndTheCacheFollows)
{
    SERVERS_OR_SKIP();
    for (const QByteArray subject : {"a1", "a2", "a3", "a4"})
        ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject(subject)));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == 4; }, 20000));
    // The rows' item data, made while the copies may still be on their way.
    for (int row = 0; row < 4; ++row)
        ASSERT_TRUE(MailList->item(row));
    ASSERT_TRUE(waitCache(QStringLiteral("a1=0 a2=0 a3=0 a4=0"))) << cacheStatuses().toStdString();

    // Three of four marked read: the rows at once, the server and then the cache file.
    selectRows({"a1", "a2", "a4"});
    action("cSetFlagRead")->trigger();
    for (const QByteArray s : {"a1", "a2", "a4"})
        EXPECT_EQ(image(s), 160) << s.constData();
    EXPECT_NE(image("a3"), 160);
    ASSERT_TRUE(waitCache(QStringLiteral("a1=1 a2=1 a3=0 a4=1"))) << cacheStatuses().toStdString();
    EXPECT_EQ(serverFlags(), QStringLiteral("1:\\Seen 2:\\Seen 3: 4:\\Seen"));
    EXPECT_TRUE(OrdnerDataOf(account)->NeedsSync);

    // "Ungelesen" takes \Seen and an \Answered set by another client away; the others keep theirs.
    EXPECT_EQ(serverFlags(QStringLiteral("2")), QStringLiteral("1:\\Seen 2:\\Answered,\\Seen 3: 4:\\Seen"));
    selectRows({"a2"});
    action("cSetFlagReadNo")->trigger();
    EXPECT_EQ(image("a2"), 159);
    ASSERT_TRUE(waitCache(QStringLiteral("a1=1 a2=0 a3=0 a4=1"))) << cacheStatuses().toStdString();
    EXPECT_EQ(serverFlags(), QStringLiteral("1:\\Seen 2: 3: 4:\\Seen"));

    // "Beantwortet" adds \Answered on the server; the follow-up mark stays in the cache file only.
    selectRows({"a3"});
    action("CSetFlagAnswer")->trigger();
    ASSERT_TRUE(waitCache(QStringLiteral("a1=1 a2=0 a3=2 a4=1"))) << cacheStatuses().toStdString();
    EXPECT_EQ(serverFlags(), QStringLiteral("1:\\Seen 2: 3:\\Answered 4:\\Seen"));
    w->flagActions()->IMAP_SET_FLAG(FlagFollowUp, false);
    EXPECT_EQ(cacheStatuses(), QStringLiteral("a1=1 a2=0 a3=18 a4=1"));
    ASSERT_TRUE(idle()) << "the account at rest after the follow-up mark";
    EXPECT_EQ(serverFlags(), QStringLiteral("1:\\Seen 2: 3:\\Answered 4:\\Seen"));

    // "Alle als gelesen": every message, the current row selected again.
    selectRows({"a4"});
    action("cSetFlagReadAll")->trigger();
    ASSERT_TRUE(waitCache(QStringLiteral("a1=1 a2=1 a3=17 a4=1"))) << cacheStatuses().toStdString();
    EXPECT_EQ(serverFlags(), QStringLiteral("1:\\Seen 2:\\Seen 3:\\Answered,\\Seen 4:\\Seen"));
    for (const QByteArray s : {"a1", "a2", "a3", "a4"})
        EXPECT_EQ(image(s), 160) << s.constData();
    // The stored result of an all-messages store leaves nothing selected.
    EXPECT_TRUE(MailList->selection().selectedRows().isEmpty());
    EXPECT_TRUE(w->listPane()->selectedRows().isEmpty());
}

TEST_F(FlagActionsImap, AStoreThatDoesNotReachTheServerTakesTheRowsBack)
{
    SERVERS_OR_SKIP();
    for (const QByteArray subject : {"b1", "b2"})
        ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject(subject)));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == 2; }, 20000));
    ASSERT_TRUE(waitCache(QStringLiteral("b1=0 b2=0"))) << cacheStatuses().toStdString();
    // Offline now: the store never reaches the server.
    SetSystemOnlineOverride(false);
    selectRows({"b1"});
    action("cSetFlagRead")->trigger();
    EXPECT_EQ(image("b1"), 160); // shown at once
    ASSERT_TRUE(waitScaled([this] { return image("b1") == 159; }, 15000)) << image("b1");
    EXPECT_EQ(MailList->item(rowOf("b1"))->Flags & msRead, 0);
    EXPECT_EQ(cacheStatuses(), QStringLiteral("b1=0 b2=0"));
    SetSystemOnlineOverride(true);
    EXPECT_EQ(serverFlags(), QStringLiteral("1: 2:"));
    EXPECT_TRUE(OrdnerDataOf(account)->NeedsSync);
}

// 10,000 scattered messages marked read: one UID STORE with ranges in the protocol log, and the server
// holds \Seen on exactly those (imaplib).
TEST_F(FlagActionsImap, TenThousandFlagsGoInOneStoreWithRanges)
{
    SERVERS_OR_SKIP();
    constexpr int kCount = 20000;
    ASSERT_TRUE(IMAPXMLConfig->WriteBool(QStringLiteral("Imap Konto"), QString(), true, QStringLiteral("Protocol"),
                                         QStringLiteral("Protocol")));
    OrdnerDataOf(inbox)->SyncStatus = 0; // headers are enough here
    IMAPWriteMailboxSettings(inbox);
    for (int i = 1; i <= kCount; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject("m" + QByteArray::number(i))));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList && MailList->count() == kCount; }, 120000))
        << (MailList ? MailList->count() : -1);

    // UIDs 1-2, 5-6, 9-10 ...: 10,000 rows in 5,000 ranges.
    QItemSelection selection;
    QStringList expected;
    for (int row = 0; row < MailList->count(); ++row) {
        const TMIdx *e = MailList->model().entryAt(row);
        const QString uid = e ? e->textString(TMIdx::Uid) : QString();
        if ((uid.toInt() - 1) % 4 < 2) {
            const QModelIndex idx = w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0));
            selection.select(idx, idx);
            expected << uid;
        }
    }
    ASSERT_EQ(expected.size(), kCount / 2);
    w->listPane()->view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                                   | QItemSelectionModel::Rows);
    action("cSetFlagRead")->trigger();

    const QString seen = QStringLiteral("import imaplib,sys\n"
                                        "a=sys.argv[1].split('|')\n"
                                        "m=imaplib.IMAP4(a[0],143);m.login(a[1],a[2]);m.select('INBOX')\n"
                                        "print(' '.join(sorted(m.uid('SEARCH',None,'SEEN')[1][0].decode().split(),key=int)))\n");
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    const QString want = expected.join(u' ');
    const QString args = QStringList{srv->addressNoTls, user, srv->password}.join(u'|');
    ASSERT_TRUE(waitScaled([&] { return ShellTestEnv::python(seen, args) == want; }, 60000));

    QFile log(GetMailRootFolder() + QStringLiteral("Imap Konto.log"));
    ASSERT_TRUE(waitScaled([&] { return log.exists() && log.size() > 0; }, 10000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int stores = 0;
    QByteArray storeLine;
    for (const QByteArray &line : log.readAll().split('\n'))
        if (line.contains("UID STORE")) {
            ++stores;
            storeLine = line;
        }
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(storeLine.contains("UID STORE 1:2,5:6,9:10,")) << storeLine.left(200).constData();
    EXPECT_TRUE(storeLine.contains(",19993:19994,19997:19998 +FLAGS.SILENT (\\Seen)")) << storeLine.right(200).constData();
    EXPECT_EQ(storeLine.mid(storeLine.indexOf("UID STORE")).count(':'), kCount / 4) << "one range a pair";
}
