// Mailbox synchronisation against Dovecot: a second client changes the mailbox between two runs, the
// mailbox is recreated under a new UIDVALIDITY, whole messages are cached without \Seen, read and
// unread leave the other flags alone, the expunge removes exactly our messages, and a large message
// is streamed to the folder file.
#include "support/TestTime.h"
#include "support/FileSizeLimit.h"
#include "ImapEngineFixture.h"

#include "core/ServiceHook.h"
#include "platform/Durability.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"
#include "transport/imap/IMAPSync.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>
#include <iostream>

using Platform::WM_IMAPCOMMAND;
using Platform::WM_MAINCOMMAND;

#include <QDir>
#include <QProcess>

namespace {

// The output of a Python script given one file argument.
QString runPython(const QString &script, const QString &path)
{
    QByteArray err;
    const QByteArray out = runPythonOracle(script, {path}, {}, 30000, nullptr, &err);
    return QString::fromUtf8(out + err);
}

QByteArray mail(int n, const QByteArray &extra = QByteArray())
{
    return "From: =?UTF-8?Q?J=C3=BCrgen?= <j@tolvar.test>\r\nTo: a@tolvar.test\r\nSubject: Nachricht " + QByteArray::number(n)
         + "\r\nMessage-ID: <m" + QByteArray::number(n) + "@tolvar.test>\r\nDate: Mon, 7 Dec 2026 10:00:00 +0100\r\n\r\nText "
         + QByteArray::number(n) + "\r\n" + extra;
}

// UID -> flags as the server has them.
QMap<quint32, QSet<QByteArray>> serverFlags(TIdIMAP5 &c, const QString &box)
{
    QMap<quint32, QSet<QByteArray>> out;
    EXPECT_TRUE(c.SelectMailBox(box));
    if (c.MailBox.TotalMsgs == 0)
        return out;
    EXPECT_TRUE(c.UIDFetch("1:*", "UID FLAGS", [&](TImapFetch &f) {
        QSet<QByteArray> flags;
        for (const TImapToken &t : f.item("FLAGS")->items)
            if (t.text.compare("\\Recent", Qt::CaseInsensitive) != 0)
                flags << t.text;
        out.insert(f.uid().toUInt(), flags);
    }));
    return out;
}

qint64 procStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

class ImapSyncTest : public ImapEngineTest
{
protected:
    TTreeNode *mailbox(const QString &display, const QString &server, int syncStatus = 0)
    {
        TTreeNode *n = AddAccountFolderNode(&tree, account, display, QStringLiteral("Test Konto.") + display);
        OrdnerDataOf(n)->Mailbox = server;
        OrdnerDataOf(n)->SyncStatus = quint8(syncStatus);
        IMAPWriteMailboxSettings(n);
        IMAPEnsureConnection(n);
        return n;
    }
    // UID -> status bits of the index.
    static QMap<quint32, int> indexState(TTreeNode *n)
    {
        QMap<quint32, int> out;
        MailIndexOf(OrdnerDataOf(n))->forEachEntry([&](const TMIdx &e) {
            out.insert(e.Texts[TMIdx::Uid].toUInt(), e.Status & (msRead | msAnswered | msImapDeleted));
        });
        return out;
    }
    static QMap<quint32, int> expected(const QMap<quint32, QSet<QByteArray>> &server)
    {
        QMap<quint32, int> out;
        for (auto it = server.begin(); it != server.end(); ++it)
            out.insert(it.key(), (it->contains("\\Seen") ? msRead : 0) | (it->contains("\\Answered") ? msAnswered : 0)
                                     | (it->contains("\\Deleted") ? msImapDeleted : 0));
        return out;
    }
};

TEST_F(ImapSyncTest, SecondClientChangesEndIdentical)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    EXPECT_EQ(countOf(WM_MAINCOMMAND, 132), 4);
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    ASSERT_EQ(index->count(), 4);
    const TMIdx *first = index->FindEntryByUid(QStringLiteral("1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->textString(TMIdx::Subject), QStringLiteral("Nachricht 1"));
    // The index keeps header values as they stand; the list decodes them.
    EXPECT_EQ(first->textString(TMIdx::From), QStringLiteral("=?UTF-8?Q?J=C3=BCrgen?= <j@tolvar.test>"));
    EXPECT_EQ(first->Position, -1);

    auto other = otherClient();
    ASSERT_TRUE(other->SelectMailBox(QStringLiteral("INBOX")));
    ASSERT_TRUE(other->UIDStoreFlags("1", "+FLAGS", "\\Seen"));
    ASSERT_TRUE(other->UIDStoreFlags("2", "+FLAGS", "\\Answered \\Deleted"));
    ASSERT_TRUE(other->UIDStoreFlags("3", "+FLAGS", "\\Deleted"));
    ASSERT_TRUE(other->UIDExpunge("3"));
    ASSERT_TRUE(other->AppendMsg(QStringLiteral("INBOX"), mail(5)));
    ASSERT_TRUE(other->AppendMsg(QStringLiteral("INBOX"), mail(6), "(\\Seen)"));

    ASSERT_TRUE(sync(inbox));
    const auto server = serverFlags(*other, QStringLiteral("INBOX"));
    EXPECT_EQ(server.keys(), QList<quint32>({1, 2, 4, 5, 6}));
    EXPECT_EQ(indexState(inbox), expected(server));
    // A third run with nothing new says so.
    ASSERT_TRUE(sync(inbox));
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapNoNewMail), 1);
    other->Disconnect();
}

