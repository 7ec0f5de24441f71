/*
 * Stores named, nullable values of many types in a little-endian binary stream and converts them
 * to and from text. WriteBody and ReadBody handle the name and the null mark and leave the payload
 * to the virtual WriteValue and ReadValue of the concrete class. Blob payloads pass through
 * m_buffer with hooks around it; the picture and graphic classes use these hooks to turn an object
 * into bytes before the buffer is read and back into an object after it is filled. Type codes,
 * data type names and graphic class names are resolved through static tables that are built on
 * first use.
 */
#include "core/VelBinaryAttribute.h"

#include "core/Extended80.h"
#include "core/MiscFunc.h"
#include "platform/CodePage.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// ---- stream reader and writer

void VelStreamReader::read(void *into, qint64 size)
{
    // The check comes before the copy and the advance, so a failed read leaves both the target and
    // the position as they were.
    if (size < 0 || size > left())
        throw VelStreamError(QStringLiteral("Stream-Lesefehler"));
    if (size > 0)
        std::memcpy(into, m_data.constData() + m_pos, size_t(size));
    m_pos += size;
}

QByteArray VelStreamReader::readBytes(qint64 size)
{
    if (size < 0 || size > left())
        throw VelStreamError(QStringLiteral("Stream-Lesefehler"));
    QByteArray bytes = m_data.mid(m_pos, size);
    m_pos += size;
    return bytes;
}

std::uint8_t VelStreamReader::readU8()
{
    std::uint8_t value;
    read(&value, 1);
    return value;
}

std::uint16_t VelStreamReader::readU16()
{
    unsigned char b[2];
    read(b, 2);
    // The low byte comes first in the stream: the bytes 34 12 (hex) give 0x1234.
    return std::uint16_t(b[0] | (b[1] << 8));
}

