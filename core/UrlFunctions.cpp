/*
 * Takes URLs apart by plain text search, without full parsing, and turns file URLs into backslash
 * paths and paths into forward-slash form. The functions keep no state and can be called in any
 * order; only FileUrlToPath builds on another one, HexDigitValue, for its percent escapes. A part
 * that is not found comes back as an empty string, except that GetUrlLastSegment returns the whole
 * input when there is no slash.
 */
#include "core/UrlFunctions.h"

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString GetUrlScheme(const QString &url)
{
    // Cutting the query off first keeps a "://" inside a parameter from being taken for the scheme
    // separator.
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    const QString s = query >= 0 ? url.left(query) : url;
    if (s.isEmpty())
        return {};
    const qsizetype sep = s.indexOf(QLatin1String("://"));
    if (sep >= 0)
        return s.left(sep).toLower();
    if (s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1String("http:"), Qt::CaseInsensitive))
        return QStringLiteral("http");
    if (s.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return QStringLiteral("mailto");
    return {};
}

QString GetUrlFileExt(const QString &url)
{
    qsizetype end = url.indexOf(QLatin1Char('?'));
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    if (hash >= 0 && (end < 0 || hash < end))
        end = hash;
    const QString path = end >= 0 ? url.left(end) : url;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // An extension may have up to five characters: in a path of ten characters the dot must be at
    // index 4 or later.
    if (dot < 0 || dot < path.size() - 6)
        return {};
    return path.mid(dot + 1);
}

QString GetUrlLastSegment(const QString &url)
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return url;
    return url.mid(slash + 1, 255);
}

QString FileUrlToPath(const QString &url)
{
    QString s = url;
    qsizetype from = 0;
    for (;;) {
        const qsizetype pct = s.indexOf(QLatin1Char('%'), from);
        if (pct <= 0 || pct > s.size() - 3)
            break;
        const int hi = HexDigitValue(s[pct + 1]);
        const int lo = HexDigitValue(s[pct + 2]);
        if (hi < 0 || lo < 0)
            break;
        s.replace(pct, 3, QChar(char16_t(hi * 16 + lo)));
        // Going on behind the decoded character keeps it from being decoded again: "a%2541"
        // becomes "a%41" and stays so.
        from = pct + 1;
    }
    if (s.contains(QLatin1Char('/'))) {
        for (const char *prefix : {"file:///", "file://", "file:/"}) {
            const qsizetype at = s.indexOf(QLatin1String(prefix), 0, Qt::CaseInsensitive);
            if (at >= 0) {
                s.remove(at, qsizetype(qstrlen(prefix)));
                break;
            }
        }
        s.replace(QLatin1Char('|'), QLatin1Char(':'));
        s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return s;
}

QString PathToFileUrl(const QString &path)
{
    QString s = path;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}