TEST_F(ImapSyncTest, UidValidityChangeStartsAfresh)
{
    SERVERS_OR_SKIP();
    auto other = otherClient();
    ASSERT_TRUE(other->CreateMailBox(QStringLiteral("Arbeit")));
    ASSERT_TRUE(other->AppendMsg(QStringLiteral("Arbeit"), mail(1)));
    ASSERT_TRUE(other->AppendMsg(QStringLiteral("Arbeit"), mail(2)));
    TTreeNode *box = mailbox(QStringLiteral("Arbeit"), QStringLiteral("Arbeit"), 1);
    ASSERT_TRUE(sync(box));
    ASSERT_EQ(MailIndexOf(OrdnerDataOf(box))->count(), 2);
    const qint64 fileBefore = QFileInfo(GetFolderFilePath(OrdnerDataOf(box))).size();
    EXPECT_GT(fileBefore, 0);

    ASSERT_TRUE(other->DeleteMailBox(QStringLiteral("Arbeit")));
    QThread::msleep(1100); // UIDVALIDITY is a time stamp in seconds
    ASSERT_TRUE(other->CreateMailBox(QStringLiteral("Arbeit")));
    ASSERT_TRUE(other->AppendMsg(QStringLiteral("Arbeit"), mail(7)));
    ASSERT_TRUE(sync(box));
    TMailIndex *index = MailIndexOf(OrdnerDataOf(box));
    ASSERT_EQ(index->count(), 1);
    EXPECT_EQ(index->entry(0)->textString(TMIdx::Subject), QStringLiteral("Nachricht 7"));
    EXPECT_EQ(index->entry(0)->Texts[TMIdx::Uid], QByteArray("1"));
    // The folder file holds the new message only.
    QFile file(GetFolderFilePath(OrdnerDataOf(box)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto rec = ReadMailRecord(file, index->entry(0)->Position, true);
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->text.contains("Nachricht 7"));
    EXPECT_EQ(rec->next, file.size());
    EXPECT_EQ(index->entry(0)->Position, 0);
    other->Disconnect();
}

TEST_F(ImapSyncTest, WholeMessagesCachedWithoutSeen)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"), 1);
    ASSERT_TRUE(sync(inbox));
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    QFile file(GetFolderFilePath(OrdnerDataOf(inbox)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (int i = 1; i <= 3; ++i) {
        const TMIdx *e = index->FindEntryByUid(QString::number(i));
        ASSERT_TRUE(e);
        ASSERT_GE(e->Position, 0);
        const auto rec = ReadMailRecord(file, e->Position, true);
        ASSERT_TRUE(rec);
        // The header line goes just before the empty line; the rest is the message byte for byte.
        const QByteArray m = mail(i);
        const qsizetype end = m.indexOf("\r\n\r\n") + 2;
        EXPECT_TRUE(rec->text.startsWith(m.left(end) + "X-TOLVAR-RECEIVED: ")) << rec->text.constData();
        EXPECT_TRUE(rec->text.endsWith(m.mid(end)));
        EXPECT_EQ(e->Status & msRead, 0);
    }
    auto other = otherClient();
    for (const auto &flags : serverFlags(*other, QStringLiteral("INBOX")))
        EXPECT_FALSE(flags.contains("\\Seen"));
    other->Disconnect();
}

// Bodies of several megabytes go to the disk in steps while they arrive; what is stored is still the
// message byte for byte, and the batch's barrier is one the durability helper counts.
TEST_F(ImapSyncTest, LargeBodiesStoredWholeWithACountedBarrier)
{
    SERVERS_OR_SKIP();
    QList<QByteArray> sent;
    for (int i = 1; i <= 4; ++i) {
        QByteArray extra;
        const QByteArray line = QByteArray(76, char('a' + i)) + "\r\n";
        while (extra.size() < 700 * 1024)
            extra += line;
        sent << mail(i, extra);
        ASSERT_TRUE(TestServers::putMessage(user, sent.last()));
    }
    // The headers first, then the bodies alone, so the count holds the bodies' barrier and the
    // index's save.
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"), 0);
    ASSERT_TRUE(sync(inbox));
    OrdnerDataOf(inbox)->SyncStatus = 1;
    const quint64 syncsBefore = Platform::syncCount();
    ASSERT_TRUE(sync(inbox));
    const quint64 barriers = Platform::syncCount() - syncsBefore;
    EXPECT_GE(barriers, 2u) << "the bodies' barrier goes through the counting helper, beside the index's save";
    EXPECT_LE(barriers, 5u) << "one barrier for the batch, not one per message";
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    QFile file(GetFolderFilePath(OrdnerDataOf(inbox)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (int i = 1; i <= 4; ++i) {
        const TMIdx *e = index->FindEntryByUid(QString::number(i));
        ASSERT_TRUE(e);
        ASSERT_GE(e->Position, 0);
        const auto rec = ReadMailRecord(file, e->Position, true);
        ASSERT_TRUE(rec);
        const QByteArray &m = sent[i - 1];
        const qsizetype end = m.indexOf("\r\n\r\n") + 2;
        EXPECT_TRUE(rec->text.startsWith(m.left(end) + "X-TOLVAR-RECEIVED: "));
        EXPECT_TRUE(rec->text.endsWith(m.mid(end))) << i;
    }
}

TEST_F(ImapSyncTest, ReadAndUnreadKeepAnsweredAndKeywords)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(TestServers::putMessage(user, mail(1)));
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    auto other = otherClient();
    ASSERT_TRUE(other->SelectMailBox(QStringLiteral("INBOX")));
    ASSERT_TRUE(other->UIDStoreFlags("1", "+FLAGS", "\\Answered $Wichtig"));

    struct Step { int kind; bool seen; };
    for (const Step s : {Step{1, true}, Step{0, false}, Step{3, false}}) {
        TPIMAPStore job;
        job.Node = inbox;
        job.Kind = s.kind;
        job.Records.push_back({-1, 0, QStringLiteral("1")});
        const int before = countOf(WM_IMAPCOMMAND, kImapFlagsStored);
        ASSERT_TRUE(IMAPStartStoreFlags(connection(), inbox, job));
        ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapFlagsStored, before + 1));
        ASSERT_TRUE(waitIdle());
        const QSet<QByteArray> flags = serverFlags(*other, QStringLiteral("INBOX")).value(1);
        EXPECT_EQ(flags.contains("\\Seen"), s.seen) << s.kind;
        EXPECT_TRUE(flags.contains("\\Answered")) << s.kind;
        EXPECT_TRUE(flags.contains("$Wichtig")) << s.kind;
    }
    other->Disconnect();
}

TEST_F(ImapSyncTest, UidExpungeLeavesOtherDeletedInPlace)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    TTreeNode *trash = AddAccountFolderNode(&tree, nullptr, QStringLiteral("gelöschte Mails"), QStringLiteral("Papierkorb"));
    NodeDeleted = trash;
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"), 1);
    ASSERT_TRUE(sync(inbox));
    auto other = otherClient();
    ASSERT_TRUE(other->SelectMailBox(QStringLiteral("INBOX")));
    ASSERT_TRUE(other->UIDStoreFlags("2", "+FLAGS", "\\Deleted"));

    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    TMIdx *e = index->FindEntryByUid(QStringLiteral("1"));
    ASSERT_TRUE(e);
    connection()->ExpungeRecords = {{nullptr, e->Position, QStringLiteral("1"), e}};
    ASSERT_TRUE(IMAPStartExpunge(connection(), inbox));
    ASSERT_TRUE(waitFor(WM_MAINCOMMAND, kMainExpungeDone));
    ASSERT_TRUE(waitFor(WM_MAINCOMMAND, kMainRefreshFolderList));
    ASSERT_TRUE(waitIdle());
    NodeDeleted = nullptr;

    const auto server = serverFlags(*other, QStringLiteral("INBOX"));
    EXPECT_EQ(server.keys(), QList<quint32>({2, 3}));
    EXPECT_TRUE(server.value(2).contains("\\Deleted"));
    EXPECT_FALSE(index->FindEntryByUid(QStringLiteral("1")));
    EXPECT_EQ(index->count(), 2);
    // The local copy went to the trash folder once the server had expunged it.
    TMailIndex *trashIndex = MailIndexOf(OrdnerDataOf(trash));
    ASSERT_EQ(trashIndex->count(), 1);
    EXPECT_EQ(trashIndex->entry(0)->textString(TMIdx::Subject), QStringLiteral("Nachricht 1"));
    other->Disconnect();
}

