// The .dbx reader on files written by an independent Python script from the documented layout, and
// a fuzz-style run over damaged copies of them (meant for the AddressSanitizer build).
#include "support/TestTime.h"
#include "store/DbxReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

class DbxReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QProcess py;
        py.start("/usr/bin/python3", {TOLVAR_TEST_DATA "/make_dbx.py", dir.path()});
        ASSERT_TRUE(finishProcess(py, {}, 30000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QByteArray bytes(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(DbxReaderTest, FolderListInIndexOrderWithSafeFileNames)
{
    QList<Dbx::FolderInfo> folders;
    ASSERT_TRUE(Dbx::ReadIndex(path("folders.dbx"), true, &folders, nullptr));
    ASSERT_EQ(folders.size(), 3); // the object without 0x03 and 0x06 is no folder
    EXPECT_EQ(folders[0].name, "Gesendet");
    EXPECT_EQ(folders[1].name, "Posteingang");
    EXPECT_EQ(folders[1].fileName, "Inbox.dbx");
    EXPECT_EQ(folders[1].id, 1u);
    EXPECT_EQ(folders[2].name, "Böse");
    EXPECT_EQ(folders[2].fileName, "evil.dbx");
    EXPECT_EQ(folders[2].parentId, 1u);
}

TEST_F(DbxReaderTest, MessagesInIndexOrderAndTheirTextsWhole)
{
    QList<Dbx::MessageInfo> messages;
    ASSERT_TRUE(Dbx::ReadIndex(path("Inbox.dbx"), false, nullptr, &messages));
    ASSERT_EQ(messages.size(), 3);
    const int order[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        const Dbx::MessageInfo &m = messages[i];
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(m.index, quint32(order[i]));
        EXPECT_EQ(m.subject, QString("Nachricht %1").arg(order[i]));
        EXPECT_EQ(m.messageId, QString("<m%1@example.org>").arg(order[i]));
        EXPECT_EQ(m.senderName, "Bärbel");
        EXPECT_EQ(m.recipient, "Kurt");
        EXPECT_EQ(m.flags, 1u + 2u * 256u);
        EXPECT_EQ(m.size, quint32(1000 + order[i]));
        EXPECT_EQ(Dbx::FileTimeToLocalDateTime(m.received).toUTC(),
                  QDateTime(QDate(2022, 6, 18), QTime(4, 26, 40), Qt::UTC));
        EXPECT_EQ(Dbx::ReadMessage(path("Inbox.dbx"), m.address), bytes(QString("m%1.eml").arg(order[i])));
    }
}

TEST_F(DbxReaderTest, HostileNumbersEndTheWalkWithinTheFile)
{
    // Cycles: every node once, the chain's two blocks once.
    QList<Dbx::MessageInfo> messages;
    ASSERT_TRUE(Dbx::ReadIndex(path("cyclic.dbx"), false, nullptr, &messages));
    EXPECT_EQ(messages.size(), 2); // one entry in each of the two nodes
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(Dbx::ReadMessage(path("cyclic.dbx"), messages[0].address), "firstsecond");

    // A huge count and lengths, offsets past the end: nothing but the one well-formed object.
    messages.clear();
    ASSERT_TRUE(Dbx::ReadIndex(path("huge.dbx"), false, nullptr, &messages));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].address, 0x7FFFFFF0u); // read as it stands; the block read checks it
    EXPECT_TRUE(messages[1].messageId.isEmpty());
    EXPECT_EQ(messages[1].subject, "y");
    EXPECT_TRUE(Dbx::ReadMessage(path("huge.dbx"), 0x7FFFFFF0).isEmpty());

    // A text without its NUL ends with its object.
    messages.clear();
    ASSERT_TRUE(Dbx::ReadIndex(path("nonul.dbx"), false, nullptr, &messages));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].subject, "Ohne Ende");
    EXPECT_EQ(Dbx::ReadMessage(path("nonul.dbx"), messages[0].address), "Subject: x\r\n\r\nText\r\n");

    // The walk stops at its bounds.
    Dbx::Limits limits;
    limits.maxEntries = 2;
    messages.clear();
    ASSERT_TRUE(Dbx::ReadIndex(path("Inbox.dbx"), false, nullptr, &messages, nullptr, limits));
    EXPECT_EQ(messages.size(), 2);
    limits = {};
    limits.maxNodes = 1;
    messages.clear();
    ASSERT_TRUE(Dbx::ReadIndex(path("Inbox.dbx"), false, nullptr, &messages, nullptr, limits));
    EXPECT_EQ(messages.size(), 1); // the root's own entry only

    for (const char *name : {"..", ".", "", "a/..", "C:evil"})
        EXPECT_TRUE(Dbx::SafeDbxFileName(name).isEmpty()) << name;
    EXPECT_EQ(Dbx::SafeDbxFileName("x\\y/Inbox.dbx"), "Inbox.dbx");
}

TEST_F(DbxReaderTest, DamagedCopiesNeverReadOutsideTheFile)
{
    std::mt19937 random(4711);
    const QString target = path("fuzz.dbx");
    int messagesSeen = 0;
    for (const char *name : {"folders.dbx", "Inbox.dbx", "cyclic.dbx", "nonul.dbx"}) {
        const QByteArray original = bytes(name);
        for (int round = 0; round < 2000; ++round) {
            QByteArray copy = original;
            const int changes = 1 + int(random() % 8);
            for (int c = 0; c < changes; ++c) {
                const int at = int(random() % copy.size());
                const quint32 kinds[] = {0u, 0xFFu, quint32(random()), quint32(random() % copy.size())};
                const quint32 value = kinds[random() % 4];
                for (int k = 0; k < 4 && at + k < copy.size(); ++k) // often a whole little-endian number
                    if (k == 0 || random() % 2)
                        copy[at + k] = char(value >> (8 * k));
            }
            if (random() % 10 == 0)
                copy.truncate(int(random() % copy.size()));
            QFile::remove(target); // a truncated file would be flushed to disk on close
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(copy);
            f.close();
            QList<Dbx::FolderInfo> folders;
            QList<Dbx::MessageInfo> messages;
            ASSERT_TRUE(Dbx::ReadIndex(target, true, &folders, nullptr));
            ASSERT_TRUE(Dbx::ReadIndex(target, false, nullptr, &messages));
            EXPECT_LE(messages.size(), copy.size() / 12);
            for (const Dbx::MessageInfo &m : messages) {
                ++messagesSeen;
                EXPECT_LE(Dbx::ReadMessage(target, m.address).size(), copy.size());
            }
        }
    }
    EXPECT_GT(messagesSeen, 0);
}

} // namespace
