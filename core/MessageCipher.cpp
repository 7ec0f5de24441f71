/*
 * Encrypts message text with a password and decrypts it again, and converts stored passwords to
 * and from scrambled text. Messages go through Blowfish and then base64; for decryption the
 * ciphertext is first cut out of the message body. Passwords go through a running-key XOR whose
 * parameters come from one shared settings object. Each password coder works on its own copy,
 * taken under the mutex, and a password comes back only if both directions use the same settings.
 */
#include "core/MessageCipher.h"

#include "core/BlowfishCipher.h"
#include "core/ServiceHook.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QRegularExpression>
#include <QStringList>
#include <mutex>

namespace {

std::mutex s_mutex;
ScramblerSettings s_settings;

// Zeroes the bytes before the buffer is released. On an array that shares its buffer fill()
// detaches first, so only the array's own copy is zeroed.
void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Running-key XOR shared by both scramblers: the key moves on with each scrambled byte.
QByteArray scramble(const QByteArray &in, quint16 key, quint16 factor, quint16 addend)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const quint8 o = quint8(in[i]) ^ quint8(key >> 8);
        out[i] = char(o);
        // The next key depends on the scrambled byte: with key 0x1234, 0x41 becomes 0x41 ^ 0x12 =
        // 0x53, and the key goes on as (0x53 + 0x1234) * factor + addend, cut to 16 bits.
        key = quint16((o + key) * factor + addend);
    }
    return out;
}

QByteArray unscramble(const QByteArray &in, quint16 key, quint16 factor, quint16 addend)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The key moves on with the incoming byte, the one scramble() put out, so both directions
        // run through the same keys.
        const quint8 o = quint8(in[i]);
        out[i] = char(o ^ quint8(key >> 8));
        key = quint16((o + key) * factor + addend);
    }
    return out;
}

// Each character stands for one six-bit digit; a duplicate would always decode to the first of its
// two positions.
bool validAlphabet(const QByteArray &alphabet)
{
    if (alphabet.size() != 64)
        return false;
    for (qsizetype i = 0; i < 64; ++i)
        if (alphabet.indexOf(alphabet[i], i + 1) >= 0)
            return false;
    return true;
}

} // namespace

void EncryptText(QByteArray &text, const QString &password)
{
    QByteArray key = Platform::toAnsi(password);
    BlowfishCipher::encryptData(text, key);
    wipe(key);
    const QByteArray b64 = text.toBase64();
    QByteArray out;
    // Room for the line breaks: 136 base64 characters make lines of 76 and 60 with one break
    // between them, 138 in all, which is 136 + 136 / 76 * 2.
    out.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out.append("\r\n");
        out.append(b64.mid(i, 76));
    }
    text = out;
}

void DecryptText(QByteArray &text, const QString &password)
{
    QByteArray clean;
    clean.reserve(text.size());
    // Line breaks, blanks and the padding are all dropped; the digits alone are enough for
    // fromBase64.
    for (char c : std::as_const(text))
        if (isBase64Char(c))
            clean.append(c);
    text = QByteArray::fromBase64(clean);
    QByteArray key = Platform::toAnsi(password);
    BlowfishCipher::decryptData(text, key);
    wipe(key);
}

QString DecryptMarkedMessage(const QString &body)
{
    if (!body.contains(QLatin1String(kCipherFrameStart)))
        return {};
    // Asked only once the marker is found, so an ordinary message brings up no prompt.
    const QString password = Services().askPassword();
    if (password.isEmpty())
        return {};
    return DecryptMarkedMessage(body, password);
}