// The trash copy is on the disk before the server expunges: a message held only as its header is
// fetched for it, and one whose copy cannot be written stays on the server.
TEST_F(ImapSyncTest, ExpungeMakesTheTrashCopyFirst)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i, "Koerper " + QByteArray::number(i) + "\r\n")));
    TTreeNode *trash = AddAccountFolderNode(&tree, nullptr, QStringLiteral("gelöschte Mails"), QStringLiteral("Papierkorb"));
    NodeDeleted = trash;
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX")); // headers only
    ASSERT_TRUE(sync(inbox));
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    auto expunge = [&](const QString &uid) {
        TMIdx *e = index->FindEntryByUid(uid);
        EXPECT_TRUE(e);
        if (!e)
            return;
        connection()->ExpungeRecords = {{nullptr, e->Position, uid, e}};
        const int before = countOf(WM_MAINCOMMAND, kMainExpungeDone);
        ASSERT_TRUE(IMAPStartExpunge(connection(), inbox));
        ASSERT_TRUE(waitFor(WM_MAINCOMMAND, kMainExpungeDone, before + 1));
        ASSERT_TRUE(waitIdle());
    };
    auto other = otherClient();

    expunge(QStringLiteral("1"));
    EXPECT_EQ(serverFlags(*other, QStringLiteral("INBOX")).keys(), QList<quint32>({2}));
    const QString trashFile = GetFolderFilePath(OrdnerDataOf(trash));
    EXPECT_EQ(runPython(QStringLiteral(R"(
import struct, sys
from email.parser import BytesParser
data = open(sys.argv[1], 'rb').read()
n = struct.unpack('<i', data[1:5])[0]
m = BytesParser().parsebytes(data[45:45 + n])
print(m['Subject'], '|', m.get_payload().strip())
)"), trashFile).trimmed(), QStringLiteral("Nachricht 1 | Text 1\r\nKoerper 1"));

    // A trash that cannot be written: the message stays where it is.
    QFile::remove(trashFile);
    ASSERT_TRUE(QDir().mkpath(trashFile));
    expunge(QStringLiteral("2"));
    EXPECT_EQ(serverFlags(*other, QStringLiteral("INBOX")).keys(), QList<quint32>({2}));
    EXPECT_FALSE(serverFlags(*other, QStringLiteral("INBOX")).value(2).contains("\\Deleted"));
    EXPECT_TRUE(index->FindEntryByUid(QStringLiteral("2")));
    NodeDeleted = nullptr;
    other->Disconnect();
}

TEST_F(ImapSyncTest, LargeMessageIsStreamedAndCutFetchRecovers)
{
    SERVERS_OR_SKIP();
    QByteArray big = mail(1);
    {
        QByteArray line(998, 'x');
        line += "\r\n";
        big.reserve(21 * 1024 * 1024);
        while (big.size() < 20 * 1024 * 1024)
            big += line;
    }
    ASSERT_TRUE(TestServers::putMessage(user, big));
    const qint64 bigSize = big.size();
    big = QByteArray();
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));

    // First through a connection that the proxy cuts inside the body.
    CuttingProxy proxy(srv->addressNoTls, srv->imap, " BODY[] {");
    IMAPFreeConnection(account);
    Konten[0].HostIMAP = QStringLiteral("127.0.0.1");
    Konten[0].HostIMAPPort = QString::number(proxy.port());
    Konten[0].DoTLS_POP = false;
    IMAPEnsureConnection(inbox);
    // The cut is noticed when it comes, not at the read time-out (long, so that a busy server's late
    // first bytes are no time-out either).
    const int readTimeout = scaledMs(60000);
    connection()->Client->ReadTimeout = readTimeout;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(IMAPStartFetchMessage(connection(), inbox, nullptr, -1, QStringLiteral("1")));
    ASSERT_TRUE(waitIdle(90000));
    EXPECT_TRUE(proxy.cut);
    EXPECT_LT(timer.elapsed(), readTimeout);
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapMessageFetched), 0);
    EXPECT_GE(countOf(WM_IMAPCOMMAND, kImapDisconnectRequest), 1);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->FindEntryByUid(QStringLiteral("1"))->Position, -1);

    // Then whole; the process grows by about the message, not by several copies of it.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 rssBefore = procStatusKb("VmRSS:");
    ASSERT_TRUE(IMAPStartFetchMessage(connection(), inbox, nullptr, -1, QStringLiteral("1")));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapMessageFetched));
    ASSERT_TRUE(waitIdle());
    const qint64 growthKb = procStatusKb("VmHWM:") - rssBefore;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const bool measurable = peakReset && false; // sanitizers keep freed memory in quarantine
