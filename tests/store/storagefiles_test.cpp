// Storage files: messages set aside and brought back, removal offered only for what is on disk.
#include "StoreFixture.h"
#include "core/FolderTree.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/StorageFiles.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

namespace {

// Builds message number i. With withId false the Message-Id line is left out, which gives the
// store a mail that has no id of its own to be recognised by.
QByteArray mail(int i, const QByteArray &body, bool withId = true)
{
    QByteArray text;
    if (withId)
        text += "Message-Id: <s" + QByteArray::number(i) + "@test>\r\n";
    text += "From: Bert <bert@example.org>\r\nSubject: T" + QByteArray::number(i)
            + "\r\nDate: Mon, 14 Dec 2026 08:00:00 +0000\r\n\r\n" + body;
    return text;
}

// SetUp leaves a six-message inbox on disk, its index positions, and the path of the storage file
// that belongs to it. Nothing is set aside yet, so each test does its own first write.
class StorageFilesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Lines that start with From, bare or already quoted with >, are what an mbox-style file
        // has to treat specially. The restore test compares bytes, so quoting and unquoting must
        // cancel out for each of them.
        const QByteArray bodies[] = {"From x\r\n", "from y\r\n", ">From z\r\n", ">>From\r\n", "Ende\r\n\r\nFrom\r\n"};
        int i = 0;
        for (const QByteArray &body : bodies)
            mails.append({false, mail(i++, body), QStringLiteral("k"), 3});
        mails.append({false, mail(i++, "ohne Kennung\r\n", false), QStringLiteral("k"), 1});
        // The folder file must exist before the index is read below, as the positions come from
        // its entries.
        writeFolder(QDir(root).filePath("Inbox.ms1"), mails);
        inbox = addFolder(nullptr, QStringLiteral("Posteingang"), QStringLiteral("Inbox"));
        MailIndexOf(inbox->data())->forEachEntry([&](const TMIdx &e) { positions << e.Position; });
        positions << -1; // an entry held only on the server
        file = StorageFiles::StorageFileOf(StorageFiles::DefaultStorageDir(), inbox->data());
    }

    QList<StoredMail> mails;
    TTreeNode *inbox = nullptr;
    // Seven values: six real positions in file order, then -1.
    QList<qint32> positions;
    QString file;
};

} // namespace

TEST_F(StorageFilesTest, WritesOnceOffersRemovalAndRestoresTheSameBytes)
{
    StorageFiles::WriteResult first =
        StorageFiles::WriteStorageFile(inbox, positions, file, StorageFiles::LoadStorageIds(file));
    EXPECT_FALSE(first.failed);
    // Seven positions go in and six messages come out, since -1 has no text to write.
    EXPECT_EQ(first.written, 6);
    EXPECT_EQ(first.removable.size(), 6); // not the entry without a stored copy
    const QSet<QString> ids = StorageFiles::LoadStorageIds(file);
    // Six ids although mail 5 has no Message-Id: it too must be recognisable, or the next run
    // would write it again.
    EXPECT_EQ(ids.size(), 6);
    EXPECT_TRUE(ids.contains(QStringLiteral("<s0@test>")));

    const qint64 size = QFileInfo(file).size();
    // Given the ids already in the file, this run appends nothing, yet all six stay removable
    // because their copies are on disk.
    StorageFiles::WriteResult second = StorageFiles::WriteStorageFile(inbox, positions, file, ids);
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.removable.size(), 6);
    EXPECT_EQ(QFileInfo(file).size(), size);

    // Answers are queued before the call that asks. A No leaves folder and result as they were, so
    // the same result can be offered again.
    services->addMessageAnswer(mrNo);
    EXPECT_EQ(StorageFiles::OfferRemoval(inbox, second, file), 0);
    services->addMessageAnswer(mrYes);
    EXPECT_EQ(StorageFiles::OfferRemoval(inbox, second, file), 6);
    const QList<HeadlessServices::Call> boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral(" abgelegt.\nWollen Sie die abgelegten Nachrichten aus Tolvar entfernen?")));
    for (const StoredMail &m : readFolder(QDir(root).filePath("Inbox.ms1")))
        EXPECT_TRUE(m.deleted);

    const QList<StorageFiles::StorageEntry> list = StorageFiles::ListStorageFiles(StorageFiles::DefaultStorageDir());
    ASSERT_EQ(list.size(), 1);
    // The caption is the folder's display name, while the file name follows its Inbox file.
    EXPECT_EQ(list[0].caption, QStringLiteral("Posteingang"));
    EXPECT_EQ(list[0].fileName, QStringLiteral("Inbox.mbx"));

    TTreeNode *ablage = addFolder(nullptr, QStringLiteral("Ablage"), QStringLiteral("Ablage"));
    const StorageFiles::RestoreResult back = StorageFiles::RestoreStorageFile(file, ablage->data());
    EXPECT_EQ(back.count, 6);
    const QList<StoredMail> restored = readFolder(QDir(root).filePath("Ablage.ms1"));
    ASSERT_EQ(restored.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(restored[i].text, mails[i].text) << i;
        EXPECT_EQ(restored[i].status, 0); // no read or answered state comes back
    }
}

