// Notes on messages: the table file, its copies, a damaged file, and the keys the index rebuild reads.
#include "StoreFixture.h"
#include "platform/DataPacketTable.h"
#include "store/MailIndex.h"
#include "store/MessageNotes.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <thread>

namespace {

// A file that cannot be opened reads as an empty array, just like an empty file, so the check that
// no fourth copy exists asks QFile::exists instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TNotesItem note(const QString &key, const QString &text)
{
    TNotesItem item;
    item.MessageKey = key;
    item.Note = text;
    item.FolderFile = QStringLiteral("Posteingang");
    item.Subject = QStringLiteral("Grüße");
    return item;
}

class NotesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Installed once the base fixture is up and withdrawn before that goes down, so no
        // provider is left behind for later tests.
        InstallNoteKeysProvider();
    }
    void TearDown() override
    {
        SetNoteKeysProvider({});
        StoreFixture::TearDown();
    }
};

} // namespace

TEST_F(NotesTest, WriteReadChangeAndDelete)
{
    EXPECT_FALSE(DBNotes().ReadNote(QStringLiteral("<a@x>")));
    ASSERT_TRUE(DBNotes().WriteNote(note(QStringLiteral("<a@x>"), QStringLiteral("erste")), true));
    ASSERT_TRUE(DBNotes().WriteNote(note(QStringLiteral("$0123"), QStringLiteral("zweite")), true));
    auto first = DBNotes().ReadNote(QStringLiteral("<a@x>"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Note, QStringLiteral("erste"));
    EXPECT_EQ(first->Subject, QStringLiteral("Grüße"));
    EXPECT_TRUE(first->Created.isValid());
    EXPECT_FALSE(DBNotes().ReadNote(QStringLiteral("<A@x>"))); // keys compare exactly

    // Only the first row written into the empty table carries the version.
    Platform::DataPacketTable table;
    // The saved file is loaded into a separate table, so the row checks see what is on disk and
    // not what DBNotes returns.
    DefineNotesFields(table);
    ASSERT_TRUE(table.loadFromFile(GetNotesFile()));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.text(0, "VERSION"), QStringLiteral("1"));
    EXPECT_EQ(table.text(1, "VERSION"), QString());

    first->Note = QStringLiteral("geändert");
    first->Left = 40;
    // The item goes back as it was read except for the two edited fields. The flag is false
    // because the key already has a row; the calls with true all bring a new key.
    ASSERT_TRUE(DBNotes().WriteNote(*first, false));
    auto changed = DBNotes().ReadNote(QStringLiteral("<a@x>"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->Note, QStringLiteral("geändert"));
    EXPECT_EQ(changed->Left, 40);
    EXPECT_TRUE(changed->Changed.isValid());

    EXPECT_TRUE(DBNotes().DeleteNote(QStringLiteral("<a@x>")));
    // The result tells whether a row was removed, so deleting the same key again gives false.
    EXPECT_FALSE(DBNotes().DeleteNote(QStringLiteral("<a@x>")));
    EXPECT_FALSE(DBNotes().ReadNote(QStringLiteral("<a@x>")));
    EXPECT_TRUE(DBNotes().ReadNote(QStringLiteral("$0123")));
}

TEST_F(NotesTest, SavesKeepThreeOlderStates)
{
    const QString path = GetNotesFile();
    QList<QByteArray> states;
    // Five saves are needed to see a state drop out. After four, the copies .1 to .3 hold states
    // 2, 1 and 0; the fifth moves them up to 3, 2 and 1, and state 0 is gone.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(DBNotes().WriteNote(note(QStringLiteral("<%1@x>").arg(i), QStringLiteral("n")), true));
        states.append(readFile(path));
    }
    EXPECT_EQ(readFile(path + ".1"), states[3]);
    EXPECT_EQ(readFile(path + ".2"), states[2]);
    EXPECT_EQ(readFile(path + ".3"), states[1]);
    EXPECT_FALSE(QFile::exists(path + ".4"));
}

