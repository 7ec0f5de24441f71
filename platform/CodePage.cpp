/*
 * Converts between UTF-16 text and Windows-1252 bytes with one 32-entry table for 0x80 to 0x9F.
 * Outside that block a byte and its code point are equal, so both directions pass such values
 * straight through. The string functions apply the single-character ones unit by unit.
 */
#include "platform/CodePage.h"

namespace Platform {
namespace {

// 0x80..0x9F; the undefined five keep their C1 control value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t ansiToUnicode(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : char16_t(byte);
}

int unicodeToAnsi(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    // The table is searched backwards from value to index: U+20AC at index 0 gives 0x80, U+0178 at
    // index 31 gives 0x9F.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch)
            return 0x80 + i;
    return -1;
}

QString fromAnsi(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(ansiToUnicode(static_cast<unsigned char>(data[i])));
    return out;
}

QString fromAnsi(const QByteArray &bytes)
{
    return fromAnsi(bytes.constData(), bytes.size());
}

QByteArray toAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = text.at(i).unicode();
        // A surrogate without its partner fails this test and becomes one '?' through the lookup
        // below.
        if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append('?'); // one character, one replacement
            ++i;
            continue;
        }
        const int b = unicodeToAnsi(ch);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

} // namespace Platform
