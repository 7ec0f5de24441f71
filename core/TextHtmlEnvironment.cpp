#include "core/TextHtmlEnvironment.h"

#include "core/MessageCipher.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"

#include <QFont>

namespace {

// History entries are scrambled with the ini-password form. That form cuts its text at a marker and
// keeps only 8 bits a character, so an entry is written as escaped UTF-8 bytes behind a "U": no byte
// of it can start the marker, and every character comes back. Lines without the "U" are the older
// form (code page text) and are still read.
constexpr char kEscape = '\x1b';

QString scrambleHistory(const QString &text)
{
    const QByteArray marker = scramblerSettings().iniMarker;
    const char first = marker.isEmpty() ? '7' : marker[0];
    QByteArray escaped;
    for (const char c : text.toUtf8()) {
        if (c == kEscape)
            escaped += QByteArray(2, kEscape);
        else if (c == first)
            escaped += QByteArray(1, kEscape) + char(c ^ 0x40);
        else
            escaped += c;
    }
    return QLatin1Char('U') + EncodeIniPassword(QString::fromLatin1(escaped));
}

QString unscrambleHistory(const QString &text)
{
    if (text.size() > 2 && text.startsWith(QLatin1String("U<")) && text.endsWith(QLatin1Char('>'))) {
        const QByteArray escaped = DecodeIniPassword(text.mid(1)).toLatin1();
        QByteArray bytes;
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == kEscape && i + 1 < escaped.size()) {
                ++i;
                bytes += escaped[i] == kEscape ? kEscape : char(escaped[i] ^ 0x40);
            } else {
                bytes += escaped[i];
            }
        }
        return QString::fromUtf8(bytes);
    }
    return Platform::fromAnsi(DecodeIniPassword(text).toLatin1());
}

int pixelHeight(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return qRound(font.pointSizeF() * 96.0 / 72.0);
}

TextHtmlEnvironment makeDefault()
{
    TextHtmlEnvironment env;
    env.fontNameNew = [] { return States.FontNameNew; };
    env.fontSizeNew = [] { return int(States.FontSizeNew); };
    env.fontColorNew = [] { return int(States.FontColorNew); };
    env.emMarginTop = [] { return int(States.EMMarginTop); };
    env.setEMMarginTop = [](int value) { States.EMMarginTop = value; };
    env.textFontName = [] { return TextFont().family(); };
    env.textFontPixelHeight = [] { return pixelHeight(TextFont()); };
    env.productWebAddress = [] { return QStringLiteral("https://www.tolvar.de"); };
    env.scrambleText = scrambleHistory;
    env.unscrambleText = unscrambleHistory;
    return env;
}

} // namespace

TextHtmlEnvironment &textHtmlEnvironment()
{
    static TextHtmlEnvironment env = makeDefault();
    return env;
}

void resetTextHtmlEnvironment()
{
    textHtmlEnvironment() = makeDefault();
}