QString DecryptMarkedMessage(const QString &body, const QString &password)
{
    if (!body.contains(QLatin1String(kCipherFrameStart)) || password.isEmpty())
        return {};
    // The pair comes first in the pattern, or each CR LF would count as two breaks and add an
    // empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = body.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line, it does not start a new one
    // Only the lines between the two marker lines: a greeting before the frame or a signature or a
    // list's footer after it would otherwise be read as ciphertext.
    auto markerLine = [&lines](const char *marker, qsizetype from) {
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines.at(i).trimmed() == QLatin1String(marker))
                return i;
        return qsizetype(-1);
    };
    const qsizetype start = markerLine(kCipherFrameStart, 0);
    const qsizetype end = start >= 0 ? markerLine(kCipherFrameEnd, start + 1) : -1;
    if (start >= 0 && end > start) {
        lines = lines.mid(start + 1, end - start - 1);
    } else {
        // Reached when the start marker has no line to itself or no end marker line follows it.
        // Lines then go by count: of 6, two at each end, leaving 2; of 3 or 4, only the first two.
        if (lines.size() > 4)
            lines.resize(lines.size() - 2);
        if (lines.size() > 2)
            lines.remove(0, 2);
    }
    QByteArray text = lines.join(QStringLiteral("\r\n")).toLatin1();
    DecryptText(text, password);
    const QString plain = Platform::fromAnsi(text);
    wipe(text);
    return plain;
}

// A plausibility test: a single control character other than tab, line feed, carriage return or
// form feed, or one from 0x7F to 0x9F, is enough to fail it.
bool LooksLikeDecipheredText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f') || (u >= 0x7F && u <= 0x9F))
            return false;
    }
    return true;
}

// A missing or out-of-range entry keeps the value the object already has, with -1 standing for
// missing. The coders see the result only after it is passed to setScramblerSettings().
void ScramblerSettings::load(const Platform::IniFile &ini)
{
    const QString section = QStringLiteral("Scrambler");
    auto read16 = [&](const char *key, quint16 &value) {
        const int v = ini.readInteger(section, QLatin1String(key), -1);
        if (v >= 0 && v <= 0xFFFF)
            value = quint16(v);
    };
    auto read8 = [&](const char *key, quint8 &value) {
        const int v = ini.readInteger(section, QLatin1String(key), -1);
        if (v >= 0 && v <= 0xFF)
            value = quint8(v);
    };
    read16("IniSeed", iniSeed);
    read16("IniFactor", iniFactor);
    read16("IniAddend", iniAddend);
    const QByteArray marker = Platform::toAnsi(ini.readString(section, QStringLiteral("IniMarker")));
    if (!marker.isEmpty())
        iniMarker = marker;
    read8("OldSubtract", oldSubtract);
    read8("OldXor", oldXor);
    read16("AccountKey", accountKey);
    read16("AccountFactor", accountFactor);
    read16("AccountAddend", accountAddend);
    const QByteArray alphabet = Platform::toAnsi(ini.readString(section, QStringLiteral("AccountAlphabet")));
    if (validAlphabet(alphabet))
        accountAlphabet = alphabet;
}

ScramblerSettings scramblerSettings()
{
    std::lock_guard lock(s_mutex);
    return s_settings;
}

void setScramblerSettings(const ScramblerSettings &settings)
{
    std::lock_guard lock(s_mutex);
    s_settings = settings;
    // An empty marker would be found at position 0 and cut each decoded password to nothing, so
    // the default one replaces it.
    if (s_settings.iniMarker.isEmpty())
        s_settings.iniMarker = ScramblerSettings().iniMarker;
    if (!validAlphabet(s_settings.accountAlphabet))
        s_settings.accountAlphabet = ScramblerSettings().accountAlphabet;
}

QString EncodeIniPassword(const QString &password)
{
    if (password.isEmpty())
        return {};
    const ScramblerSettings s = scramblerSettings();
    QByteArray bytes;
    bytes.reserve(password.size() + s.iniMarker.size());
    // One byte per character, its low 8 bits, so characters up to U+00FF come back unchanged.
    for (QChar c : password)
        bytes.append(char(c.unicode() & 0xFF));
    // Shows the decoder where the password ends; it cuts the text at the first match.
    bytes.append(s.iniMarker);
    const QByteArray scrambled = scramble(bytes, s.iniSeed, s.iniFactor, s.iniAddend);
    wipe(bytes);
    return QLatin1Char('<') + QString::fromLatin1(scrambled.toBase64()) + QLatin1Char('>');
}

