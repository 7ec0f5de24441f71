/*
 * Pins the byte format of the tagged stream and the behaviour of its attribute classes. A stream
 * object is the root of a tree of tags, each with attributes and child tags; the cases build such
 * trees, save them to bytes, load them into a second object and compare bytes, names, values and
 * texts. Others feed hand-built bytes to show how header faults, cut files and unknown class names
 * end. The last case checks the 80-bit number encoding apart from the stream.
 */
#include "core/Extended80.h"
#include "core/VelBinaryStreamData.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so spaces in the expected bytes
// may separate mantissa and exponent.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The payload bytes one attribute writes.
QByteArray payload(TVelBinaryAttribute &attribute)
{
    // Calls the attribute's writer directly, so type code, name and null mark, which stand in
    // front of a value in a saved stream, are absent here.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    VelStreamWriter out(buffer);
    attribute.WriteValue(out);
    return bytes;
}

// 23 bytes of header, then one zero byte each for the empty stream type, stream version and root
// name, then two counts of four bytes for attributes and child tags: 23 + 3 + 8 = 34. The cases
// below cut and patch it at these offsets.
const QByteArray emptyStream = QByteArray("\x14TVelBinaryStreamData\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 34);

} // namespace

TEST(TaggedStream, EmptyStreamIsExactlyItsHeader)
{
    TVelBinaryStreamData data;
    const QByteArray bytes = data.SaveToBytes();
    EXPECT_EQ(bytes, emptyStream);
    TVelBinaryStreamData again;
    EXPECT_EQ(again.LoadFromBytes(bytes), TVelBinaryStreamData::Loaded);
    EXPECT_EQ(again.SaveToBytes(), emptyStream);
}

// A result of 1 or 2 must come before the first change to the object. The name is compared with
// regard to case, so one lower-case letter already makes the file foreign. A version cut in half
// still gives 2, while a complete but different version gives 1.
TEST(TaggedStream, HeaderFaultsLeaveTheObjectAlone)
{
    QByteArray firstByte = emptyStream;
    firstByte[0] = 19;
    QByteArray letter = emptyStream;
    letter[5] = 'b';
    QByteArray caseOnly = emptyStream;
    caseOnly[1] = 't';
    QByteArray version2 = emptyStream;
    version2[21] = 2;
    const struct { QByteArray bytes; int result; } cases[] = {
        {QByteArray(), 2}, {firstByte, 2}, {letter, 2}, {caseOnly, 2}, {emptyStream.left(21), 2},
        {emptyStream.left(22), 2}, {version2, 1}, {emptyStream.left(23), 3}, {emptyStream.left(33), 3},
    };
    for (const auto &c : cases) {
        TVelBinaryStreamData data;
        data.StreamType = "kind";
        data.SetName("root");
        data.AddTag("child");
        EXPECT_EQ(data.LoadFromBytes(c.bytes), c.result) << c.bytes.toHex().constData();
        // With result 3 the header was accepted and loading had begun, so the old contents are no
        // longer promised.
        if (c.result != 3) {
            EXPECT_EQ(data.StreamType, QByteArray("kind"));
            EXPECT_EQ(data.Name(), QByteArray("root"));
            EXPECT_EQ(data.TagCount(), 1);
        }
    }
}