std::uint32_t VelStreamReader::readU32()
{
    unsigned char b[4];
    read(b, 4);
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte from 0x80 up
    // would be shifted into the sign bit.
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

std::uint64_t VelStreamReader::readU64()
{
    // Two separate statements fix the order, low half first. Within one expression the compiler
    // could call the two reads in either order.
    const std::uint64_t low = readU32();
    const std::uint64_t high = readU32();
    return low | (high << 32);
}

QByteArray VelStreamReader::readShortString()
{
    // The leading length byte limits the text to 255 bytes; a length beyond the end of the stream
    // raises VelStreamError in readBytes.
    return readBytes(readU8());
}

void VelStreamWriter::write(const void *data, qint64 size)
{
    if (size > 0 && m_device.write(static_cast<const char *>(data), size) != size)
        throw VelStreamError(QStringLiteral("Stream-Schreibfehler"));
}

void VelStreamWriter::writeU16(std::uint16_t value)
{
    const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    write(b, 2);
}

void VelStreamWriter::writeU32(std::uint32_t value)
{
    unsigned char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(value >> (8 * i));
    write(b, 4);
}

void VelStreamWriter::writeU64(std::uint64_t value)
{
    writeU32(std::uint32_t(value));
    writeU32(std::uint32_t(value >> 32));
}

void VelStreamWriter::writeShortString(const QByteArray &text)
{
    // The length has to fit into one byte. Without the cut, 256 bytes would be announced as 0 and
    // the reader would lose its place in the stream.
    const QByteArray cut = text.left(255);
    writeU8(std::uint8_t(cut.size()));
    write(cut);
}

// ---- helpers

namespace {

// Runs a content hook that cannot fail when the scope ends.
template <class F> class AtExit
{
public:
    explicit AtExit(F f) : m_f(std::move(f)) {}
    ~AtExit() { m_f(); }
    // A copy would run the hook a second time, so copying is ruled out.
    AtExit(const AtExit &) = delete;
    AtExit &operator=(const AtExit &) = delete;

private:
    F m_f;
};

QLocale userLocale()
{
    QLocale locale;
    // Without group separators a number has one reading only: where the comma is the decimal mark,
    // "1.234" is refused instead of being taken for 1234.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QString floatText(double value)
{
    // Fifteen significant digits are what a double carries reliably, so 0.1 shows as 0.1 and not
    // with the tail of its binary form.
    return userLocale().toString(value, 'g', 15);
}

qint32 parseInt32(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw VelConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return value;
}

Extended80::Bytes readExtended(VelStreamReader &in)
{
    Extended80::Bytes bytes;
    in.read(bytes.data(), qint64(bytes.size()));
    return bytes;
}

void writeExtended(VelStreamWriter &out, const Extended80::Bytes &bytes)
{
    out.write(bytes.data(), qint64(bytes.size()));
}

const QDate &dateBase()
{
    // Day 0 of the date values; 1.0 is therefore 31 December 1899, and earlier dates are negative.
    static const QDate base(1899, 12, 30);
    return base;
}

QString dateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // A two-digit year would lose the century when text is read back. The test is needed because
    // "yyyy" also contains "yy" and would be doubled to eight letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

std::vector<const VelItemClass *> &dataTypes()
{
    // A static inside the function is built on the first call, so a registration made during
    // program start finds the list ready, whatever the order of initialisation.
    static std::vector<const VelItemClass *> types{
        &TVelBinaryPicture::staticClass(), &TVelBinaryBitmap::staticClass(), &TVelBinaryIcon::staticClass(),
        &TVelBinaryMetafile::staticClass(), &TVelBinaryJPEG::staticClass(), &TVelBinaryTShiftState::staticClass(),
    };
    return types;
}

std::vector<VelGraphicClass> &graphicClasses()
{
    static std::vector<VelGraphicClass> classes{
        {QByteArrayLiteral("TBitmap"),
         []() -> std::unique_ptr<VelGraphic> { return std::make_unique<VelImageGraphic>("TBitmap", "BMP"); }},
        {QByteArrayLiteral("TIcon"),
         []() -> std::unique_ptr<VelGraphic> { return std::make_unique<VelImageGraphic>("TIcon", "ICO"); }},
        {QByteArrayLiteral("TMetafile"),
         []() -> std::unique_ptr<VelGraphic> { return std::make_unique<VelMetafileGraphic>(); }},
        {QByteArrayLiteral("TJPEGImage"),
         []() -> std::unique_ptr<VelGraphic> { return std::make_unique<VelImageGraphic>("TJPEGImage", "JPG"); }},
    };
    return classes;
}

} // namespace

// ---- attribute base

VEL_DEFINE_ABSTRACT_CLASS(TVelBinaryAttribute, TVelKompositionItem)

TVelBinaryAttribute::TVelBinaryAttribute() = default;

std::unique_ptr<TVelCollectionItem> TVelBinaryAttribute::SetCollection(TVelCollection *collection)
{
    std::unique_ptr<TVelCollectionItem> owned = TVelKompositionItem::SetCollection(collection);
    auto *attributes = dynamic_cast<TVelBinaryAttributes *>(Collection());
    // The namespace is taken from the collection reported after the base call. With no collection,
    // or one of another type, the member gets a null namespace.
    m_member.SetNamespace(attributes ? attributes->Namespace() : nullptr);
    return owned;
}

void TVelBinaryAttribute::Assign(const TVelCollectionItem &source)
{
    if (const auto *from = dynamic_cast<const TVelBinaryAttribute *>(&source)) {
        m_isNull = from->m_isNull;
        // SetName can refuse the name, for instance when a sibling in the target's collection
        // already uses it. The result is not checked, so the target then keeps its old name while
        // the null mark is still copied.
        SetName(from->Name());
    }
}

int TVelBinaryAttribute::TypeCode(const VelItemClass &cls)
{
    // The lowest matching code wins. Classes derived from the blob, such as pictures and bitmaps,
    // therefore all report code 1, and it takes their class name and FindDataType to tell them
    // apart.
    for (int code = 1; code <= 20; ++code)
        if (cls.inheritsFrom(*ClassOfTypeCode(code)))
            return code;
    return 0;
}

const VelItemClass *TVelBinaryAttribute::ClassOfTypeCode(int code)
{
    // The position in this table is the type code, so the order must not change and an entry must
    // not be inserted in the middle. Index 0 is a placeholder because code 0 means no type.
    // TypeCode dereferences the entries 1 to 20 without a test and relies on each being set.
    static const std::array<const VelItemClass *, 21> table{
        nullptr,
        &TVelBinaryBlob::staticClass(),
        &TVelBinaryBoolean::staticClass(),
        &TVelBinaryCurrency::staticClass(),
        &TVelBinaryDateTime::staticClass(),
        &TVelBinaryReal48::staticClass(),
        &TVelBinarySingle::staticClass(),
        &TVelBinaryDouble::staticClass(),
        &TVelBinaryExtended::staticClass(),
        &TVelBinaryComp::staticClass(),
        &TVelBinaryByte::staticClass(),
        &TVelBinaryShortint::staticClass(),
        &TVelBinaryChar::staticClass(),
        &TVelBinaryWord::staticClass(),
        &TVelBinarySmallint::staticClass(),
        &TVelBinaryLongword::staticClass(),
        &TVelBinaryLongint::staticClass(),
        &TVelBinaryInt64::staticClass(),
        &TVelBinaryAnsiString::staticClass(),
        &TVelBinaryWideString::staticClass(),
        &TVelBinaryShortString::staticClass(),
    };
    return code >= 1 && code <= 20 ? table[size_t(code)] : nullptr;
}

void TVelBinaryAttribute::RegisterBinaryDataType(const VelItemClass &cls)
{
    // Only the address is stored, so the class object must outlive the list. Duplicates are not
    // filtered; FindDataType returns the first entry of a name, so a later one with the same name
    // is not reached.
    dataTypes().push_back(&cls);
}

const VelItemClass *TVelBinaryAttribute::FindDataType(const QByteArray &name)
{
    for (const VelItemClass *cls : dataTypes())
        if (name == cls->name)
            return cls;
    return nullptr;
}

void TVelBinaryAttribute::WriteBody(VelStreamWriter &out)
{
    // ReadBody expects exactly this order. A null attribute ends after the mark: with the one-byte
    // name "A" its body is three bytes, the length 1, the letter and the mark 1.
    out.writeShortString(Platform::toAnsi(Name()));
    out.writeU8(m_isNull ? 1 : 0);
    if (!m_isNull)
        WriteValue(out);
}

void TVelBinaryAttribute::ReadBody(VelStreamReader &in)
{
    SetName(Platform::fromAnsi(in.readShortString()));
    const bool isNull = in.readU8() != 0;
    // The mark is set before the payload is read because ReadValue may change it: the plain values
    // clear it through SetValue, and a picture sets it according to its graphic. The raw blob does
    // not touch it and depends on this line. For a null attribute the old value stays in memory,
    // only marked as null.
    m_isNull = isNull;
    if (!isNull)
        ReadValue(in);
}

// ---- the attribute collection

VEL_DEFINE_CLASS(TVelBinaryAttributes, TVelCollection)

TVelBinaryAttributes::~TVelBinaryAttributes()
{
    // The attributes leave the naming scope before it goes.
    Clear();
}

bool TVelBinaryAttributes::CanCreateItem(const VelItemClass &cls)
{
    return cls.inheritsFrom(TVelBinaryAttribute::staticClass());
}

bool TVelBinaryAttributes::CanAdd(TVelCollectionItem *item)
{
    return dynamic_cast<TVelBinaryAttribute *>(item) != nullptr;
}

// ---- plain value classes

VEL_DEFINE_CLASS(TVelBinaryBoolean, TVelBinaryAttribute)

void TVelBinaryBoolean::WriteValue(VelStreamWriter &out)
{
    out.writeU8(m_value ? 1 : 0);
}

void TVelBinaryBoolean::ReadValue(VelStreamReader &in)
{
    SetValue(in.readU8() != 0);
}

void TVelBinaryBoolean::SetAsText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        SetValue(true);
        return;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        SetValue(false);
        return;
    }
    bool ok = false;
    // Any other text must be a number in the user's locale; zero is false and every other number
    // true.
    const double number = userLocale().toDouble(t, &ok);
    if (!ok)
        throw VelConvertError(QStringLiteral("'%1' ist kein gültiger Boolescher Wert").arg(text));
    SetValue(number != 0);
}