TEST_F(NotesTest, DamagedFileGoesAsideAndTheCopiesStay)
{
    const QString path = GetNotesFile();
    // Four saves give the current file and a full set of three copies before the damage.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(DBNotes().WriteNote(note(QStringLiteral("<%1@x>").arg(i), QStringLiteral("n")), true));
    const QByteArray good = readFile(path);
    const QByteArray copies[] = {readFile(path + ".1"), readFile(path + ".2"), readFile(path + ".3")};
    const QByteArray cut = good.left(good.size() / 2);
    {
        // The inner block closes the file, so the cut bytes are on disk before DBNotes reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(cut);
    }
    // Reading and deleting fail on the damaged file and must leave its bytes alone; it is the next
    // write that moves it.
    EXPECT_FALSE(DBNotes().ReadNote(QStringLiteral("<0@x>")));
    EXPECT_FALSE(DBNotes().DeleteNote(QStringLiteral("<0@x>")));
    EXPECT_EQ(readFile(path), cut);

    ASSERT_TRUE(DBNotes().WriteNote(note(QStringLiteral("<new@x>"), QStringLiteral("neu")), true));
    // Had the damaged file been rotated like a normal save, .1 would now hold the cut bytes and
    // the oldest good copy would be lost.
    EXPECT_EQ(readFile(path + ".1"), copies[0]);
    EXPECT_EQ(readFile(path + ".2"), copies[1]);
    EXPECT_EQ(readFile(path + ".3"), copies[2]);
    QString aside;
    // The name given to the damaged file is not fixed here, so it is found as the one with the
    // table's prefix that is not a numbered copy.
    for (const QString &f : QDir(root).entryList(QDir::Files))
        if (f.startsWith("NotesMail.xml.") && !f.endsWith(".1") && !f.endsWith(".2") && !f.endsWith(".3"))
            aside = f;
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(readFile(QDir(root).filePath(aside)), cut);
    EXPECT_TRUE(DBNotes().ReadNote(QStringLiteral("<new@x>")));
}

TEST_F(NotesTest, RebuildMarksMessagesWithANoteAlsoFromAWorker)
{
    TTreeNode *node = addFolder(nullptr, "Ablage", "Ablage");
    writeFolder(root + "Ablage.ms1",
                {{false, "Message-ID: <a@x>\r\nSubject: eins\r\n\r\nText\r\n", "k", 0},
                 {false, "Subject: ohne Kennung\r\n\r\nText\r\n", "k", 0},
                 {false, "Message-ID: <c@x>\r\nSubject: drei\r\n\r\nText\r\n", "k", 0}});
    // The key of a message without Message-ID: "$" and the SHA-1 of its header block as UTF-16LE
    // (Python: hashlib.sha1('Subject: ohne Kennung\r\n'.encode('utf-16-le'))).
    const QString hash = QStringLiteral("$01247BE0FBCCD8AE772D8E87F6B706002C173CAD");
    // The first two messages get a note, one under its Message-ID and one under its hash. The
    // third has none, hence the marks -1, -1 and 0.
    ASSERT_TRUE(DBNotes().WriteNote(note(QStringLiteral("<a@x>"), QStringLiteral("n")), true));
    ASSERT_TRUE(DBNotes().WriteNote(note(hash, QStringLiteral("n")), true));

    // The compaction thread rebuilds while the main thread saves notes.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!done) {
            TMailIndex index(node->data(), true);
            // A failed ASSERT leaves just this lambda, which ends the worker; the main thread
            // still joins it.
            ASSERT_EQ(index.count(), 3);
            EXPECT_EQ(index.entry(0)->Mark, -1);
            EXPECT_EQ(index.entry(1)->Mark, -1);
        }
    });
    // These keys belong to no message in the folder, so the expected marks stay the same during
    // the saves.
    for (int i = 0; i < 10; ++i)
        DBNotes().WriteNote(note(QStringLiteral("<z%1@x>").arg(i), QStringLiteral("n")), true);
    done = true;
    worker.join();
    TMailIndex index(node->data(), true);
    EXPECT_EQ(index.entry(2)->Mark, 0);
}