#else
    const bool measurable = peakReset;
#endif
    if (measurable) {
        EXPECT_LT(growthKb * 1024, bigSize * 3 / 2) << "grew by " << growthKb << " KB";
    }
    std::cout << "peak growth " << growthKb / 1024 << " MB for a " << bigSize / (1024 * 1024) << " MB message\n";
    const TMIdx *e = MailIndexOf(OrdnerDataOf(inbox))->FindEntryByUid(QStringLiteral("1"));
    ASSERT_GE(e->Position, 0);
    EXPECT_GT(QFileInfo(GetFolderFilePath(OrdnerDataOf(inbox))).size(), bigSize);
}

TEST_F(ImapSyncTest, WaitRuleCutsAHangingOperationThenStarts)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(TestServers::putMessage(user, mail(1)));
    CuttingProxy proxy(srv->addressNoTls, srv->imap, "* STATUS", true);
    Konten[0].HostIMAP = QStringLiteral("127.0.0.1");
    Konten[0].HostIMAPPort = QString::number(proxy.port());
    Konten[0].DoTLS_POP = false;
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, false));
    ASSERT_TRUE(waitScaled([&] { return proxy.cut.load(); }, 10000)); // the list hangs now

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(IMAPStartSyncFolder(connection(), inbox, false));
    const qint64 waited = timer.elapsed();
    EXPECT_GE(waited, 1500);
    EXPECT_LT(waited, 5000);
    EXPECT_GE(countOf(WM_IMAPCOMMAND, kImapDisconnectRequest), 1);
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapNewMail));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapListDone), 0);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 1);
}

