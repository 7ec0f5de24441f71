#include "core/TextHtmlEnvironment.h"

#include "core/MessageCipher.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"

#include <QFont>

namespace {

// The history scrambler is the ini-password form over the 8-bit code page, as the files hold it.
QString scrambleHistory(const QString &text)
{
    return EncodeIniPassword(QString::fromLatin1(Platform::toAnsi(text)));
}

QString unscrambleHistory(const QString &text)
{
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
