// Readers that take a position from the index or the list: a position where no record starts (an
// index left stale by another program's compaction, a damaged .idx) gives nothing, never the bytes
// that happen to lie there. The folder file is written by hand here.
#include "support/TestTime.h"
#include "store/CopyThreads.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailList.h"

#include "StoreTestTree.h"

#include <QtEndian>

namespace {

// One record as the folder format lays it out: deleted byte, length (LE int32), start marker,
// account name (24 bytes, zero-padded), status byte, text, end marker.
QByteArray record(const QByteArray &text, char deleted = 0)
{
    QByteArray r(1, deleted);
    char length[4];
    qToLittleEndian<qint32>(qint32(text.size()), length);
    r.append(length, 4);
    r += "\r\nBrisel----<\r\n";
    r += QByteArray("Konto").leftJustified(24, '\0');
    r += char(0);
    r += text;
    r += "\r\nBrisel---->\r\n";
    return r;
}

class StalePositions : public StoreTestTree
{
protected:
    TOrdnerData *inbox() const { return OrdnerDataOf(NodeInbox); }
    void writeInbox(const QByteArray &bytes)
    {
        QFile f(GetFolderFilePath(NodeInbox));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

const QByteArray kFirst = "From: a@example.org\r\nSubject: eins\r\n\r\nErster Text\r\n";
// The second text holds a deleted byte and a small length, as a head would: a stale position there
// must still fail, as no start marker follows.
const char kSecond[] = "Subject: zwei\r\n\r\n\x00\x10\x00\x00\x00 Brisel----<\r\n";

TEST_F(StalePositions, EveryReaderByPositionRefusesWhereNoRecordStarts)
{
    const QByteArray second(kSecond, sizeof kSecond - 1);
    const QByteArray bytes = record(kFirst) + record(second);
    writeInbox(bytes);
    const qint32 p1 = qint32(record(kFirst).size());

    // The right positions read as before.
    QString account;
    quint8 status = 9;
    EXPECT_EQ(ReadMailToStringStream(inbox(), 0, account, status), std::optional<QByteArray>(kFirst));
    EXPECT_EQ(account, QStringLiteral("Konto"));
    EXPECT_EQ(ReadMailText(inbox(), p1), second + ".\r\n");

    struct Case { qint32 position; const char *what; };
    const Case cases[] = {
        {1, "one byte into the head"},
        {5, "at the start marker"},
        {45, "inside the first text"},
        {p1 - 15, "at the end marker"},
        {p1 + 45 + 17, "inside the second text, at a length without its marker"},
        {qint32(bytes.size()) - 10, "near the end of the file"},
        {qint32(bytes.size()), "at the end of the file"},
        {qint32(bytes.size()) + 100, "past the end of the file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString a = QStringLiteral("unverändert");
        quint8 s = 7;
        EXPECT_FALSE(ReadMailToStringStream(inbox(), c.position, a, s).has_value());
        EXPECT_EQ(a, QStringLiteral("unverändert"));
        EXPECT_EQ(s, 7);
        EXPECT_EQ(ReadMailToStream(inbox(), c.position, true), std::optional<QByteArray>(QByteArray()));
        EXPECT_TRUE(ReadMailText(inbox(), c.position).isEmpty());
        EXPECT_FALSE(ReadMailRecordText(inbox(), c.position).has_value());
        TIdMessage msg;
        EXPECT_FALSE(LoadMessageFromRecord(inbox(), c.position, msg));

        THeadersData item;
        item.Position = c.position;
        ReadMailForItem(inbox(), &item);
        EXPECT_TRUE(item.Lines.isEmpty());
        EXPECT_FALSE(LoadMailMessage(inbox(), &item));
        EXPECT_FALSE(item.Loaded);
    }
}

TEST_F(StalePositions, ARecordWhoseLengthRunsPastTheFileIsNotRead)
{
    // A torn last record: head and marker in place, the text cut short.
    const QByteArray torn = record(kFirst).left(60);
    writeInbox(record("Subject: ganz\r\n\r\nx\r\n") + torn);
    const qint32 p = qint32(record("Subject: ganz\r\n\r\nx\r\n").size());
    QString account;
    quint8 status = 0;
    EXPECT_TRUE(ReadMailToStringStream(inbox(), 0, account, status).has_value());
    EXPECT_FALSE(ReadMailToStringStream(inbox(), p, account, status).has_value());
    EXPECT_FALSE(ReadMailRecordText(inbox(), p).has_value());
}

TEST_F(StalePositions, CopyByStalePositionCopiesAndMarksNothing)
{
    const QByteArray bytes = record(kFirst) + record("Subject: zwei\r\n\r\nText\r\n");
    writeInbox(bytes);
    const qint32 p1 = qint32(record(kFirst).size());
    std::vector<qint32> moved{-1};
    StartCopyThread(NodeInbox, NodeAblage, true, {45, p1}, [&](const std::vector<qint32> &m) { moved = m; });
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));

    const auto copied = records(NodeAblage);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].text, QByteArray("Subject: zwei\r\n\r\nText\r\n"));
    EXPECT_EQ(moved, std::vector<qint32>{p1});
    // Only the real record was marked deleted; the first record's text is untouched.
    QByteArray expected = bytes;
    expected[p1] = '\x01';
    QFile f(GetFolderFilePath(NodeInbox));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
}

} // namespace
