/*
 * Checks a store of keyed records through its file: what is written must load back equal, plain or
 * enciphered, and a damaged file must end the loading early with the records before the damage
 * kept. In memory a record is a list whose entry 0 is its own entry count as text, entry 1 the key
 * and the rest the fields. Each test works on a fresh temporary folder, and error boxes land in
 * the headless services, where they can be counted.
 */
#include "core/unitdynRecords.h"
#include "core/BlowfishCipher.h"
#include "core/ServiceHook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class RecordFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("test.da1");
    }

    // Three records with different field counts, added the way the dialogs do it.
    void fill(TdyRecords &store)
    {
        // Two, none and four further values, among them an empty field, Latin-1 bytes and a text
        // longer than one cipher block, so that lengths and padding are tried at their edges.
        const QList<QList<QByteArray>> values = {{"Max", "max@example.org"}, {}, {"a", "", "\xe4\xf6\xfc", "lang genug um mehrere Bloecke"}};
        const QByteArray keys[] = {"Eins", "Zwei", "Drei"};
        for (int i = 0; i < 3; ++i) {
            // The order matters: NewRecord starts the record, the key is set before the first
            // AddField, which would otherwise supply one, and PostRecord puts it into the store.
            store.NewRecord();
            store.CurrentKey = keys[i];
            store.AddField(QByteArray("Wert ") + QByteArray::number(i));
            for (const QByteArray &v : values[i])
                store.AddField(v);
            store.PostRecord();
        }
    }

    QByteArray fileBytes() const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QTemporaryDir dir;
    QString path;
    ScopedHeadlessServices services;
};

