#pragma once
// Taking URLs apart for the picture saving and the HTML views, and turning file URLs into the
// Windows-form paths the stored documents use.
#include <QChar>
#include <QString>

// The value of one hex digit, -1 for another character.
int HexDigitValue(QChar c);

QString GetUrlScheme(const QString &url);      // lower case; "http" for "/..." and "http:..."
QString GetUrlFileExt(const QString &url);     // without the dot; empty when none
QString GetUrlLastSegment(const QString &url); // after the last "/", at most 255 characters
QString FileUrlToPath(const QString &url);
QString PathToFileUrl(const QString &path);