TEST_F(ImapSyncTest, BackgroundFetchStoresTenEntriesWithoutSeen)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapStartCache), 1);
    tree.setSelected(inbox);
    ASSERT_TRUE(IMAPStartHeaderCache(connection(), inbox, 1));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapCacheDone));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(countOf(WM_MAINCOMMAND, 669), 10);
    QList<int> stored;
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    for (int i = 0; i < index->count(); ++i)
        if (index->entry(i)->Position >= 0)
            stored << index->entry(i)->Texts[TMIdx::Uid].toInt();
    EXPECT_EQ(stored, QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(index->FindEntryByPosition(-1)->Texts[TMIdx::Uid], QByteArray("1"));
    auto other = otherClient();
    for (const auto &flags : serverFlags(*other, QStringLiteral("INBOX")))
        EXPECT_FALSE(flags.contains("\\Seen"));
    other->Disconnect();
}

TEST_F(ImapSyncTest, RefusedEnvelopeFetchFallsBackToHeaders)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 30; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i), QString(), i == 2));
    CuttingProxy proxy(srv->addressNoTls, srv->imap, "never sent by the server");
    proxy.rewriteFrom = "ENVELOPE";
    proxy.rewriteTo = "ENVELOPX";
    Konten[0].HostIMAP = QStringLiteral("127.0.0.1");
    Konten[0].HostIMAPPort = QString::number(proxy.port());
    Konten[0].DoTLS_POP = false;
    ScopedHeadlessServices services;
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    ASSERT_EQ(index->count(), 30);
    QSet<int> uids;
    for (int i = 0; i < index->count(); ++i) {
        const TMIdx *e = index->entry(i);
        uids << e->Texts[TMIdx::Uid].toInt();
        const QByteArray n = e->Texts[TMIdx::MsgId].mid(2).split('@').first();
        EXPECT_EQ(e->Texts[TMIdx::MsgId], "<m" + n + "@tolvar.test>");
        EXPECT_EQ(e->textString(TMIdx::Subject), QStringLiteral("Nachricht ") + QString::fromLatin1(n));
        EXPECT_EQ(bool(e->Status & msRead), n == "2") << n.constData(); // only message 2 was put as seen
    }
    EXPECT_EQ(uids.size(), 30);
    QStringList texts;
    for (const auto &c : services->callsOf(QStringLiteral("status")))
        texts << c.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("25 von 30 gelesen. Bitte warten..."))) << texts.join(QLatin1Char('|')).toStdString();
}

// The process of the test below: fills the cache of the parent's user's INBOX in the parent's mail
// folder, from the folder files it finds there, until the parent kills it.
TEST_F(ImapSyncTest, CacheFillChildProcess)
{
    const QStringList args = qEnvironmentVariable("TOLVAR_IMAPCACHE_CHILD").split(u'|');
    if (args.size() != 3)
        GTEST_SKIP() << "run by CacheFillKilledAgainAndAgainStoresEachMessageOnce";
    SERVERS_OR_SKIP();
    user = args[0];
    Konten[0] = testImapKonto(srv, user, QStringLiteral("Test Konto"));
    UserBaseFolder = args[1];
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"), 1);
    // The node's files as the tree file names them.
    FreeFolderIndex(OrdnerDataOf(inbox));
    OrdnerDataOf(inbox)->sFileName = args[2];
    ASSERT_TRUE(sync(inbox, 120000));
}