QString TVelBinaryBoolean::GetAsText() const
{
    return m_value ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

VEL_DEFINE_CLASS(TVelBinaryCurrency, TVelBinaryAttribute)

void TVelBinaryCurrency::WriteValue(VelStreamWriter &out)
{
    out.writeU64(std::uint64_t(m_value));
}

void TVelBinaryCurrency::ReadValue(VelStreamReader &in)
{
    SetValue(std::int64_t(in.readU64()));
}

void TVelBinaryCurrency::SetAsText(const QString &text)
{
    bool ok = false;
    const double number = userLocale().toDouble(text.trimmed(), &ok);
    const double scaled = number * 10000.0;
    // The limit lies just below the largest 64-bit integer, about 9.22e18, so llround cannot
    // overflow. The finite test also stops infinity and NaN. An amount of 12.34 is stored as
    // 123400.
    if (!ok || !std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw VelConvertError(QStringLiteral("'%1' ist kein gültiger Währungswert").arg(text));
    SetValue(std::llround(scaled));
}

QString TVelBinaryCurrency::GetAsText() const
{
    const bool negative = m_value < 0;
    // The magnitude is formed in unsigned arithmetic because the smallest 64-bit value has no
    // positive counterpart and negating it as signed would overflow.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(m_value) : std::uint64_t(m_value);
    QString text = QString::number(magnitude / 10000);
    // The fraction is padded to four digits and then loses its trailing zeros: -12500 gives 1 and
    // 2500, so "-1" with "25" behind the decimal mark. Without the padding, 50 would read as 0.5
    // instead of 0.005.
    if (const std::uint64_t fraction = magnitude % 10000) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += MiscFunc::UserDecimalMark() + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

VEL_DEFINE_CLASS(TVelBinaryDateTime, TVelBinaryAttribute)

void TVelBinaryDateTime::WriteValue(VelStreamWriter &out)
{
    std::uint64_t bits;
    // Copying the bytes gives the bit pattern of the double; a cast would convert the number and
    // drop the time of day.
    std::memcpy(&bits, &m_value, sizeof bits);
    out.writeU64(bits);
}

void TVelBinaryDateTime::ReadValue(VelStreamReader &in)
{
    const std::uint64_t bits = in.readU64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    SetValue(value);
}

void TVelBinaryDateTime::SetAsText(const QString &text)
{
    const QString t = text.trimmed();
    const QString date = dateFormat();
    QDateTime parsed;
    // The formats go from the most exact to the bare date, and a text without a time gets
    // midnight.
    for (const QString &format : {date + QStringLiteral(" HH:mm:ss"), date + QStringLiteral(" HH:mm"), date}) {
        parsed = QDateTime::fromString(t, format);
        if (parsed.isValid())
            break;
    }
    if (!parsed.isValid())
        throw VelConvertError(QStringLiteral("'%1' ist kein gültiges Datum und Uhrzeit").arg(text));
    const double days = double(dateBase().daysTo(parsed.date()));
    const double time = parsed.time().msecsSinceStartOfDay() / 86400000.0;
    // The fraction counts away from zero on both sides of the base date, so before it the time is
    // subtracted: 29 December 1899, 06:00 is day -1 and is stored as -1.25. GetAsText undoes this
    // with trunc and fabs.
    SetValue(days >= 0 ? days + time : days - time);
}

QString TVelBinaryDateTime::GetAsText() const
{
    // Whole days and the time of day, also for days before the base date.
    if (!std::isfinite(m_value) || std::fabs(m_value) > 3.0e6)
        return floatText(m_value);
    // Truncation goes toward zero, which keeps the whole day and the time apart for negative
    // values too: -1.25 splits into day -1 and 0.25, that is 21600000 ms or 06:00.
    const double whole = std::trunc(m_value);
    qint64 msecs = std::llround(std::fabs(m_value - whole) * 86400000.0);
    // Rounding can reach a full day, which is no valid time of day, so it is held at the last
    // millisecond.
    if (msecs >= 86400000)
        msecs = 86400000 - 1;
    const QDate date = dateBase().addDays(qint64(whole));
    QString text = QLocale().toString(date, dateFormat());
    // At exactly midnight only the date is shown, a form that SetAsText also accepts.
    if (msecs > 0)
        text += QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(int(msecs)).toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// The four floats share the 80-bit payload and the tolerant text form.
#define VEL_FLOAT_CLASS_BODY(Cls, T)                                                               \
    VEL_DEFINE_CLASS(Cls, TVelBinaryAttribute)                                                     \
    void Cls::WriteValue(VelStreamWriter &out) { writeExtended(out, Extended80::fromDouble(double(m_value))); } \
    void Cls::ReadValue(VelStreamReader &in) { SetValue(T(Extended80::toDouble(readExtended(in)))); } \
    void Cls::SetAsText(const QString &text) { SetValue(T(MiscFunc::StrToFloatTolerant(text, double(m_value)))); } \
    QString Cls::GetAsText() const { return floatText(double(m_value)); }

// The C++ type affects only the value in memory: a Single takes ten payload bytes like the others
// and is narrowed to float when it is read or set from text. The current value is passed to
// StrToFloatTolerant as its second argument.
VEL_FLOAT_CLASS_BODY(TVelBinaryReal48, double)
VEL_FLOAT_CLASS_BODY(TVelBinarySingle, float)
VEL_FLOAT_CLASS_BODY(TVelBinaryDouble, double)

VEL_DEFINE_CLASS(TVelBinaryExtended, TVelBinaryAttribute)

void TVelBinaryExtended::SetValue(double value)
{
    VelValueAttribute::SetValue(value);
    // The kept bytes describe the previous value; if they stayed, WriteValue would save that one
    // instead of the new one.
    m_raw.clear();
}

void TVelBinaryExtended::Assign(const TVelCollectionItem &source)
{
    VelValueAttribute::Assign(source);
    // The base copies m_value directly and not through SetValue, so the bytes must be copied as
    // well. Otherwise the target could keep bytes of its own earlier value and write those.
    if (const auto *from = dynamic_cast<const TVelBinaryExtended *>(&source))
        m_raw = from->m_raw;
}

void TVelBinaryExtended::WriteValue(VelStreamWriter &out)
{
    if (m_raw.size() == 10)
        out.write(m_raw);
    else
        writeExtended(out, Extended80::fromDouble(m_value));
}

void TVelBinaryExtended::ReadValue(VelStreamReader &in)
{
    const Extended80::Bytes bytes = readExtended(in);
    SetValue(Extended80::toDouble(bytes));
    // This must follow SetValue, which clears m_raw.
    m_raw = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

void TVelBinaryExtended::SetAsText(const QString &text)
{
    SetValue(MiscFunc::StrToFloatTolerant(text, m_value));
}

QString TVelBinaryExtended::GetAsText() const
{
    return floatText(m_value);
}

VEL_DEFINE_CLASS(TVelBinaryComp, TVelBinaryAttribute)

void TVelBinaryComp::WriteValue(VelStreamWriter &out)
{
    // The 80-bit format has a 64-bit significand, so every 64-bit integer passes through it
    // exactly, which a double could not do beyond 2^53.
    writeExtended(out, Extended80::fromInt64(m_value));
}

void TVelBinaryComp::ReadValue(VelStreamReader &in)
{
    std::int64_t value;
    if (!Extended80::toInt64(readExtended(in), value))
        throw VelConvertError(QStringLiteral("Ungültige Gleitkommaoperation"));
    SetValue(value);
}

void TVelBinaryComp::SetAsText(const QString &text)
{
    const double number = std::nearbyint(MiscFunc::StrToFloatTolerant(text, double(m_value)));
    // A result that is not finite or too large for 64 bits is dropped without an exception, and
    // the attribute keeps its value and null mark.
    if (std::isfinite(number) && std::fabs(number) < 9.2e18)
        SetValue(std::int64_t(number));
}

QString TVelBinaryComp::GetAsText() const
{
    return floatText(double(m_value));
}

// The small integers: their own width in the stream, decimal text parsed as 32-bit and cut.
#define VEL_INT_CLASS_BODY(Cls, T, U, readU, writeU)                                              \
    VEL_DEFINE_CLASS(Cls, TVelBinaryAttribute)                                                     \
    void Cls::WriteValue(VelStreamWriter &out) { out.writeU(U(m_value)); }                         \
    void Cls::ReadValue(VelStreamReader &in) { SetValue(T(in.readU())); }                          \
    void Cls::SetAsText(const QString &text) { SetValue(T(U(parseInt32(text)))); }                 \
    QString Cls::GetAsText() const { return QString::number(m_value); }

// Text is cut to the width of the type by way of U: "300" becomes 44 for a Byte (300 - 256) and
// "200" becomes -56 for a Shortint (200 - 256). Text that is no 32-bit integer raises
// VelConvertError in parseInt32, before the value changes.
VEL_INT_CLASS_BODY(TVelBinaryByte, std::uint8_t, std::uint8_t, readU8, writeU8)
VEL_INT_CLASS_BODY(TVelBinaryShortint, std::int8_t, std::uint8_t, readU8, writeU8)
VEL_INT_CLASS_BODY(TVelBinaryWord, std::uint16_t, std::uint16_t, readU16, writeU16)
VEL_INT_CLASS_BODY(TVelBinarySmallint, std::int16_t, std::uint16_t, readU16, writeU16)
VEL_INT_CLASS_BODY(TVelBinaryLongword, std::uint32_t, std::uint32_t, readU32, writeU32)
VEL_INT_CLASS_BODY(TVelBinaryLongint, std::int32_t, std::uint32_t, readU32, writeU32)

VEL_DEFINE_CLASS(TVelBinaryChar, TVelBinaryAttribute)

void TVelBinaryChar::WriteValue(VelStreamWriter &out)
{
    out.writeU16(m_value);
}

void TVelBinaryChar::ReadValue(VelStreamReader &in)
{
    SetValue(char16_t(in.readU16()));
}

void TVelBinaryChar::SetAsText(const QString &text)
{
    if (text.isEmpty())
        throw VelConvertError(QStringLiteral("Ein leerer Text ist kein gültiges Zeichen"));
    // Only the first UTF-16 unit is taken; the rest of the text is ignored.
    SetValue(text.at(0).unicode());
}

QString TVelBinaryChar::GetAsText() const
{
    return QString(QChar(m_value));
}

VEL_DEFINE_CLASS(TVelBinaryInt64, TVelBinaryAttribute)

void TVelBinaryInt64::WriteValue(VelStreamWriter &out)
{
    out.writeU64(std::uint64_t(m_value));
}

void TVelBinaryInt64::ReadValue(VelStreamReader &in)
{
    SetValue(std::int64_t(in.readU64()));
}

void TVelBinaryInt64::SetAsText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw VelConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    SetValue(value);
}

QString TVelBinaryInt64::GetAsText() const
{
    return QString::number(m_value);
}

VEL_DEFINE_CLASS(TVelBinaryAnsiString, TVelBinaryAttribute)

void TVelBinaryAnsiString::WriteValue(VelStreamWriter &out)
{
    out.writeU32(std::uint32_t(m_value.size()));
    out.write(m_value);
}

void TVelBinaryAnsiString::ReadValue(VelStreamReader &in)
{
    // The largest 32-bit length still fits the signed 64-bit parameter, so it cannot turn
    // negative, and readBytes refuses a length beyond the remaining data before it copies
    // anything.
    SetValue(in.readBytes(in.readU32()));
}

void TVelBinaryAnsiString::SetAsText(const QString &text)
{
    SetValue(Platform::toAnsi(text));
}

QString TVelBinaryAnsiString::GetAsText() const
{
    return Platform::fromAnsi(m_value);
}

VEL_DEFINE_CLASS(TVelBinaryWideString, TVelBinaryAttribute)

void TVelBinaryWideString::WriteValue(VelStreamWriter &out)
{
    // The count is in UTF-16 units, not bytes: "Hi" is written as 2, followed by the four bytes 48
    // 00 69 00 (hex).
    out.writeU32(std::uint32_t(m_value.size()));
    QByteArray bytes;
    bytes.reserve(m_value.size() * 2);
    for (const QChar ch : std::as_const(m_value)) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    out.write(bytes);
}

void TVelBinaryWideString::ReadValue(VelStreamReader &in)
{
    const std::uint32_t units = in.readU32();
    // The count is widened before it is doubled, since 0x80000000 doubled in 32 bits would give 0
    // and pass. The test also comes before the string is allocated, so a damaged count does not
    // reserve memory.
    if (qint64(units) * 2 > in.left())
        throw VelStreamError(QStringLiteral("Stream-Lesefehler"));
    const QByteArray bytes = in.readBytes(qint64(units) * 2);
    QString text(qsizetype(units), Qt::Uninitialized);
    // Plain char may be signed; without uchar, a low byte from 0x80 up would fill the upper bits
    // with ones.
    for (qsizetype i = 0; i < qsizetype(units); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    SetValue(text);
}

void TVelBinaryWideString::SetAsText(const QString &text)
{
    SetValue(text);
}

QString TVelBinaryWideString::GetAsText() const
{
    return m_value;
}

VEL_DEFINE_CLASS(TVelBinaryShortString, TVelBinaryAttribute)

void TVelBinaryShortString::SetValue(QByteArray value)
{
    // Cutting here and not only in writeShortString keeps the value in memory equal to what a
    // saved stream gives back.
    VelValueAttribute::SetValue(value.left(255));
}

void TVelBinaryShortString::WriteValue(VelStreamWriter &out)
{
    out.writeShortString(m_value);
}

void TVelBinaryShortString::ReadValue(VelStreamReader &in)
{
    SetValue(in.readShortString());
}

void TVelBinaryShortString::SetAsText(const QString &text)
{
    SetValue(Platform::toAnsi(text));
}

QString TVelBinaryShortString::GetAsText() const
{
    return Platform::fromAnsi(m_value);
}

// ---- blob

VEL_DEFINE_CLASS(TVelBinaryBlob, TVelBinaryAttribute)

void TVelBinaryBlob::Assign(const TVelCollectionItem &source)
{
    TVelBinaryAttribute::Assign(source);
    // The content travels as bytes through the hooks of both sides, so blobs of different classes
    // can be assigned to each other. The const_cast is needed because the source's hooks may fill
    // and clear its buffer, even though its content does not change.
    if (const auto *from = dynamic_cast<const TVelBinaryBlob *>(&source))
        setContent(const_cast<TVelBinaryBlob *>(from)->content());
}

void TVelBinaryBlob::WriteValue(VelStreamWriter &out)
{
    BeforeGetContent();
    // The hook also runs when a write throws, so a buffer filled only for this call does not stay
    // behind.
    AtExit after([this] { AfterGetContent(); });
    // The length is 64-bit in the file, its upper half always 0.
    out.writeU64(std::uint32_t(m_buffer.size()));
    out.write(m_buffer);
}

void TVelBinaryBlob::ReadValue(VelStreamReader &in)
{
    BeforeSetContent();
    const std::uint64_t size = in.readU64();
    // The length is compared while still unsigned; after the cast to signed, one with the top bit
    // set would be negative. On failure m_buffer keeps its old bytes and AfterSetContent does not
    // run.
    if (size > std::uint64_t(in.left()))
        throw VelStreamError(QStringLiteral("Stream-Lesefehler"));
    m_buffer = in.readBytes(qint64(size));
    AfterSetContent();
}

void TVelBinaryBlob::SetAsText(const QString &text)
{
    BeforeSetContent();
    // Two letters make one byte, each standing for four bits from 'A' = 0 to 'P' = 15: "EB" gives
    // 4 and 1, so 0x41. An odd last character is ignored.
    const qsizetype size = text.size() / 2;
    m_buffer = QByteArray(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        const int high = (text.at(2 * i).unicode() & 0xFF) - 'A';
        const int low = (text.at(2 * i + 1).unicode() & 0xFF) - 'A';
        m_buffer[i] = char((16 * high + low) & 0xFF);
    }
    AfterSetContent();
}

QString TVelBinaryBlob::GetAsText() const
{
    auto *self = const_cast<TVelBinaryBlob *>(this);
    self->BeforeGetContent();
    AtExit after([self] { self->AfterGetContent(); });
    QString text;
    text.reserve(m_buffer.size() * 2);
    for (const char byte : m_buffer) {
        // The high half is written first, as SetAsText expects: 0x41 becomes "EB".
        text.append(QLatin1Char(char('A' + ((uchar(byte) >> 4) & 0x0F))));
        text.append(QLatin1Char(char('A' + (uchar(byte) & 0x0F))));
    }
    return text;
}

qint64 TVelBinaryBlob::ReadBuffer(void *destination, qint64 capacity)
{
    BeforeGetContent();
    AtExit after([this] { AfterGetContent(); });
    const qint64 size = m_buffer.size();
    // The negative result tells the caller how much room is needed: with 300 bytes of content, a
    // capacity of 0 returns -300 and the destination is not touched.
    if (size > capacity)
        return -size;
    if (size > 0)
        std::memcpy(destination, m_buffer.constData(), size_t(size));
    return size;
}

void TVelBinaryBlob::WriteBuffer(const void *source, qint64 length)
{
    BeforeSetContent();
    // The test for a positive length matters because QByteArray takes a negative one as a request
    // to search for the terminating zero.
    m_buffer = length > 0 ? QByteArray(static_cast<const char *>(source), length) : QByteArray();
    AfterSetContent();
}

char *TVelBinaryBlob::SetSize(qint64 size)
{
    m_buffer.resize(std::max<qint64>(size, 0));
    // The pointer is good only until the buffer is next resized, replaced or cleared. Bytes
    // written through it bypass the set hooks.
    return m_buffer.data();
}

QByteArray TVelBinaryBlob::content()
{
    BeforeGetContent();
    AtExit after([this] { AfterGetContent(); });
    // The result is built before the hook at the end of the scope clears m_buffer.
    return QByteArray(m_buffer.constData(), m_buffer.size());
}

// ---- graphics

QByteArray VelImageGraphic::save() const
{
    // The image is encoded only after setImage has dropped the kept bytes; re-encoding a loaded
    // JPEG would lose quality with each save.
    if (!m_data.isEmpty() || m_image.isNull())
        return m_data;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    m_image.save(&buffer, m_format);
    return bytes;
}

void VelImageGraphic::load(const QByteArray &data)
{
    // Empty data is valid input and gives an empty graphic, not a format error.
    if (data.isEmpty()) {
        m_image = QImage();
        m_data.clear();
        return;
    }
    // A damaged header must not make the decoder allocate far more than such data can hold.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, m_format);
    // One megabyte is allowed for each 4096 bytes of data, within 8 to 256: 20000 bytes give 4 and
    // are raised to 8, and from 1 MB of data on the limit stays at 256.
    const qint64 limitMB = std::clamp<qint64>(data.size() / 4096, 8, 256);
    reader.setAllocationLimit(int(limitMB));
    const QImage image = reader.read();
    if (image.isNull())
        throw VelConvertError(QStringLiteral("Ungültiges Grafikformat"));
    // The members change only after the decoder has succeeded, so a failed load keeps the previous
    // image and its bytes.
    m_image = image;
    m_data = data;
}

void VelImageGraphic::setImage(const QImage &image)
{
    m_image = image;
    m_data.clear();
}

VEL_DEFINE_CLASS(TVelBinaryPicture, TVelBinaryBlob)

void TVelBinaryPicture::RegisterGraphicClass(const VelGraphicClass &cls)
{
    graphicClasses().push_back(cls);
}

bool TVelBinaryPicture::isGraphicClassRegistered(const QByteArray &name)
{
    for (const VelGraphicClass &cls : graphicClasses())
        if (cls.name == name)
            return true;
    return false;
}

void TVelBinaryPicture::Assign(const TVelCollectionItem &source)
{
    TVelBinaryBlob::Assign(source);
    // The bytes copied by the base serve any blob as source. From another picture the graphic
    // itself is cloned as well, and SetGraphic then derives the null mark from it.
    if (const auto *from = dynamic_cast<const TVelBinaryPicture *>(&source))
        SetGraphic(from->Graphic());
}

void TVelBinaryPicture::BeforeGetContent()
{
    m_buffer.clear();
    // The content starts with the class name as a short string, so that the right class can be
    // created on reading: a TIcon gives the byte 5, "TIcon" and then the image data. Without a
    // graphic it is a single 0 byte.
    const QByteArray name = m_graphic ? m_graphic->className().left(255) : QByteArray();
    m_buffer.append(char(name.size()));
    m_buffer.append(name);
    if (m_graphic)
        m_buffer.append(m_graphic->save());
    m_filled = true;
}

void TVelBinaryPicture::AfterGetContent()
{
    m_filled = false;
    m_buffer.clear();
}

void TVelBinaryPicture::AfterSetContent()
{
    // The buffer only carries the bytes to this point; emptying it first means that it is also
    // empty when one of the steps below throws.
    const QByteArray data = std::move(m_buffer);
    m_buffer.clear();
    // At least the length byte must be there, and the name must lie within the data: a length of 5
    // needs six bytes or more.
    if (data.isEmpty() || 1 + uchar(data.at(0)) > data.size())
        throw VelStreamError(QStringLiteral("Stream-Lesefehler"));
    const QByteArray name = data.mid(1, uchar(data.at(0)));
    // The old graphic goes before the lookup, so a class name that is not registered leaves the
    // picture empty and null instead of raising an error.
    SetGraphic(nullptr);
    for (const VelGraphicClass &cls : graphicClasses()) {
        if (name.compare(cls.name, Qt::CaseInsensitive) == 0) {
            std::unique_ptr<VelGraphic> graphic = cls.create();
            graphic->load(data.mid(1 + name.size()));
            SetGraphic(graphic.get());
            break;
        }
    }
}

qint64 TVelBinaryPicture::Size()
{
    // While a get is under way the buffer already holds the content. Filling it again here would
    // end with clearing it under the caller that still needs it.
    if (m_filled)
        return m_buffer.size();
    BeforeGetContent();
    AtExit after([this] { AfterGetContent(); });
    return m_buffer.size();
}

void TVelBinaryPicture::SetGraphic(const VelGraphic *graphic)
{
    // AfterSetContent can recreate only registered classes, so another graphic is refused before
    // the current one is replaced.
    if (graphic && !isGraphicClassRegistered(graphic->className()))
        throw VelError(QStringLiteral("Die Klasse \"%1\" muss mit TVelBinaryPicture.RegisterGraphicClass registriert werden.")
                           .arg(QString::fromLatin1(graphic->className())));
    m_graphic = graphic ? graphic->clone() : nullptr;
    // The picture keeps its own clone, and the caller's graphic stays with the caller. A graphic
    // without an image counts as null, so WriteBody leaves out its payload.
    SetIsNull(!m_graphic || m_graphic->isEmpty());
}

VEL_DEFINE_ABSTRACT_CLASS(TVelBinaryGraphic, TVelBinaryBlob)

void TVelBinaryGraphic::initGraphic()
{
    // CreateGraphic is virtual, so this has to run from the constructor of the concrete class;
    // during the constructor of TVelBinaryGraphic the override would not be reachable yet.
    // SetGraphic also clears the null mark, so a new attribute of this family starts as not null.
    SetGraphic(*CreateGraphic());
}

void TVelBinaryGraphic::Assign(const TVelCollectionItem &source)
{
    TVelBinaryBlob::Assign(source);
    if (const auto *from = dynamic_cast<const TVelBinaryGraphic *>(&source); from && from->m_graphic)
        m_graphic = from->m_graphic->clone();
}

void TVelBinaryGraphic::BeforeGetContent()
{
    // No class name precedes the data, unlike in a picture, because the attribute's own type
    // determines the graphic class.
    m_buffer = m_graphic ? m_graphic->save() : QByteArray();
    m_filled = true;
}

void TVelBinaryGraphic::AfterGetContent()
{
    m_filled = false;
    m_buffer.clear();
}

void TVelBinaryGraphic::AfterSetContent()
{
    const QByteArray data = std::move(m_buffer);
    m_buffer.clear();
    if (m_graphic)
        m_graphic->load(data);
}

qint64 TVelBinaryGraphic::Size()
{
    if (m_filled)
        return m_buffer.size();
    BeforeGetContent();
    AtExit after([this] { AfterGetContent(); });
    return m_buffer.size();
}

void TVelBinaryGraphic::SetGraphic(const VelGraphic &graphic)
{
    m_graphic = graphic.clone();
    valueSet();
}

#define VEL_GRAPHIC_CLASS_BODY(Cls, make)                                                          \
    VEL_DEFINE_CLASS(Cls, TVelBinaryGraphic)                                                       \
    std::unique_ptr<VelGraphic> Cls::CreateGraphic() const { return make; }

// The class names passed here are among those that graphicClasses registers, so these graphics can
// also be handed to a TVelBinaryPicture.
VEL_GRAPHIC_CLASS_BODY(TVelBinaryBitmap, std::make_unique<VelImageGraphic>("TBitmap", "BMP"))
VEL_GRAPHIC_CLASS_BODY(TVelBinaryIcon, std::make_unique<VelImageGraphic>("TIcon", "ICO"))
VEL_GRAPHIC_CLASS_BODY(TVelBinaryMetafile, std::make_unique<VelMetafileGraphic>())
VEL_GRAPHIC_CLASS_BODY(TVelBinaryJPEG, std::make_unique<VelImageGraphic>("TJPEGImage", "JPG"))

VEL_DEFINE_CLASS(TVelBinaryTShiftState, TVelBinaryBlob)