// Without the password of an encrypted folder nothing is set aside or removed; positions of a folder
// rewritten before the answer to the removal question name no message.
TEST_F(StorageFilesTest, EncryptedFolderWithoutPasswordAndAChangedFolderRemoveNothing)
{
    writeFolder(QDir(root).filePath("Geheim.msc"), {{false, mail(40, "vertraulich\r\n"), QStringLiteral("k"), 1}},
                QStringLiteral("geheim"));
    TTreeNode *secret = addFolder(nullptr, QStringLiteral("Geheim"), QStringLiteral("Geheim"));
    secret->data()->FolderPassword = QStringLiteral("geheim");
    QList<qint32> secretPositions;
    MailIndexOf(secret->data())->forEachEntry([&](const TMIdx &e) { secretPositions << e.Position; });
    ASSERT_EQ(secretPositions.size(), 1);
    // The password was needed only to read the index. With it cleared and the prompt returning no
    // answer, the write cannot open the folder.
    secret->data()->FolderPassword.clear();
    ClearFolderPassword = true;
    setFolderPasswordPrompt([] { return std::optional<FolderPasswordAnswer>(); });
    const QString secretFile = StorageFiles::StorageFileOf(StorageFiles::DefaultStorageDir(), secret->data());
    const StorageFiles::WriteResult refused = StorageFiles::WriteStorageFile(secret, secretPositions, secretFile, {});
    EXPECT_TRUE(refused.failed);
    EXPECT_TRUE(refused.removable.isEmpty());
    EXPECT_EQ(QFileInfo(secretFile).size(), 0);
    EXPECT_EQ(StorageFiles::OfferRemoval(secret, refused, secretFile), 0);
    EXPECT_FALSE(readFolder(QDir(root).filePath("Geheim.msc"), QStringLiteral("geheim")).value(0).deleted);

    const StorageFiles::WriteResult written = StorageFiles::WriteStorageFile(inbox, positions, file, {});
    ASSERT_EQ(written.removable.size(), 6);
    // Only the generation moves; the folder's bytes stay the same. The Yes below must therefore be
    // refused because of the generation alone.
    AdvanceFolderGeneration(inbox->data()); // compacted while the question was open
    services->addMessageAnswer(mrYes);
    EXPECT_EQ(StorageFiles::OfferRemoval(inbox, written, file), 0);
    for (const StoredMail &m : readFolder(QDir(root).filePath("Inbox.ms1")))
        EXPECT_FALSE(m.deleted);
    const QList<HeadlessServices::Call> boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, QStringLiteral("Der Ordner wurde inzwischen geändert; die abgelegten Nachrichten "
                                                "wurden nicht entfernt."));
}

TEST_F(StorageFilesTest, AFailedWriteOffersNothing)
{
    // RLIMIT_FSIZE makes a write fail partway. Going past it raises SIGXFSZ, which ends the
    // process by default, so the signal is ignored and the write returns an error instead.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // The six mails hold 686 bytes and mail 0 takes 116 of them, so some text fits before the
    // limit strikes. Only the soft limit drops, so it can be raised again without privileges.
    limit.rlim_cur = 300;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const StorageFiles::WriteResult result = StorageFiles::WriteStorageFile(inbox, positions, file, {});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler returns after the limit is lifted; the other way round, a write in between could
    // kill the process.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.removable.isEmpty());
    // The part that fitted under the limit must not stay behind, or later runs could take it for
    // stored messages.
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(StorageFiles::OfferRemoval(inbox, result, file), 0);
    const QList<HeadlessServices::Call> boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("erfolgreich")));
    EXPECT_TRUE(readFolder(QDir(root).filePath("Inbox.ms1")) == mails);
}
