// Compaction, restore and conversion write a folder file anew; the .idx file on disk must follow,
// whether the folder's index was loaded at that moment or not.
#include "store/Compaction.h"
#include "store/FolderConversion.h"
#include "store/FolderRewrite.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include "StoreFixture.h"

#include <QtEndian>

namespace {

// Holds what a rewrite has to move or carry over; readIdx steps over the other fields.
struct IdxEntry
{
    qint32 position;
    quint8 deleted;
    qint32 mark;
    bool operator==(const IdxEntry &) const = default;
};

// The entries of an .idx file, read by hand: "FIDX2", position, deleted, status, size, mark, date,
// then nine counted strings.
QList<IdxEntry> readIdx(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = file.readAll();
    QList<IdxEntry> out;
    qsizetype p = 0;
    // The fixed part takes 30 bytes: marker 5, position 4, deleted 1, status 4, size 4, mark 4,
    // date 8. That puts the position at 5, the deleted byte at 9 and the mark at 18.
    while (p + 30 <= b.size()) {
        IdxEntry e{qFromLittleEndian<qint32>(b.constData() + p + 5), quint8(b[p + 9]),
                   qFromLittleEndian<qint32>(b.constData() + p + 18)};
        p += 30;
        // A string is a 4-byte length and that many bytes, so one of length 7 moves p on by 11 and
        // an empty one by 4.
        for (int i = 0; i < 9; ++i)
            p += 4 + qFromLittleEndian<qint32>(b.constData() + p);
        out.append(e);
    }
    return out;
}

// Where the live records of the mails lie once they are written one after the other from start.
QList<IdxEntry> expectedEntries(const QList<StoredMail> &mails, qint32 start, const QList<qint32> &marks)
{
    QList<IdxEntry> out;
    qint32 pos = start;
    for (int i = 0; i < mails.size(); ++i) {
        // value(i) gives 0 beyond the end of the list, so an empty list of marks means that no
        // mail has one.
        out.append({pos, quint8(mails[i].deleted ? 1 : 0), marks.value(i)});
        // A record is its text plus 60 bytes: a text of 100 bytes at 32 puts the next record at
        // 192.
        pos += qint32(mails[i].text.size()) + 60;
    }
    return out;
}

// Mail 1 is the deleted one. Each body is 10 bytes longer than the one before, so the records
// differ in length and a mixed-up order shows in the positions.
QList<StoredMail> fourMails()
{
    QList<StoredMail> mails;
    for (int i = 0; i < 4; ++i)
        mails.append({i == 1, QByteArray("Message-ID: <m") + QByteArray::number(i) + "@x>\r\nSubject: s"
                                  + QByteArray::number(i) + "\r\n\r\n" + QByteArray(40 + 10 * i, 'a') + "\r\n",
                      "konto", 0});
    return mails;
}

// Runs its tests twice, with the index in memory during the rewrite and with only the .idx file on
// disk. Both must end with the same file.
class RewriteIndex : public StoreFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        node = addFolder(nullptr, "Ablage", "Ablage");
        data = node->data();
        base = root + "Ablage";
    }
    void TearDown() override
    {
        FreeFolderIndex(data);
        StoreFixture::TearDown();
    }
    bool loaded() const { return GetParam(); }
    // Indexes the folder, gives the message m2 the mark 3 and leaves the index loaded or only on disk.
    void indexWithMark()
    {
        TMailIndex *index = MailIndexOf(data);
        ASSERT_NE(index, nullptr);
        TMIdx *e = index->FindEntryByMessageId("<m2@x>");
        ASSERT_NE(e, nullptr);
        e->Mark = 3;
        // Mark was written directly into the entry, so the index has to be told of the change; the
        // flush then puts it on disk before the index may be freed.
        index->setChanged();
        ASSERT_TRUE(index->Flush());
        if (!loaded())
            FreeFolderIndex(data);
    }

    TTreeNode *node = nullptr;
    TOrdnerData *data = nullptr;
    QString base;
};

TEST_P(RewriteIndex, CompactionMovesTheIndexToTheNewPositions)
{
    const QList<StoredMail> mails = fourMails();
    writeFolder(base + ".ms1", mails);
    indexWithMark();

    ASSERT_TRUE(CompressFile(node, false));
    // Without m1 the three remaining records close up from 0, and the mark of m2 moves from third
    // to second place.
    EXPECT_EQ(readIdx(base + ".idx"), expectedEntries(live(mails), 0, {0, 3, 0}));
}

TEST_P(RewriteIndex, RestoredMessagesAreListedAgain)
{
    const QList<StoredMail> mails = fourMails();
    writeFolder(base + ".ms1", mails);
    indexWithMark();

    ASSERT_TRUE(RestoreOrdnerFile(node));
    QList<StoredMail> restored = mails;
    for (StoredMail &mail : restored)
        mail.deleted = false;
    // The deleted flag is all that changes, so the records keep their positions and the mark is
    // still in third place.
    EXPECT_EQ(readIdx(base + ".idx"), expectedEntries(restored, 0, {0, 0, 3, 0}));
}

TEST_P(RewriteIndex, ConversionBothWaysReadsBackEveryMessage)
{
    const QList<StoredMail> mails = live(fourMails());
    writeFolder(base + ".ms1", mails);
    // Called only to have the index made; the result is not needed.
    MailIndexOf(data);
    if (!loaded())
        FreeFolderIndex(data);

    // The answer has to be queued before the conversion asks for the new password.
    services->addPasswordAnswer(QStringLiteral("geheim"));
    ASSERT_TRUE(ConvertOrdnerCrypt(node, true));
    // In the encrypted file the records start at 32 and keep their lengths, so each position is 32
    // higher; converting back takes that off again.
    EXPECT_EQ(readIdx(base + ".idx"), expectedEntries(mails, 32, {}));
    if (!loaded())
        FreeFolderIndex(data);

    ASSERT_TRUE(ConvertOrdnerCrypt(node, false));
    EXPECT_EQ(readIdx(base + ".idx"), expectedEntries(mails, 0, {}));
    if (!loaded())
        FreeFolderIndex(data);
    // Every entry names a record whose text reads back.
    TMailIndex *index = MailIndexOf(data);
    ASSERT_EQ(index->count(), mails.size());
    for (int i = 0; i < index->count(); ++i)
        EXPECT_EQ(ReadMailTextLocked(data, index->entry(i)->Position), mails[i].text);
}

TEST_F(StoreFixture, EncryptedFolderWithoutPasswordOnlyLosesItsStaleIndex)
{
    TTreeNode *node = addFolder(nullptr, "Tresor", "Tresor");
    const QList<StoredMail> mails = live(fourMails());
    writeFolder(root + "Tresor.msc", mails, "geheim");
    node->data()->FolderPassword = "geheim";
    ClearFolderPassword = false;
    // Made while the password is known and then freed, which leaves an .idx file on disk for the
    // renewal to deal with.
    MailIndexOf(node->data());
    FreeFolderIndex(node->data());
    ASSERT_TRUE(QFileInfo::exists(root + "Tresor.idx"));
    node->data()->FolderPassword.clear();

    RenewFolderIndexFile(node->data(), true);
    EXPECT_FALSE(QFileInfo::exists(root + "Tresor.idx")) << "no index made from undecipherable texts";
}

INSTANTIATE_TEST_SUITE_P(LoadedOrNot, RewriteIndex, ::testing::Bool());

} // namespace