TEST(TaggedStream, CutFileKeepsWhatWasRead)
{
    TVelBinaryStreamData data;
    data.StreamType = "Task";
    data.StreamVersion = "1.0";
    TVelBinaryTag *a = data.AddTag("A");
    WriteLongintAttr(*a, QStringLiteral("n"), 7);
    WriteAnsiStringAttr(*a, QStringLiteral("s"), "text");
    data.AddTag("B");
    const QByteArray bytes = data.SaveToBytes();

    // Cut inside the second attribute's text.
    TVelBinaryStreamData cut;
    // The length says 4 but just "te" is left. Everything in front of the cut stays in the object:
    // the stream type, tag A and its attribute n. Tag B was not reached.
    EXPECT_EQ(cut.LoadFromBytes(bytes.left(bytes.indexOf("text") + 2)), TVelBinaryStreamData::ReadError);
    EXPECT_EQ(cut.StreamType, QByteArray("Task"));
    ASSERT_EQ(cut.TagCount(), 1);
    EXPECT_EQ(cut.Tag(0)->Name(), QByteArray("A"));
    EXPECT_EQ(ReadIntAttr(*cut.Tag(0), QStringLiteral("n"), 0), 7);
    // The attribute joins its tag before its value is read, so it is found although its text is
    // incomplete.
    EXPECT_NE(cut.Tag(0)->FindAttribute(QStringLiteral("s")), nullptr);

    TVelBinaryStreamData whole;
    EXPECT_EQ(whole.LoadFromBytes(bytes), TVelBinaryStreamData::Loaded);
    EXPECT_EQ(whole.SaveToBytes(), bytes);
}

// Adding does not overwrite: a second "n" becomes a new attribute with a substitute name. The same
// happens to "a.b", whose dot is not allowed in a name, and to an empty name. Substitutes run "_",
// "_2", "_3", and reading "n" still gives the first value, 1.
TEST(TaggedStream, NamesAndConvenienceAccess)
{
    TVelBinaryTag tag;
    WriteLongintAttr(tag, QStringLiteral("n"), 1);
    WriteLongintAttr(tag, QStringLiteral("n"), 2);
    WriteLongintAttr(tag, QStringLiteral("a.b"), 3);
    WriteLongintAttr(tag, QString(), 4);
    ASSERT_EQ(tag.Attributes().Count(), 4);
    EXPECT_EQ(tag.Attributes().Attribute(0)->Name(), QStringLiteral("n"));
    EXPECT_EQ(tag.Attributes().Attribute(1)->Name(), QStringLiteral("_"));
    EXPECT_EQ(tag.Attributes().Attribute(2)->Name(), QStringLiteral("_2"));
    EXPECT_EQ(tag.Attributes().Attribute(3)->Name(), QStringLiteral("_3"));
    EXPECT_EQ(ReadIntAttr(tag, QStringLiteral("n"), 0), 1);

    tag.AddAttribute<TVelBinaryDateTime>(QStringLiteral("when"))->SetValue(45000.5);
    WriteDoubleAttr(tag, QStringLiteral("d"), 2.5);
    tag.AddAttribute<TVelBinarySingle>(QStringLiteral("empty"));
    tag.AddAttribute<TVelBinaryWord>(QStringLiteral("w"))->SetValue(65535);
    tag.AddAttribute<TVelBinaryShortint>(QStringLiteral("i8"))->SetValue(-5);
    tag.AddAttribute<TVelBinaryWideString>(QStringLiteral("ws"))->SetValue(QStringLiteral("Grüße"));
    WriteShortStringAttr(tag, QStringLiteral("ss"), "kurz");
    WriteBoolAttr(tag, QStringLiteral("b"), true);
    // A value stored as TVelBinaryDateTime yields the default here, while one stored as a double
    // is returned. Values meant for ReadDateTimeAttr are therefore written with WriteDoubleAttr.
    EXPECT_EQ(ReadDateTimeAttr(tag, QStringLiteral("when"), -1), -1);
    EXPECT_EQ(ReadDateTimeAttr(tag, QStringLiteral("d"), -1), 2.5);
    EXPECT_EQ(ReadDateTimeAttr(tag, QStringLiteral("empty"), -1), -1);
    // Narrower integer classes are widened with their own sign, so 65535 does not turn into -1. A
    // floating-point attribute is not converted and gives the default.
    EXPECT_EQ(ReadIntAttr(tag, QStringLiteral("w"), 0), 65535);
    EXPECT_EQ(ReadIntAttr(tag, QStringLiteral("i8"), 0), -5);
    EXPECT_EQ(ReadIntAttr(tag, QStringLiteral("d"), 9), 9);
    // Wide text comes back with one byte per character: ü is FC and ß is DF, where UTF-8 would
    // need two bytes each. The literal is split so that the letter e is not taken as part of the
    // hex escape.
    EXPECT_EQ(ReadStringAttr(tag, QStringLiteral("ws"), ""), QByteArray("Gr\xfc\xdf" "e"));
    EXPECT_EQ(ReadStringAttr(tag, QStringLiteral("ss"), ""), QByteArray("kurz"));
    EXPECT_TRUE(ReadBoolAttr(tag, QStringLiteral("b"), false));
    EXPECT_FALSE(ReadBoolAttr(tag, QStringLiteral("none"), false));
}

