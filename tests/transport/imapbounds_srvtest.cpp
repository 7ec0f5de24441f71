// A mailbox's first listing against a server that sends enormous envelopes (tests/servers/hostile.py):
// the header values kept for the index are cut to a sane length, and what the listing keeps in
// memory is bounded like every other answer kept of a server, refused with the same German message.
#include "support/ResidentMemory.h"
#include "support/TestTime.h"
#include "ImapEngineFixture.h"

#include "core/TextHtml.h"
#include "store/MailIndex.h"
#include "transport/imap/IMAPSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <malloc.h>

using Platform::WM_IMAPCOMMAND;
using Platform::WM_MAINCOMMAND;

namespace {

// The hostile server's mailbox of count messages with subjects of subjectBytes; its port, or 0.
quint16 startEnvelopeServer(QProcess &proc, int count, int subjectBytes)
{
    proc.start(QStringLiteral("/usr/bin/python3"),
               {QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../servers/hostile.py")), QStringLiteral("imap-envelopes"),
                QString::number(count), QString::number(subjectBytes)});
    if (!proc.waitForStarted(scaledMs(5000)))
        return 0;
    waitScaled([&] { return proc.canReadLine() || proc.waitForReadyRead(50); }, 10000, QStringLiteral("the port of the hostile server"));
    return quint16(proc.readLine().trimmed().toUInt());
}

} // namespace

class ImapBoundsTest : public ImapEngineTest
{
protected:
    // The inbox of the account, its connection pointed at the hostile server.
    TTreeNode *inboxAt(quint16 port)
    {
        TTreeNode *n = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"), QStringLiteral("Test Konto.Posteingang"));
        OrdnerDataOf(n)->Mailbox = QStringLiteral("INBOX");
        IMAPWriteMailboxSettings(n);
        IMAPEnsureConnection(n);
        TIdIMAP5 *client = connection()->Client.get();
        client->Host = QStringLiteral("127.0.0.1");
        client->Port = port;
        client->UseTLS = utNoTLSSupport;
        return n;
    }

    // Runs the mailbox's first listing under a bound of boundMb until it is taken or refused (an error
    // asks for the disconnect); how many MB the process grew by at its peak, or -1 when it did not end.
    qint64 listingGrowth(TTreeNode *inbox, qint64 boundMb)
    {
        connection()->Client->Limits.MaxKept = boundMb << 20;
        connection()->Client->ReadTimeout = 60000;
        const int requestsBefore = countOf(WM_IMAPCOMMAND, kImapDisconnectRequest);
        // What earlier tests freed goes back to the system, so that memory used again counts as growth.
        ::malloc_trim(0);
        if (!resetResidentPeak()) {
            ADD_FAILURE() << "/proc/self/clear_refs cannot be written";
            return -1;
        }
        const qint64 before = residentNowMb();
        if (!IMAPStartSyncFolder(connection(), inbox, false)
            || !waitScaled([&] {
                   return (countOf(WM_IMAPCOMMAND, kImapDisconnectRequest) > requestsBefore || countOf(WM_IMAPCOMMAND, kImapNewMail) > 0)
                       && connection()->BusyCount <= 0;
               }, 120000, QStringLiteral("the listing to end")))
            return -1;
        return residentPeakMb() - before;
    }
};

