#pragma once
// The program's fixed "system 8-bit code page": Windows-1252. Files whose format is 8-bit are
// converted here and nowhere else. The five bytes 1252 leaves undefined map to U+0081 … so that any
// byte string survives a round trip unchanged.
#include <QByteArray>
#include <QString>

namespace Platform {

QString fromAnsi(const QByteArray &bytes);
QString fromAnsi(const char *data, qsizetype size);
// Characters outside the code page become '?', as the Windows conversion does.
QByteArray toAnsi(const QString &text);
char16_t ansiToUnicode(unsigned char byte);
// Returns -1 when the character has no byte in the code page.
int unicodeToAnsi(char16_t ch);

} // namespace Platform