// A person's program is killed again and again while it files a mailbox's messages (power, a crash,
// the desktop's end). Each start goes on from what the disk holds; at the end every message of the
// server is in the folder file once, counted by an outside reader of the file.
TEST_F(ImapSyncTest, CacheFillKilledAgainAndAgainStoresEachMessageOnce)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet("TOLVAR_IMAPCACHE_CHILD"))
        GTEST_SKIP();
    int messages = 0;
    const auto put = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ++messages;
            ASSERT_TRUE(TestServers::putMessage(user, mail(messages, "Gr\xC3\xBC\xC3\x9F" "e\r\n")));
        }
    };
    put(400);
    // The node as the runs make it (its index is loaded at the first synchronisation, after them).
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"), 1);
    const QString folderFile = GetFolderFilePath(OrdnerDataOf(inbox));
    const auto fileSize = [&] { return QFileInfo(folderFile).size(); };
    // Where a run is killed: once it has stored this much more, so that the point moves through the
    // records from run to run (the first byte of the first record, inside it, after several) whatever
    // the machine's speed. A record of this mail takes about 330 bytes: a pass through the table files
    // about 12 KB and what comes before the kill lands, so that most runs are killed before they have
    // filed the mailbox.
    static const qint64 killAfter[] = {1, 200, 700, 2500, 9000};
    int kills = 0, rounds = 0;
    // Four passes through the table: each run also does work that grows with the mailbox, and every
    // kill leaves some 70 messages filed on a busy machine, so more kills cost far more time.
    while (kills < 20) {
        ASSERT_LT(++rounds, 60) << "the runs were not killed while filing: " << kills << " kills";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVAR_IMAPCACHE_CHILD"),
                   user + u'|' + UserBaseFolder + u'|' + OrdnerDataOf(inbox)->sFileName);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        const qint64 target = fileSize() + killAfter[rounds % std::size(killAfter)];
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ImapSyncTest.CacheFillChildProcess")});
        ASSERT_TRUE(child.waitForStarted(scaledMs(30000))) << "the cache fill did not start";
        ASSERT_TRUE(waitScaled([&] { return fileSize() >= target || child.state() == QProcess::NotRunning; }, 120000,
                               QStringLiteral("the cache fill to store or end")));
        if (child.state() != QProcess::NotRunning) {
            child.kill(); // SIGKILL
            ASSERT_TRUE(child.waitForFinished(scaledMs(30000))) << "the killed cache fill did not end";
            if (child.exitStatus() == QProcess::CrashExit) {
                ++kills;
                continue;
            }
        }
        ASSERT_TRUE(finishProcess(child, QStringLiteral("the cache fill"), 60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << "the cache fill failed";
        // It filed the whole mailbox before the kill: more mail for the next runs.
        put(300);
    }

    std::cout << kills << " kills in " << rounds << " runs, " << messages << " messages\n";

    // The program started once more, as a person does, and left to finish.
    ASSERT_TRUE(sync(inbox));
    static const char *const liveIds = R"py(
import collections, re, struct, sys
b = open(sys.argv[1], 'rb').read()
pos, ids, torn = 0, collections.Counter(), 0
while pos + 60 <= len(b):
    n = struct.unpack('<i', b[pos+1:pos+5])[0]
    if n < 0 or pos + 60 + n > len(b) or b[pos+5:pos+20] != b'\r\nBrisel----<\r\n':
        torn = len(b) - pos
        break
    if b[pos] == 0:
        ids[re.search(rb'(?mi)^Message-ID: *(<[^>]*>)', b[pos+45:pos+45+n]).group(1).decode()] += 1
    pos += 60 + n
print(len(ids), sum(ids.values()), torn, ' '.join(sorted(k for k, v in ids.items() if v != 1)))
)py";
    const QStringList result = runPython(QString::fromLatin1(liveIds), folderFile).trimmed().split(u' ');
    ASSERT_GE(result.size(), 3) << result.join(u' ').toStdString();
    EXPECT_EQ(result[0].toInt(), messages) << "messages lost after " << kills << " kills";
    EXPECT_EQ(result[1].toInt(), messages) << "copies stored twice after " << kills << " kills: "
                                           << result.mid(3).join(u' ').toStdString();
    // The index lists each UID once, with its copy.
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    QSet<QByteArray> uids;
    int shown = 0;
    index->forEachEntry([&](const TMIdx &e) {
        if (e.Deleted)
            return;
        ++shown;
        EXPECT_GE(e.Position, 0) << e.Texts[TMIdx::Uid].constData();
        uids.insert(e.Texts[TMIdx::Uid]);
    });
    EXPECT_EQ(shown, messages);
    EXPECT_EQ(uids.size(), messages);
}