// Tags are listed in document order: the A inside B comes before the A that follows B. The list
// refers to the tags of the tree themselves, not to copies, and names are compared with regard to
// case.
TEST(TaggedStream, FindTagsDepthFirst)
{
    TVelBinaryTag root;
    TVelBinaryTag *a1 = root.AddTag("A");
    TVelBinaryTag *b = root.AddTag("B");
    TVelBinaryTag *a2 = b->AddTag("A");
    TVelBinaryTag *a3 = root.AddTag("A");
    IVelBinaryTagList all = root.FindTags("A", true);
    ASSERT_EQ(all->Count(), 3);
    EXPECT_EQ(all->Item(0), a1);
    EXPECT_EQ(all->Item(1), a2);
    EXPECT_EQ(all->Item(2), a3);
    IVelBinaryTagList direct = root.FindTags("A", false);
    ASSERT_EQ(direct->Count(), 2);
    EXPECT_EQ(direct->Item(1), a3);
    EXPECT_EQ(root.FindTag("B"), b);
    EXPECT_EQ(root.FindTag("a"), nullptr);
}

TEST(TaggedStream, PayloadsAndTextForms)
{
    TVelBinaryDouble d;
    d.SetValue(1.5);
    // A double is stored in the 10-byte extended form, not in 8 bytes. 1.5 is binary 1.1, so the
    // top mantissa byte is C0, and the exponent 3FFF follows with its low byte first.
    EXPECT_EQ(payload(d), hex("000000000000 00C0 FF3F"));
    d.SetValue(2);
    // Text that is no number leaves the old value in place without an error, unlike the boolean
    // and integer classes further down.
    d.SetAsText(QStringLiteral("abc"));
    EXPECT_EQ(d.GetValue(), 2);

    TVelBinaryCurrency c;
    c.SetValue(15000);
    // Currency is a 64-bit integer in ten-thousandths: 15000 stands for 1.5 and is 0x3A98, stored
    // as 98 3A.
    EXPECT_EQ(payload(c), hex("983A000000000000"));

    TVelBinaryBoolean b;
    b.SetValue(true);
    EXPECT_EQ(b.GetAsText(), QStringLiteral("Ja"));
    // The display text is not accepted as input, so a boolean cannot be copied by feeding
    // GetAsText into SetAsText.
    EXPECT_THROW(b.SetAsText(QStringLiteral("Ja")), VelConvertError);
    b.SetAsText(QStringLiteral("FALSE"));
    EXPECT_FALSE(b.GetValue());

    TVelBinaryBlob blob;
    blob.setContent(hex("001FFF"));
    // Filling a blob does not clear its null mark; the owner has to do that with SetIsNull(false).
    EXPECT_TRUE(blob.IsNull());
    // Each half byte becomes a letter from A (0) to P (15): 00 is AA, 1F is BP and FF is PP.
    EXPECT_EQ(blob.GetAsText(), QStringLiteral("AABPPP"));
    blob.SetAsText(QStringLiteral("AABPPP"));
    EXPECT_EQ(blob.content(), hex("001FFF"));
    // AA gives one zero byte, and the single B left over is dropped.
    blob.SetAsText(QStringLiteral("AAB"));
    EXPECT_EQ(blob.content(), hex("00"));
    char small[1] = {'x'};
    blob.setContent(hex("0102"));
    // The content has 2 bytes and the buffer room for 1: the call answers with the negative size
    // and copies nothing, not even the part that would fit.
    EXPECT_EQ(blob.ReadBuffer(small, 1), -2);
    EXPECT_EQ(small[0], 'x');

    TVelBinaryByte byte;
    byte.SetAsText(QStringLiteral("300"));
    // 300 is cut to eight bits: 300 - 256 = 44. Text that is no number throws.
    EXPECT_EQ(byte.GetValue(), 44);
    EXPECT_THROW(byte.SetAsText(QStringLiteral("x")), VelConvertError);
    TVelBinaryLongword longword;
    // Text input stops at the signed 32-bit range, although SetValue takes 4000000000 for this
    // class, as the round trip below does.
    EXPECT_THROW(longword.SetAsText(QStringLiteral("4000000000")), VelConvertError);

    // A default-constructed QLocale holds the current default, so it must be taken before the
    // change to be put back at the end. The texts below depend on the German comma.
    QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TVelBinaryExtended e;
    e.SetValue(1234.5);
    EXPECT_EQ(e.GetAsText(), QStringLiteral("1234,5"));
    // Group separators are accepted on input, but the output above has none.
    e.SetAsText(QStringLiteral("1.234,25"));
    EXPECT_EQ(e.GetValue(), 1234.25);
    c.SetAsText(QStringLiteral("-2,5"));
    EXPECT_EQ(c.GetValue(), -25000);
    EXPECT_EQ(c.GetAsText(), QStringLiteral("-2,5"));
    TVelBinaryDateTime when;
    when.SetValue(2.25); // 1 January 1900, 06:00
    EXPECT_EQ(when.GetAsText(), QStringLiteral("01.01.1900 06:00:00"));
    when.SetAsText(QStringLiteral("02.01.1900"));
    // Day 0 is 30 December 1899, so 2 January 1900 is day 3; a date without a time gives a whole
    // number.
    EXPECT_EQ(when.GetValue(), 3);
    QLocale::setDefault(old);
}