QString DecodeIniPassword(const QString &text)
{
    if (text.isEmpty())
        return {};
    const ScramblerSettings s = scramblerSettings();
    // The angle brackets set this form apart from the one decoded character by character at the
    // end.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>'))) {
        const QString inner = text.mid(1, text.size() - 2);
        QByteArray b64;
        for (QChar c : inner) {
            if (c.unicode() > 0x7F || !isBase64Char(char(c.unicode())))
                break; // also ends at the first "="
            b64.append(char(c.unicode()));
        }
        const QByteArray decoded = QByteArray::fromBase64(b64);
        QByteArray plain = unscramble(decoded, s.iniSeed, s.iniFactor, s.iniAddend);
        const qsizetype marker = plain.indexOf(s.iniMarker);
        if (marker >= 0) {
            plain.truncate(marker);
        } else if (!decoded.isEmpty() && decoded.endsWith('\0')) {
            // An older decoder left a zero byte at the end of some texts; it is not part of the password.
            plain.chop(1);
        }
        const QString result = QString::fromLatin1(plain);
        wipe(plain);
        return result;
    }
    QString result;
    result.reserve(text.size());
    // Only the low byte counts and the sum wraps at 256. With oldXor 0x0F and oldSubtract 1, 0x41
    // becomes 0x4E and then 0x4F.
    for (QChar c : text)
        result.append(QChar(quint8(((c.unicode() & 0xFF) ^ s.oldXor) + s.oldSubtract)));
    return result;
}

QString EncodeAccountPassword(const QByteArray &password, quint16 key)
{
    const ScramblerSettings s = scramblerSettings();
    const QByteArray bytes = scramble(password, key, s.accountFactor, s.accountAddend);
    const QByteArray &alphabet = s.accountAlphabet;
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype n = qMin<qsizetype>(3, bytes.size() - i);
        quint32 v = 0;
        // The first byte goes lowest: bytes 1, 2, 3 give v = 0x030201 and the digits 1, 8, 48, 0.
        for (qsizetype j = 0; j < n; ++j)
            v |= quint32(quint8(bytes[i + j])) << (8 * j);
        // 3 bytes give 4 characters, 2 give 3, 1 gives 2; six bits at a time from the lowest up.
        for (qsizetype j = 0; j < n + 1; ++j, v >>= 6)
            out.append(QLatin1Char(alphabet[v & 63]));
    }
    return out;
}

// Needs the key that EncodeAccountPassword() was given. Decoding ends at the first character
// outside the alphabet and keeps what came before it.
QByteArray DecodeAccountPassword(const QString &text, quint16 key)
{
    const ScramblerSettings s = scramblerSettings();
    QByteArray bytes;
    quint32 v = 0;
    int count = 0;
    // Four characters give 3 bytes, three give 2, two give 1 and a single one gives none, so the
    // closing call may also meet an empty or unfinished group.
    auto flush = [&]() {
        // count characters carry (count * 6) / 8 whole bytes
        for (int j = 0; j < count * 6 / 8; ++j)
            bytes.append(char((v >> (8 * j)) & 0xFF));
        v = 0;
        count = 0;
    };
    for (QChar c : text) {
        // Characters above 0xFF are refused before the cast to char, which could turn them into
        // one of the alphabet.
        const qsizetype digit = c.unicode() > 0xFF ? -1 : s.accountAlphabet.indexOf(char(c.unicode()));
        if (digit < 0)
            break;
        v |= quint32(digit) << (6 * count);
        if (++count == 4)
            flush();
    }
    flush();
    return unscramble(bytes, key, s.accountFactor, s.accountAddend);
}
