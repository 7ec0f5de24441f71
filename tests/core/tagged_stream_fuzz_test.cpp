// Damaged files: every cut, random changes and hostile counts must end in a result code, never in
// a crash, a hang or a huge allocation.
#include "core/VelBinaryStreamData.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include <random>

namespace {

// The length byte 0x14 (20), the 20 letters of the class name and the version 1 in two bytes make
// 23 bytes; the last two zeros are an empty stream type and stream version. The explicit length 25
// is needed because the text form would end at the first zero byte.
QByteArray header()
{
    return QByteArray("\x14TVelBinaryStreamData\x01\x00\x00\x00", 25);
}

// Lowest byte first, as the stream stores its counts: 20000 is 0x4E20 and becomes 20 4E 00 00.
QByteArray u32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// Mixes numbers, strings, a blob, nested tags and graphics, so that cuts and changes can hit many
// different readers.
QByteArray richDocument()
{
    TVelBinaryStreamData data;
    data.StreamType = "Task";
    data.StreamVersion = "3";
    for (int i = 0; i < 3; ++i) {
        TVelBinaryTag *tag = data.AddTag("Item");
        WriteLongintAttr(*tag, QStringLiteral("id"), i);
        WriteAnsiStringAttr(*tag, QStringLiteral("subject"), "Betreff");
        WriteDoubleAttr(*tag, QStringLiteral("due"), 45000.25 + i);
        WriteBoolAttr(*tag, QStringLiteral("done"), i % 2);
        tag->AddAttribute<TVelBinaryWideString>(QStringLiteral("note"))->SetValue(QStringLiteral("Notiz"));
        tag->AddAttribute<TVelBinaryComp>(QStringLiteral("comp"))->SetValue(-77);
        auto *blob = tag->AddAttribute<TVelBinaryBlob>(QStringLiteral("blob"));
        blob->setContent("\x01\x02\x03");
        // Setting the content leaves the null mark on; without this line the blob would be saved
        // as null and its three bytes left out.
        blob->SetIsNull(false);
        tag->AddTag("Sub")->AddAttribute<TVelBinaryExtended>(QStringLiteral("x"))->SetValue(0.1);
    }
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    VelImageGraphic bitmap("TBitmap", "BMP");
    bitmap.setImage(image);
    data.AddAttribute<TVelBinaryPicture>(QStringLiteral("pic"))->SetGraphic(&bitmap);
    VelMetafileGraphic meta;
    meta.setData("meta");
    data.AddAttribute<TVelBinaryMetafile>(QStringLiteral("wmf"))->SetGraphic(meta);
    return data.SaveToBytes();
}

// Loads into a fresh object; whatever was read must still save.
int loadAndResave(const QByteArray &bytes)
{
    TVelBinaryStreamData data;
    const int result = data.LoadFromBytes(bytes);
    EXPECT_GE(result, 0);
    EXPECT_LE(result, 3);
    // The other two results are header faults, after which the fresh object holds nothing that was
    // read.
    if (result == TVelBinaryStreamData::Loaded || result == TVelBinaryStreamData::ReadError) {
        EXPECT_NO_THROW(data.SaveToBytes());
    }
    return result;
}

} // namespace

TEST(TaggedStreamFuzz, EveryCutGivesAnError)
{
    const QByteArray full = richDocument();
    ASSERT_EQ(loadAndResave(full), TVelBinaryStreamData::Loaded);
    for (qsizetype size = 0; size < full.size(); ++size) {
        const int result = loadAndResave(full.left(size));
        // Up to 22 bytes the header itself is incomplete (1 + 20 + 2 = 23), which counts as a
        // foreign file. From 23 on the header is accepted and the missing rest is a read error,
        // even if just the last byte is gone.
        EXPECT_EQ(result, size < 23 ? 2 : 3) << size;
    }
}