TEST(TaggedStream, BlobsWriteNullUntilTheOwnerSetsAValue)
{
    TVelBinaryStreamData data;
    auto *blob = data.AddAttribute<TVelBinaryBlob>(QStringLiteral("raw"));
    blob->setContent("abc");
    QByteArray bytes = data.SaveToBytes();
    // Offset 30 is the first byte after the root's attribute count. The attribute is code 1, the
    // name with its length and null mark 1; the four zeros behind it are already the child count,
    // so the content "abc" is not saved.
    EXPECT_EQ(bytes.mid(30), QByteArray("\x01\x03raw\x01\x00\x00\x00\x00", 10));
    blob->SetIsNull(false);
    bytes = data.SaveToBytes();
    // Offset 35 is the null mark, past the code (1), the name length (1) and the name (3). It is
    // now 0 and is followed by the length 3 in 8 bytes and the content.
    EXPECT_EQ(bytes.mid(35, 12), QByteArray("\x00\x03\x00\x00\x00\x00\x00\x00\x00" "abc", 12));

    auto *picture = data.AddAttribute<TVelBinaryPicture>(QStringLiteral("pic"));
    EXPECT_TRUE(picture->IsNull());
    // A picture without a graphic still writes one byte, an empty class name. A content length of
    // 0 would be refused when loading.
    picture->SetIsNull(false);
    bytes = data.SaveToBytes();
    // type header 0, 1, "TVelBinaryPicture", name, null mark 0, length 1, one empty class name
    const QByteArray expected = QByteArray("\x00\x01\x11TVelBinaryPicture\x03pic\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00", 34);
    EXPECT_EQ(bytes.mid(bytes.indexOf(QByteArray("\x00\x01\x11", 3)), expected.size()), expected);
}