// Caching a mailbox's bodies while the disk fills (a file-size limit as a full disk): every body the
// index names is whole where it says, the folder file ends with a whole record, and the next run with
// room stores the rest, each message once.
TEST_F(ImapSyncTest, BodiesCachedOnAFillingDiskAreWholeAndNeverTwice)
{
    SERVERS_OR_SKIP();
    QList<QByteArray> sent;
    for (int i = 1; i <= 10; ++i) {
        sent << mail(i, QByteArray(10 * 1024, char('a' + i)) + "\r\n");
        ASSERT_TRUE(TestServers::putMessage(user, sent.last()));
    }
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"), 0);
    ASSERT_TRUE(sync(inbox)); // the headers
    OrdnerDataOf(inbox)->SyncStatus = 1;
    const QString path = GetFolderFilePath(OrdnerDataOf(inbox));
    const qint64 start = QFileInfo(path).size();
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    // The records of the folder file, walked by hand: positions, or -1 at a torn or foreign byte.
    auto walk = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QList<qint64> positions;
        qint64 pos = 0;
        while (pos < bytes.size()) {
            const qint64 n = pos + 60 <= bytes.size() ? qFromLittleEndian<qint32>(bytes.constData() + pos + 1) : -1;
            if (n < 0 || pos + 60 + n > bytes.size() || bytes.mid(pos + 5, 15) != "\r\nBrisel----<\r\n"
                || bytes.mid(pos + 45 + n, 15) != "\r\nBrisel---->\r\n") {
                positions << -1;
                break;
            }
            positions << pos;
            pos += 60 + n;
        }
        return positions;
    };
    // The server numbers the messages in its own order: each record is matched to what was sent by its
    // subject.
    auto cachedWhole = [&](int uid) {
        const TMIdx *e = index->FindEntryByUid(QString::number(uid));
        if (!e || e->Position < 0)
            return false;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const auto rec = ReadMailRecord(f, e->Position, true);
        EXPECT_TRUE(rec) << "UID " << uid;
        if (!rec)
            return true;
        const qsizetype at = rec->text.indexOf("Subject: Nachricht ");
        const int n = at < 0 ? 0 : rec->text.mid(at + 19, rec->text.indexOf('\r', at) - at - 19).toInt();
        EXPECT_TRUE(n >= 1 && n <= 10) << "UID " << uid;
        const QByteArray m = sent.value(n - 1);
        const qsizetype end = m.indexOf("\r\n\r\n") + 2;
        EXPECT_TRUE(!m.isEmpty() && rec->text.startsWith(m.left(end)) && rec->text.endsWith(m.mid(end))) << "UID " << uid;
        return true;
    };

    bool synced = false;
    {
        FileSizeLimit limit(start + 55 * 1024);
        ASSERT_TRUE(limit.active());
        synced = sync(inbox);
    }
    ASSERT_TRUE(synced);
    int cached = 0;
    for (int i = 1; i <= 10; ++i)
        cached += cachedWhole(i);
    EXPECT_GT(cached, 0);
    EXPECT_LT(cached, 10);
    QList<qint64> records = walk();
    EXPECT_FALSE(records.contains(-1)) << "a torn record at the end of the folder file";
    EXPECT_EQ(records.size(), cached) << "whole records the index does not name";

    ASSERT_TRUE(sync(inbox));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(cachedWhole(i)) << "UID " << i << " not cached";
    records = walk();
    EXPECT_FALSE(records.contains(-1));
    EXPECT_EQ(records.size(), 10) << "a message stored twice";
}

// New-mail notices come while a synchronisation fetches thousands of envelopes over a slow line: each
// start is taken over by the running run instead of cutting it (a cut run throws its envelopes away,
// and the next one fetches them again), and one more pass picks up the mail and the flag change that
// came meanwhile. The bytes are Dovecot's own count for the program's connections, set against a
// second client's single fetch of the same envelopes.
TEST_F(ImapSyncTest, StartsDuringALongSyncAreTakenOverNotCut)
{
    SERVERS_OR_SKIP();
    // Dovecot's bytes sent, per session of this user that logged in after the test began (the user
    // name is handed on from test to test, its earlier sessions are someone else's).
    const qint64 logStart = QFileInfo(srv->dovecotLog).size();
    struct Session
    {
        QByteArray id;
        bool program = false; // through the proxy (the other clients connect straight)
        qint64 out = -1;      // -1: not ended yet
    };
    const auto sessions = [&] {
        QList<Session> out;
        QFile f(srv->dovecotLog);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(logStart))
            return out;
        const QByteArray login = "Login: user=<" + user.toUtf8() + ">";
        const QByteArray prefix = "imap(" + user.toUtf8() + ")<";
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.contains(login) && line.contains("session=<")) {
                const qsizetype at = line.indexOf("session=<") + 9;
                const bool viaProxy = line.contains("lip=" + srv->addressNoTls.toUtf8() + ",");
                out.append({line.mid(at, line.indexOf('>', at) - at), viaProxy});
            } else if (const qsizetype at = line.indexOf(prefix); at >= 0 && line.contains(" out=")) {
                // imap(user)<pid><session>: ... out=N
                const qsizetype open = line.indexOf('<', line.indexOf('>', at + prefix.size()));
                const QByteArray id = line.mid(open + 1, line.indexOf('>', open) - open - 1);
                const qint64 n = line.mid(line.indexOf(" out=") + 5).split(' ').first().toLongLong();
                for (Session &s : out)
                    if (s.id == id)
                        s.out = n;
            }
        }
        return out;
    };
    const auto allEnded = [&](const QList<Session> &l) {
        return !l.isEmpty() && std::all_of(l.begin(), l.end(), [](const Session &s) { return s.out >= 0; });
    };

    // Through a slow line, so that the envelope fetch lasts well past the wait after which a start
    // cuts a running operation, on any machine.
    CuttingProxy proxy(srv->addressNoTls, srv->imap, "never sent by the server");
    proxy.bytesPerSecond = 256 * 1024;
    Konten[0].HostIMAP = QStringLiteral("127.0.0.1");
    Konten[0].HostIMAPPort = QString::number(proxy.port());
    Konten[0].DoTLS_POP = false;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    constexpr int count = 3000;
    for (int i = 4; i < 4 + count; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));

    const qint64 before = proxy.passedOn;
    ASSERT_TRUE(IMAPStartSyncFolder(connection(), inbox, false));
    // Well inside the envelope fetch: more mail comes, another client reads a known message, and a
    // notice for each of those starts a synchronisation. The server first takes in the new mail, which
    // on a busy machine takes a while.
    ASSERT_TRUE(waitScaled([&] { return proxy.passedOn > before + 64 * 1024; }, 120000)) << "the envelope fetch under way";
    for (int i = 4 + count; i < 4 + count + 10; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    auto other = otherClient();
    ASSERT_TRUE(other->SelectMailBox(QStringLiteral("INBOX")));
    ASSERT_TRUE(other->UIDStoreFlags("2", "+FLAGS", "\\Seen"));
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(IMAPStartSyncFolder(connection(), inbox, false));

    const int total = 3 + count + 10;
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    ASSERT_TRUE(waitScaled([&] { return index->count() == total && connection()->BusyCount == 0; }, 120000))
        << "all " << total << " messages in the index and the connection idle; " << index->count() << " there";
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapDisconnectRequest), 0) << "a running synchronisation was cut";
    const auto server = serverFlags(*other, QStringLiteral("INBOX"));
    ASSERT_EQ(server.size(), total);
    EXPECT_EQ(indexState(inbox), expected(server));
    QSet<QByteArray> ids;
    index->forEachEntry([&](const TMIdx &e) { ids.insert(e.Texts[TMIdx::MsgId]); });
    EXPECT_EQ(ids.size(), total) << "a message listed twice";
    other->Disconnect();

    // Every session of the test so far has ended: the program's, and the other client's.
    IMAPDisconnect(connection());
    ASSERT_TRUE(waitScaled([&] { return allEnded(sessions()); }, 20000)) << "Dovecot's log line of every session";
    const QList<Session> ours = sessions();
    {
        auto once = otherClient();
        ASSERT_TRUE(once->SelectMailBox(QStringLiteral("INBOX")));
        ASSERT_TRUE(once->UIDFetch("1:*", "UID ENVELOPE FLAGS", [](TImapFetch &) {}));
        once->Disconnect();
    }
    ASSERT_TRUE(waitScaled([&] { return sessions().size() > ours.size() && allEnded(sessions()); }, 20000))
        << "Dovecot's log line of the single fetch";
    const qint64 fetch = sessions().last().out;
    qint64 program = 0;
    int programSessions = 0;
    for (const Session &s : ours)
        if (s.program) {
            program += s.out;
            ++programSessions;
        }
    ASSERT_GE(programSessions, 1);
    // The envelopes once, the known messages' flags twice; a cut run would have sent its share again.
    EXPECT_LT(program, fetch * 3 / 2) << "sent " << program << " B in " << programSessions
                                      << " sessions, one envelope fetch " << fetch << " B";
}