TEST(TaggedStreamFuzz, RandomChangesAndRandomFiles)
{
    const QByteArray full = richDocument();
    // A fixed seed repeats the same damage in each run, so a failure can be reproduced.
    std::mt19937 random(20261214);
    // Gives 0 to n - 1; n must be above zero because of the remainder.
    auto below = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = full;
        const int changes = 1 + int(below(8));
        for (int i = 0; i < changes; ++i) {
            // Starting at offset 23 keeps the header intact; otherwise many rounds would end at
            // the header check and not reach the body.
            const qsizetype at = 23 + below(bytes.size() - 23);
            // One change in four writes 0xFF, which inside a count or length makes it very large.
            bytes[at] = below(4) == 0 ? char(0xFF) : char(random() & 0xFF);
        }
        if (below(5) == 0)
            bytes.truncate(23 + below(bytes.size() - 23));
        // No exact result is expected, since a changed byte inside a text or number can still give
        // a valid file.
        loadAndResave(bytes);
    }
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes = header();
        const qsizetype size = below(300);
        for (qsizetype i = 0; i < size; ++i)
            bytes.append(char(random() & 0xFF));
        loadAndResave(bytes);
    }
}

TEST(TaggedStreamFuzz, HostileCountsAndLengths)
{
    // The next four bytes after this prefix are the root's attribute count.
    const QByteArray root = header() + QByteArray(1, '\0'); // empty root name
    // Builds a list of one attribute: count, type code, name "a" with its length byte, null mark
    // 0, then the payload. The literal is split because "\x01a" would be read as a single escape.
    auto attribute = [](char code, const QByteArray &payload) {
        return u32(1) + QByteArray(1, code) + QByteArray("\x01" "a" "\x00", 3) + payload;
    };
    // The blob length has 8 bytes, low half first: 16 and 1 mean 4294967312, although just 16
    // bytes follow. A reader that dropped the upper half would accept that case.
    const QByteArray cases[] = {
        root + u32(0xFFFFFFFF),                                             // attribute count
        root + u32(0) + u32(0xFFFFFFFF),                                    // child count
        root + attribute(1, u32(0xFFFFFFFF) + u32(0)),                      // blob length
        root + attribute(1, u32(16) + u32(1) + QByteArray(16, 'x')),        // blob length over 4 GB
        root + attribute(18, u32(0xFFFFFFFF) + "abc"),                      // ansi string length
        root + attribute(19, u32(0x80000000) + "abcd"),                     // wide string length
        root + attribute(21, QByteArray(8, '\0')),                          // type code out of range
        root + attribute(0, QByteArray("\x15\x03" "Foo", 5)),                   // unknown class, bad base
        root + attribute(0, QByteArray("\x01\x11TVelBinaryPicture", 19) + u32(0) + u32(0)), // empty picture content
        root + attribute(9, QByteArray("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x7F", 10)),   // comp from infinity
    };
    // The added zero is the root's child count. It completes the infinity case, for example, so
    // the error there must come from the value and not from a short file.
    for (const QByteArray &bytes : cases)
        EXPECT_EQ(loadAndResave(bytes + u32(0)), TVelBinaryStreamData::ReadError) << bytes.toHex().constData();

    // Nesting deeper than any real file.
    QByteArray deep = root + u32(0) + u32(1);
    // Each level takes 9 bytes: an empty name, no attributes and one child. The last promised
    // child is absent, so the data ends in an error in any event; what counts is that loading,
    // saving and destruction return.
    for (int i = 0; i < 20000; ++i)
        deep += QByteArray(1, '\0') + u32(0) + u32(1);
    EXPECT_EQ(loadAndResave(deep), TVelBinaryStreamData::ReadError);
}

TEST(TaggedStreamFuzz, ManyAttributesOfOneNameStayUnique)
{
    const int count = 20000;
    QByteArray bytes = header() + QByteArray(1, '\0') + u32(count);
    // Type code 16, name length 1, the letter and null mark 1; a null attribute has no payload, so
    // four bytes are enough.
    for (int i = 0; i < count; ++i)
        bytes += QByteArray("\x10\x01" "a" "\x01", 4); // a null longint named a
    bytes += u32(0);
    TVelBinaryStreamData data;
    ASSERT_EQ(data.LoadFromBytes(bytes), TVelBinaryStreamData::Loaded);
    ASSERT_EQ(data.Attributes().Count(), count);
    EXPECT_EQ(data.Attributes().Attribute(0)->Name(), QStringLiteral("a"));
    EXPECT_EQ(data.Attributes().Attribute(1)->Name(), QStringLiteral("_"));
    EXPECT_EQ(data.Attributes().Attribute(2)->Name(), QStringLiteral("_2"));
    // The first keeps its name, the second becomes "_", and from then on the number equals the
    // index, up to "_19999".
    EXPECT_EQ(data.Attributes().Attribute(count - 1)->Name(), QStringLiteral("_%1").arg(count - 1));
}