TEST(TaggedStream, EveryTypeRoundTrips)
{
    TVelBinaryStreamData data;
    data.StreamType = "Remember";
    data.StreamVersion = "2";
    data.SetName("root");
    TVelBinaryTag *tag = data.AddTag("all");
    tag->AddAttribute<TVelBinaryBoolean>(QStringLiteral("bool"))->SetValue(true);
    tag->AddAttribute<TVelBinaryCurrency>(QStringLiteral("cur"))->SetValue(-123456789);
    tag->AddAttribute<TVelBinaryDateTime>(QStringLiteral("dt"))->SetValue(46000.75);
    tag->AddAttribute<TVelBinaryReal48>(QStringLiteral("r48"))->SetValue(0.5);
    tag->AddAttribute<TVelBinarySingle>(QStringLiteral("sgl"))->SetValue(3.25f);
    tag->AddAttribute<TVelBinaryDouble>(QStringLiteral("dbl"))->SetValue(-1e-300);
    tag->AddAttribute<TVelBinaryExtended>(QStringLiteral("ext"))->SetValue(6.02e23);
    // The largest 64-bit integer needs all 64 mantissa bits of the extended form; a detour through
    // double would round it up to 2^63.
    tag->AddAttribute<TVelBinaryComp>(QStringLiteral("comp"))->SetValue(std::numeric_limits<std::int64_t>::max());
    tag->AddAttribute<TVelBinaryByte>(QStringLiteral("u8"))->SetValue(200);
    tag->AddAttribute<TVelBinaryShortint>(QStringLiteral("i8"))->SetValue(-100);
    tag->AddAttribute<TVelBinaryChar>(QStringLiteral("ch"))->SetValue(u'€');
    tag->AddAttribute<TVelBinaryWord>(QStringLiteral("u16"))->SetValue(60000);
    tag->AddAttribute<TVelBinarySmallint>(QStringLiteral("i16"))->SetValue(-30000);
    tag->AddAttribute<TVelBinaryLongword>(QStringLiteral("u32"))->SetValue(4000000000u);
    tag->AddAttribute<TVelBinaryLongint>(QStringLiteral("i32"))->SetValue(-2000000000);
    tag->AddAttribute<TVelBinaryInt64>(QStringLiteral("i64"))->SetValue(-(std::int64_t(1) << 60));
    // These bytes are not valid UTF-8, so any text conversion on the way would change them.
    tag->AddAttribute<TVelBinaryAnsiString>(QStringLiteral("ansi"))->SetValue("\xe4\xf6\xfc");
    tag->AddAttribute<TVelBinaryWideString>(QStringLiteral("wide"))->SetValue(QStringLiteral("Ω€"));
    // The length of a short string is a single byte, so 300 characters are cut to 255, as checked
    // near the end.
    tag->AddAttribute<TVelBinaryShortString>(QStringLiteral("short"))->SetValue(QByteArray(300, 'x'));
    tag->AddAttribute<TVelBinaryTShiftState>(QStringLiteral("shift"))->SetIsNull(false);

    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    VelImageGraphic bitmap("TBitmap", "BMP");
    bitmap.setImage(image);
    tag->AddAttribute<TVelBinaryPicture>(QStringLiteral("pic"))->SetGraphic(&bitmap);
    auto *bmp = tag->AddAttribute<TVelBinaryBitmap>(QStringLiteral("bmp"));
    // Unlike the picture and the blob, a new bitmap attribute is not null from the start.
    EXPECT_FALSE(bmp->IsNull());
    bmp->SetGraphic(bitmap);
    VelMetafileGraphic meta;
    meta.setData("opaque metafile bytes");
    tag->AddAttribute<TVelBinaryMetafile>(QStringLiteral("wmf"))->SetGraphic(meta);
    // A null attribute in a nested tag shows that both the null mark and the nesting survive.
    tag->AddTag("leaf")->AddAttribute<TVelBinaryLongint>(QStringLiteral("null"));

    const QByteArray bytes = data.SaveToBytes();
    TVelBinaryStreamData loaded;
    ASSERT_EQ(loaded.LoadFromBytes(bytes), TVelBinaryStreamData::Loaded);
    // Equal bytes after a second save cover the whole tree at once; the loop below then names the
    // attribute that differs.
    EXPECT_EQ(loaded.SaveToBytes(), bytes);
    EXPECT_EQ(loaded.StreamType, QByteArray("Remember"));
    const TVelBinaryTag *all = loaded.FindTag("all");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->Attributes().Count(), tag->Attributes().Count());
    for (int i = 0; i < all->Attributes().Count(); ++i) {
        TVelBinaryAttribute *from = tag->Attributes().Attribute(i);
        TVelBinaryAttribute *to = all->Attributes().Attribute(i);
        EXPECT_EQ(to->className(), from->className());
        EXPECT_EQ(to->Name(), from->Name());
        EXPECT_EQ(to->GetAsText(), from->GetAsText()) << from->Name().toStdString();
    }
    const auto *pic = dynamic_cast<const TVelBinaryPicture *>(all->FindAttribute(QStringLiteral("pic")));
    ASSERT_TRUE(pic && pic->Graphic());
    // The loader must create the graphic class again from the stored class name, not keep the raw
    // bytes alone.
    const auto *graphic = dynamic_cast<const VelImageGraphic *>(pic->Graphic());
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->image().size(), QSize(3, 2));
    EXPECT_EQ(graphic->image().pixel(1, 1), image.pixel(1, 1));
    EXPECT_EQ(ReadStringAttr(*all, QStringLiteral("short"), "").size(), 255);
    EXPECT_TRUE(loaded.FindTag("all")->FindTag("leaf")->FindAttribute(QStringLiteral("null"))->IsNull());

    TVelBinaryStreamData copy;
    copy.Assign(loaded);
    // Type and version are set here separately, so the comparison does not rely on Assign carrying
    // them over. What Assign must copy is the root name, the attributes and the tags.
    copy.StreamType = loaded.StreamType;
    copy.StreamVersion = loaded.StreamVersion;
    EXPECT_EQ(copy.SaveToBytes(), bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("remember.rb1"));
    loaded.SaveToFile(path);
    TVelBinaryStreamData fromFile;
    EXPECT_EQ(fromFile.LoadFromFile(path), TVelBinaryStreamData::Loaded);
    EXPECT_EQ(fromFile.SaveToBytes(), bytes);
    // A file that cannot be opened raises an exception; result codes are for files whose contents
    // are at fault.
    EXPECT_THROW(fromFile.LoadFromFile(dir.filePath(QStringLiteral("missing"))), VelError);
}