// The server ended the kept connection with BYE (a restart) while nothing ran: the message opened next
// fails only as a lost connection does, which the window asks again, and the next try logs in anew
// and brings the message.
TEST_F(ImapSyncTest, AMessageOpenedAfterTheServerSaidByeIsAskedAgainAndComes)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(TestServers::putMessage(user, mail(1)));
    TTreeNode *inbox = mailbox(QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    ASSERT_TRUE(connection()->Connected);
    ASSERT_TRUE(waitScaled([&] { return TestServers::imapSessionOpen(user); }, 10000, QStringLiteral("the kept session on the server")));
    ASSERT_GE(TestServers::endImapSessions(user), 1);
    ASSERT_TRUE(waitScaled([&] { return !TestServers::imapSessionOpen(user); }, 20000, QStringLiteral("the session to end")));

    ASSERT_TRUE(IMAPStartFetchMessage(connection(), inbox, nullptr, -1, QStringLiteral("1")));
    ASSERT_TRUE(waitScaled([&] {
        return countOf(WM_IMAPCOMMAND, kImapMessageFetched) + countOf(WM_IMAPCOMMAND, kImapFetchFailed) > 0;
    }, 60000, QStringLiteral("the fetch's result")));
    ASSERT_TRUE(waitIdle());
    if (countOf(WM_IMAPCOMMAND, kImapMessageFetched) == 0) {
        const QList<RecordedMessage> failed = messagesOf(WM_IMAPCOMMAND, kImapFetchFailed);
        ASSERT_EQ(failed.size(), 1);
        const TIMAPFetchFailure *f = failed.first().msg.payload<TIMAPFetchFailure>();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Retry) << f->Reason.toStdString();
        // The window's next try.
        ASSERT_TRUE(IMAPStartFetchMessage(connection(), inbox, nullptr, -1, QStringLiteral("1")));
        ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapMessageFetched, 1, 60000));
        ASSERT_TRUE(waitIdle());
    }
    const TMIdx *e = MailIndexOf(OrdnerDataOf(inbox))->FindEntryByUid(QStringLiteral("1"));
    ASSERT_NE(e, nullptr);
    EXPECT_GE(e->Position, 0);
}