TEST_F(ImapBoundsTest, ListedHeaderValuesAreCutForTheIndex)
{
    SERVERS_OR_SKIP();
    QProcess server;
    const quint16 port = startEnvelopeServer(server, 3, 10000);
    ASSERT_NE(port, 0) << server.readAllStandardError().constData();
    TTreeNode *inbox = inboxAt(port);
    ASSERT_TRUE(sync(inbox));
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    ASSERT_EQ(index->count(), 3);
    for (const QString &uid : {QStringLiteral("1"), QStringLiteral("3")}) {
        SCOPED_TRACE(qPrintable(uid));
        const TMIdx *e = index->FindEntryByUid(uid);
        ASSERT_TRUE(e);
        const QByteArray subject = e->text(TMIdx::Subject);
        EXPECT_LE(subject.size(), 2048);
        EXPECT_GT(subject.size(), 1500);
        // Cut between two encoded words, never inside one: all of it reads as text.
        const QString shown = DecodeHeaderValue(e->textString(TMIdx::Subject));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Grüße aus Köln"))) << qPrintable(shown.left(80));
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Grüße aus Köln"))) << qPrintable(shown.right(80));
        EXPECT_FALSE(shown.contains(QStringLiteral("=?"))) << qPrintable(shown.right(80));
        EXPECT_EQ(DecodeHeaderValue(e->textString(TMIdx::From)), QStringLiteral("Jürgen <j@tolvar.test>"));
        EXPECT_EQ(e->textString(TMIdx::MsgId), QStringLiteral("<m%1@tolvar.test>").arg(uid));
    }
    index->Flush();
    EXPECT_LT(QFileInfo(index->indexFilePath()).size(), 3 * 4096);
    server.kill();
    server.waitForFinished(5000);
}

// 30,000 envelopes with subjects of 10 kB (300 MB on the wire) against a bound of 64 MB: the listing
// is refused with the message of every other answer kept past the bound, the index gets nothing, and
// the process grows by about the bound, not by what the server sent.
TEST_F(ImapBoundsTest, EnvelopeListingIsBoundedInBytes)
{
    SERVERS_OR_SKIP();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocator and shadow memory make the peak meaningless";
#endif
    constexpr qint64 kBoundMb = 64;
    QProcess server;
    const quint16 port = startEnvelopeServer(server, 30000, 10000);
    ASSERT_NE(port, 0) << server.readAllStandardError().constData();
    TTreeNode *inbox = inboxAt(port);
    TIdIMAP5 *client = connection()->Client.get();
    const qint64 grown = listingGrowth(inbox, kBoundMb);
    ASSERT_GE(grown, 0);

    EXPECT_EQ(client->ErrorText().toStdString(),
              "Die Antworten des IMAP-Servers 127.0.0.1 auf einen Befehl sind zu groß (über 64 MB).");
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 0);
    EXPECT_EQ(countOf(WM_MAINCOMMAND, 132), 0);
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapNewMail), 0);
    EXPECT_LE(grown, kBoundMb * 11 / 10) << "peak grew by " << grown << " MB";
    EXPECT_GE(grown, kBoundMb / 2) << "the listing was not kept up to the bound";
    server.kill();
    server.waitForFinished(5000);
}

// A listing just under the bound is taken whole, and the process grows by about the bound, not twice
// as much: the listing is held once (as the index's own entries), and the index goes to its file piece
// by piece. The file read back holds every message as the server listed it.
TEST_F(ImapBoundsTest, EnvelopeListingJustUnderTheBoundIsHeldOnce)
{
    SERVERS_OR_SKIP();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocator and shadow memory make the peak meaningless";
#endif
    constexpr qint64 kBoundMb = 64;
    constexpr int kCount = 21000; // subjects of 2,000 bytes: some 57 MB in memory, 46 MB on the wire
    QProcess server;
    const quint16 port = startEnvelopeServer(server, kCount, 2000);
    ASSERT_NE(port, 0) << server.readAllStandardError().constData();
    TTreeNode *inbox = inboxAt(port);
    TIdIMAP5 *client = connection()->Client.get();
    const qint64 grown = listingGrowth(inbox, kBoundMb);
    ASSERT_GE(grown, 0);
    EXPECT_EQ(client->ErrorText().toStdString(), "");
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    EXPECT_EQ(index->count(), kCount);
    EXPECT_LE(grown, kBoundMb * 11 / 10) << "peak grew by " << grown << " MB";
    EXPECT_GE(grown, kBoundMb / 2) << "the listing was not kept";

    const QString path = index->indexFilePath();
    FreeFolderIndex(OrdnerDataOf(inbox));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    const QByteArray subject = QByteArray("=?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?= ").repeated(50).left(2000);
    EXPECT_EQ(image.count(subject), kCount);
    EXPECT_TRUE(image.contains("<m1@tolvar.test>"));
    EXPECT_TRUE(image.contains("<m21000@tolvar.test>"));
    server.kill();
    server.waitForFinished(5000);
}