// A working blob subclass that is deliberately left unregistered. It inherits type code 1 and can
// be created and filled like its base; the error comes when it has to be saved.
class OwnBlob : public TVelBinaryBlob
{
    VEL_DECLARE_CLASS(OwnBlob)
};
VEL_DEFINE_CLASS(OwnBlob, TVelBinaryBlob)

TEST(TaggedStream, UnregisteredClassesAreNamedInTheError)
{
    TVelBinaryStreamData data;
    auto *own = static_cast<TVelBinaryAttribute *>(data.Attributes().CreateItem(OwnBlob::staticClass()));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->TypeCode(), 1);
    // The message is part of the expectation, so the exception is caught by hand. FAIL covers the
    // case that saving does not throw.
    try {
        data.SaveToBytes();
        FAIL() << "no error";
    } catch (const VelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Klasse \"OwnBlob\" muss mit TVelBinaryAttribute.RegisterBinaryDataType "
                                              "registriert werden."));
    }

    // It differs from its base just in the class name, so the name alone must decide. Pictures
    // refuse such a graphic already in SetGraphic, not first when saving.
    class OwnGraphic : public VelMetafileGraphic
    {
    public:
        QByteArray className() const override { return "TOwnGraphic"; }
    };
    TVelBinaryPicture picture;
    OwnGraphic graphic;
    EXPECT_THROW(picture.SetGraphic(&graphic), VelError);
}


