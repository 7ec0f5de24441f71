#include "core/TextHtmlEnvironment.h"

#include <QByteArray>

#include <memory>

namespace {

// Stand-in scrambler until the program installs its shared one: reversible, not plain text.
QString defaultScramble(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QByteArray bytes = text.toUtf8();
    quint8 key = 0x5A;
    for (char &c : bytes) {
        c = char(quint8(c) ^ key);
        key = quint8(key * 13 + 7);
    }
    return QLatin1Char('<') + QString::fromLatin1(bytes.toBase64()) + QLatin1Char('>');
}

QString defaultUnscramble(const QString &text)
{
    if (!text.startsWith(QLatin1Char('<')) || !text.endsWith(QLatin1Char('>')) || text.size() < 2)
        return text;
    QByteArray bytes = QByteArray::fromBase64(text.mid(1, text.size() - 2).toLatin1());
    quint8 key = 0x5A;
    for (char &c : bytes) {
        c = char(quint8(c) ^ key);
        key = quint8(key * 13 + 7);
    }
    return QString::fromUtf8(bytes);
}

TextHtmlEnvironment makeDefault()
{
    TextHtmlEnvironment env;
    env.fontNameNew = [] { return QStringLiteral("Calibri"); };
    env.fontSizeNew = [] { return 2; };
    env.fontColorNew = [] { return -1; };
    auto margin = std::make_shared<int>(0);
    env.emMarginTop = [margin] { return *margin; };
    env.setEMMarginTop = [margin](int value) { *margin = value; };
    env.textFontName = [] { return QStringLiteral("Calibri"); };
    env.textFontPixelHeight = [] { return 12; };
    env.productWebAddress = [] { return QStringLiteral("https://www.tolvar.de"); };
    env.scrambleText = defaultScramble;
    env.unscrambleText = defaultUnscramble;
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