TEST_F(RecordFile, CreateMakesEmptyFileAndEmptyFileHasNoRecords)
{
    // Constructing the store already creates the file, and loading it with zero bytes succeeds.
    TdyRecords store(path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(store.LoadFromFile());
    EXPECT_EQ(store.RecordCount, 0);
}

TEST_F(RecordFile, PlainRoundTripAndRecordLengths)
{
    QList<TdyRecord> written;
    {
        TdyRecords store(path);
        fill(store);
        ASSERT_TRUE(store.SaveToFile());
        written = store.Records;
    }
    TdyRecords store(path);
    ASSERT_TRUE(store.LoadFromFile());
    EXPECT_EQ(store.RecordCount, 3);
    EXPECT_EQ(store.Records, written);
    EXPECT_EQ(store.Records[0].value(0), QByteArray("5"));
    // "3" counts itself, the key and the one field.
    EXPECT_EQ(store.Records[1], (TdyRecord{"3", "Zwei", "Wert 1"}));

    // Walk the file: every record length is 8 + sum(4 + field length).
    const QByteArray data = fileBytes();
    qsizetype pos = 0;
    for (const TdyRecord &rec : written) {
        ASSERT_LE(pos + 8, data.size());
        qint32 expected = 8;
        // Starts at 1 because entry 0, the count, is stored as a number in the 8-byte header. For
        // "Zwei" with "Wert 1" that is 8 + (4 + 4) + (4 + 6) = 26.
        for (int i = 1; i < rec.size(); ++i)
            expected += 4 + qint32(rec[i].size());
        EXPECT_EQ(qFromLittleEndian<qint32>(data.constData() + pos), expected);
        EXPECT_EQ(qFromLittleEndian<qint32>(data.constData() + pos + 4), qint32(rec.size()));
        pos += expected;
    }
    // No bytes may follow the last record.
    EXPECT_EQ(pos, data.size());
}

TEST_F(RecordFile, EncipheredRoundTripAndWrongPassword)
{
    QList<TdyRecord> written;
    {
        TdyRecords store(path);
        store.Encrypted = true;
        store.Password = "geheim";
        fill(store);
        ASSERT_TRUE(store.SaveToFile());
        written = store.Records;
        // Saving must not leave ciphertext behind: a second save gives the same file.
        const QByteArray first = fileBytes();
        ASSERT_TRUE(store.SaveToFile());
        EXPECT_EQ(fileBytes(), first);
        EXPECT_EQ(store.Records, written);
    }
    const QByteArray data = fileBytes();
    EXPECT_FALSE(data.contains("Wert")) << "fields are stored enciphered";
    EXPECT_EQ(data.left(32), BlowfishCipher::checkBlock("geheim"));

    TdyRecords good(path);
    good.Encrypted = true;
    good.Password = "geheim";
    ASSERT_TRUE(good.LoadFromFile());
    EXPECT_TRUE(good.Encrypted);
    EXPECT_EQ(good.Records, written);

    TdyRecords bad(path);
    bad.Encrypted = true;
    // Differs from the right password only in the case of its first letter.
    bad.Password = "Geheim";
    EXPECT_FALSE(bad.LoadFromFile());
    // A refused password leaves the store empty with Encrypted switched off, and no box is shown;
    // the caller learns of it from the return value.
    EXPECT_FALSE(bad.Encrypted);
    EXPECT_EQ(bad.RecordCount, 0);
    EXPECT_TRUE(services->callsOf("msg").isEmpty());
}

TEST_F(RecordFile, DeleteFindReadStore)
{
    TdyRecords store(path);
    fill(store);
    ASSERT_TRUE(store.SaveToFile());

    EXPECT_EQ(store.FindRecord(QByteArray("zwei")), -1) << "letter case counts";
    EXPECT_EQ(store.FindRecord(QByteArray("Zwei")), 1);
    // Finding a record also makes its key the current one.
    EXPECT_EQ(store.CurrentKey, QByteArray("Zwei"));

    ASSERT_TRUE(store.ReadRecord(0));
    EXPECT_EQ(store.FieldCount, 5);
    EXPECT_EQ(store.CurrentKey, QByteArray("Eins"));
    EXPECT_EQ(store.FieldBuffer.value(2), QByteArray("Wert 0"));
    EXPECT_EQ(store.FieldBuffer.value(4), QByteArray("max@example.org"));

    // Without this the five entries just read would still be in the buffer when the new field is
    // added.
    store.ClearFields();
    store.CurrentKey = "Eins neu";
    store.AddField(QStringLiteral("Grüße"));
    ASSERT_TRUE(store.StoreRecord(0));
    ASSERT_TRUE(store.DeleteRecord(1));
    EXPECT_EQ(store.RecordCount, 2);
    // The count is renewed to "3" and the text stored as Latin-1. The literal is split before "e"
    // because that letter would otherwise be read as part of the hex escape.
    EXPECT_EQ(store.Records[0], (TdyRecord{"3", "Eins neu", "Gr\xfc\xdf" "e"}));
    // "Drei" moves up from index 2 to 1 after the deletion.
    EXPECT_EQ(store.FindRecord(QByteArray("Drei")), 1);
    EXPECT_FALSE(store.ReadRecord(5));
}

TEST_F(RecordFile, AddFieldWithoutKeyUsesOne)
{
    TdyRecords store(path);
    store.NewRecord();
    store.AddField(QByteArray("x"));
    store.PostRecord();
    EXPECT_EQ(store.CurrentKey, QByteArray("1"));
    EXPECT_EQ(store.Records[0], (TdyRecord{"3", "1", "x"}));
}

TEST_F(RecordFile, DamagedFilesEndLoadingWithoutHugeAllocations)
{
    auto rec = [](qint32 length, qint32 n, const QByteArray &rest) {
        QByteArray b(8, '\0');
        qToLittleEndian<qint32>(length, b.data());
        qToLittleEndian<qint32>(n, b.data() + 4);
        return b + rest;
    };
    auto le = [](qint32 v) { QByteArray b(4, '\0'); qToLittleEndian<qint32>(v, b.data()); return b; };
    // 17 = 8 for the header + 4 for the length + 5 for "Hallo". The 2 counts the text and the
    // count itself.
    const QByteArray good = rec(17, 2, le(5) + "Hallo");
    struct Case { const char *what; QByteArray bytes; int records; int fieldsOfLast; };
    // The two numbers are the records kept and the entries of the last one. An impossible entry
    // count drops the record, so "Hallo" stays last with 2 entries. A bad field inside a record
    // with a possible count keeps it at its declared 3 entries. Nothing after the damage is read,
    // as the second case shows.
    const Case cases[] = {
        {"huge field count", good + rec(0, 0x7fffffff, le(1) + "x"), 1, 2},
        {"field count below one", good + rec(8, 0, {}) + good, 1, 2},
        {"field longer than the file", good + rec(0, 3, le(0x7ffffff0) + "abcdefgh"), 2, 3},
        {"negative field length", good + rec(0, 3, le(-5) + "abcdefgh"), 2, 3},
        {"file ends inside a record", good + rec(0, 3, le(2) + "ok" + le(9)), 2, 3},
        {"file ends inside the header", good + QByteArray("\x01\x02"), 1, 2},
    };
    for (const Case &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        TdyRecords store(path);
        // False although records were loaded: the result reports the damage, and what came before
        // it stays usable.
        EXPECT_FALSE(store.LoadFromFile()) << c.what;
        ASSERT_EQ(store.RecordCount, c.records) << c.what;
        EXPECT_EQ(store.Records[0], (TdyRecord{"2", "Hallo"})) << c.what;
        EXPECT_EQ(store.Records.last().size(), c.fieldsOfLast) << c.what;
    }
}

TEST_F(RecordFile, UnopenableFileIsReported)
{
    // The folders do not exist, so both the constructor's attempt to create the file and the later
    // load fail, each with its own box.
    TdyRecords store(dir.filePath("fehlt/nicht/da.da1"));
    EXPECT_FALSE(store.LoadFromFile());
    EXPECT_EQ(store.RecordCount, 0);
    const auto boxes = services->callsOf("msg");
    ASSERT_EQ(boxes.size(), 2) << "creating the file, then loading it";
    EXPECT_EQ(boxes[1].text, TdyRecords::openErrorText(dir.filePath("fehlt/nicht/da.da1")));
    EXPECT_EQ(boxes[1].code, int(MsgDlgType::Error));
    EXPECT_EQ(TdyRecords::openErrorText("x.da1"), QStringLiteral("x.da1 Error: this file cannot open."));
}

} // namespace