TEST(TaggedStream, UnknownClassNamesReadAsTheirBase)
{
    // An attribute of the class "TFancy" based on the blob, holding 2 bytes.
    QByteArray bytes = emptyStream.left(26);
    // After the attribute count come type code 0, base code 1, the class name, the attribute name,
    // null mark 0, the 8-byte length 2 and the content. The last four zeros are the child count.
    // Code 0 announces a class name, and the base code tells the reader what to create if it does
    // not know that name.
    bytes += QByteArray("\x01\x00\x00\x00" "\x00\x01\x06TFancy" "\x01x\x00" "\x02\x00\x00\x00\x00\x00\x00\x00" "hi" "\x00\x00\x00\x00", 30);
    TVelBinaryStreamData data;
    ASSERT_EQ(data.LoadFromBytes(bytes), TVelBinaryStreamData::Loaded);
    auto *blob = dynamic_cast<TVelBinaryBlob *>(data.FindAttribute(QStringLiteral("x")));
    ASSERT_TRUE(blob);
    // The object is a plain blob, so the name "TFancy" is not kept as its class.
    EXPECT_EQ(blob->classType().name, std::string("TVelBinaryBlob"));
    EXPECT_EQ(blob->content(), QByteArray("hi"));
}

// The 10 bytes are a 64-bit mantissa with its leading 1 stored, then sign and exponent, low bytes
// first. The exponent is biased by 16383: -2.0 has 0x4000, and the sign bit makes it C000, stored
// as 00 C0. The smallest double, 2^-1074, becomes a normal number here: 16383 - 1074 = 0x3BCD.
TEST(Extended80, Encodings)
{
    const struct { double value; const char *bytes; } cases[] = {
        {1.5, "000000000000 00C0 FF3F"}, {0.0, "00000000000000000000"}, {-2.0, "0000000000000080 00C0"},
        {1.0, "0000000000000080 FF3F"}, {std::numeric_limits<double>::infinity(), "0000000000000080 FF7F"},
        {std::numeric_limits<double>::denorm_min(), "0000000000000080 CD3B"},
    };
    for (const auto &c : cases) {
        const Extended80::Bytes bytes = Extended80::fromDouble(c.value);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes.data()), 10), hex(c.bytes)) << c.value;
        EXPECT_EQ(Extended80::toDouble(bytes), c.value);
    }
    // NaN is unequal to itself, so it cannot go through the table and gets its own check.
    EXPECT_TRUE(std::isnan(Extended80::toDouble(Extended80::fromDouble(std::nan("")))));

    std::int64_t value;
    // Both ends of the 64-bit range must survive exactly, which works because the mantissa is as
    // wide as the integer.
    for (std::int64_t n : {std::int64_t(0), std::int64_t(-1), std::numeric_limits<std::int64_t>::max(),
                           std::numeric_limits<std::int64_t>::min()}) {
        ASSERT_TRUE(Extended80::toInt64(Extended80::fromInt64(n), value));
        EXPECT_EQ(value, n);
    }
    // Halves go to the even neighbour, so 2.5 falls to 2 but 3.5 rises to 4; other values go to
    // the nearest integer.
    const struct { double value; std::int64_t rounded; } rounding[] = {{2.5, 2}, {3.5, 4}, {-2.6, -3}, {0.4, 0}};
    for (const auto &r : rounding) {
        ASSERT_TRUE(Extended80::toInt64(Extended80::fromDouble(r.value), value));
        EXPECT_EQ(value, r.rounded) << r.value;
    }
    // 1e19 lies above the largest 64-bit integer, about 9.22e18. The function reports this through
    // its return value, so callers must check it before using the number.
    EXPECT_FALSE(Extended80::toInt64(Extended80::fromDouble(1e19), value));
    EXPECT_FALSE(Extended80::toInt64(Extended80::fromDouble(std::numeric_limits<double>::infinity()), value));
    // An 80-bit value too large for a double reads as infinity.
    EXPECT_EQ(Extended80::toDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F}), std::numeric_limits<double>::infinity());
}
