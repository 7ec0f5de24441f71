// A disk that fills up while mail is appended and the folder list is saved: a real tmpfs, mounted for
// the test. Whatever reports success is there whole; whatever was refused left the files as they were
// and said so, naming the file.
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include "support/SmallDisk.h"
#include "StoreTestTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

class FullDisk : public StoreTestTree
{
protected:
    void TearDown() override
    {
        for (TTreeNode *n : {NodeInbox, NodeSent, NodeAblage})
            if (n)
                FreeFolderIndex(OrdnerDataOf(n));
        StoreTestTree::TearDown();
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The record at pos, read by hand from the file's bytes: deleted byte 0, the length, both markers
    // and the text between them.
    static bool wholeRecordAt(const QByteArray &file, qint64 pos, const QByteArray &text)
    {
        const QByteArray start = "\r\nBrisel----<\r\n";
        const QByteArray end = "\r\nBrisel---->\r\n";
        if (pos < 0 || pos + 60 + text.size() > file.size() || file.at(pos) != '\0')
            return false;
        return qFromLittleEndian<qint32>(file.constData() + pos + 1) == text.size()
            && file.mid(pos + 5, 15) == start && file.mid(pos + 45, text.size()) == text
            && file.mid(pos + 45 + text.size(), 15) == end;
    }
};

#define SKIP_WITHOUT_DISK(disk)                                                                                    \
    if (!(disk).mounted())                                                                                         \
    GTEST_SKIP() << "no tmpfs can be mounted here (" << (disk).reason().toStdString()                             \
                 << "; needs root or the private mount namespace of tests/servers/private-net.sh): the full disk is not tested"

} // namespace

// Records of 10 kB fit a file object's write buffer: the old append wrote their last bytes only when
// the file was closed, where a full disk went unseen.
TEST_F(FullDisk, AppendsOnAFillingDiskLandWholeOrLeaveTheFolderFileAsItWas)
{
    SmallDisk disk(root, 384 * 1024);
    SKIP_WITHOUT_DISK(disk);
    // Room kept back to be given free after the disk has filled.
    QFile reserve(root + QStringLiteral("reserve.bin"));
    ASSERT_TRUE(reserve.open(QIODevice::WriteOnly));
    ASSERT_EQ(reserve.write(QByteArray(64 * 1024, 'r')), 64 * 1024);
    reserve.close();

    TOrdnerData *inbox = OrdnerDataOf(NodeInbox);
    const QString path = GetFolderFilePath(NodeInbox);
    auto message = [](int i) {
        return "From: anna@example.org\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_" + QByteArray::number(i)
            + "?=\r\n\r\n" + QByteArray(10 * 1024, char('a' + i % 26)) + "\r\n";
    };
    std::vector<std::pair<qint32, QByteArray>> stored;
    int refused = 0;
    for (int i = 0; i < 80 && refused < 3; ++i) {
        const QByteArray before = bytesOf(path);
        services->clear();
        const qint32 position = AddMailToOrdner(inbox, message(i), QStringLiteral("Konto"), -1, nullptr, 0);
        if (position >= 0) {
            stored.emplace_back(position, message(i));
            continue;
        }
        ++refused;
        EXPECT_EQ(bytesOf(path), before) << "refused append " << i << " changed the folder file";
        const auto said = services->callsOf(QStringLiteral("status"));
        ASSERT_FALSE(said.isEmpty()) << "a refused append said nothing";
        EXPECT_TRUE(said.last().text.contains(QDir::toNativeSeparators(path))) << said.last().text.toStdString();
        EXPECT_TRUE(said.last().text.contains(QStringLiteral("nicht genug Platz"))) << said.last().text.toStdString();
    }
    ASSERT_EQ(refused, 3) << "the disk never filled";
    ASSERT_GT(stored.size(), 10u);

    QByteArray file = bytesOf(path);
    for (const auto &[position, text] : stored) {
        EXPECT_TRUE(wholeRecordAt(file, position, text)) << "position " << position << " was reported stored";
        EXPECT_EQ(ReadMailTextLocked(inbox, position), text);
    }

    // Room again: the next append follows the last whole record directly.
    ASSERT_TRUE(QFile::remove(reserve.fileName()));
    const qint64 end = file.size();
    const qint32 after = AddMailToOrdner(inbox, message(99), QStringLiteral("Konto"), -1, nullptr, 0);
    EXPECT_EQ(after, end);
    file = bytesOf(path);
    EXPECT_TRUE(wholeRecordAt(file, after, message(99)));
    EXPECT_EQ(file.size(), end + 60 + message(99).size());
}

// The folder list and its numbered copies are as they were after a save the full disk refused, and the
// refusal names the file.
TEST_F(FullDisk, ARefusedTreeSaveKeepsTheListAndItsCopies)
{
    SmallDisk disk(root, 256 * 1024);
    SKIP_WITHOUT_DISK(disk);
    const QString file = root + QStringLiteral("Folder7.xml");
    // Each save a little larger, so that a copy cannot take the room another one left.
    for (int i = 0; i < 4; ++i) {
        addNode(NodeAblage, QStringLiteral("Ordner %1 mit einem längeren Namen").arg(i));
        ASSERT_TRUE(SaveTreeToXml(&tree, file));
    }
    const QStringList names = {file, root + QStringLiteral("Folder7(1).xml"), root + QStringLiteral("Folder7(2).xml"),
                               root + QStringLiteral("Folder7(3).xml")};
    QList<QByteArray> before;
    for (const QString &name : names) {
        before << bytesOf(name);
        ASSERT_TRUE(before.last().contains("<Tree2Xml")) << name.toStdString();
    }
    ASSERT_NE(before[0], before[1]);

    for (int i = 4; i < 9; ++i)
        addNode(NodeAblage, QStringLiteral("Ordner %1 mit einem längeren Namen").arg(i));
    ASSERT_TRUE(disk.fillLeaving(0));
    services->clear();
    EXPECT_FALSE(SaveTreeToXml(&tree, file));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(bytesOf(names[i]), before[i]) << names[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("Folder7(4).xml")));
    const auto said = services->callsOf(QStringLiteral("status"));
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.last().text.contains(QDir::toNativeSeparators(file))) << said.last().text.toStdString();

    // With room the save goes through and the copies move on by one.
    disk.release();
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    EXPECT_EQ(bytesOf(names[1]), before[0]);
    EXPECT_EQ(bytesOf(names[2]), before[1]);
    EXPECT_EQ(bytesOf(names[3]), before[2]);
    EXPECT_TRUE(bytesOf(file).contains("Ordner 8 mit"));
}
