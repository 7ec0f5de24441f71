/*
 * Splits text at delimiter characters and reads numbers written with either a dot or a comma as
 * the decimal mark. FindTokenBounds does the scanning that GetToken and ReplaceToken rest on, and
 * NormalizeNumberText uses both of these to strip thousands separators. StrToFloatTolerant chains
 * the steps: normalize, exchange the dot for the locale's mark, convert, and fall back to the
 * default on failure.
 */
#include "core/MiscFunc.h"

#include "core/VelDestroy.h"

#include <QLocale>

#include <algorithm>

namespace MiscFunc {

bool InRangeEither(qint64 value, qint64 boundA, qint64 boundB)
{
    return value >= std::min(boundA, boundB) && value <= std::max(boundA, boundB);
}

// Two delimiters in a row enclose an empty token, and an empty text still counts as one token.
int CountTokens(const QString &text, const QString &delimiters)
{
    int count = 1;
    for (const QChar ch : text)
        if (delimiters.contains(ch))
            ++count;
    return count;
}

// Tokens count from 0. For "a;b;c" and n = 1 the walk stops behind the first delimiter with start
// 2, and end runs on to 4. The bounds hold only when the result is true; for a missing token start
// may already have moved.
bool FindTokenBounds(const QString &text, int n, const QString &delimiters, int &start, int &end)
{
    start = 0;
    end = 0;
    if (n < 0)
        return false;
    const int length = int(text.size());
    int pos = 1;
    for (int seen = 0; seen < n; ++pos) {
        if (pos > length)
            return false;
        if (delimiters.contains(text.at(pos - 1))) {
            ++seen;
            start = pos;
        }
    }
    end = start + 1;
    while (end <= length && !delimiters.contains(text.at(end - 1)))
        ++end;
    return true;
}

QString GetToken(const QString &text, int n, const QString &delimiters)
{
    int start, end;
    if (!FindTokenBounds(text, n, delimiters, start, end))
        return {};
    return text.mid(start, end - start - 1);
}

QString ReplaceToken(const QString &text, const QString &newToken, int n, const QString &delimiters)
{
    int start, end;
    if (!FindTokenBounds(text, n, delimiters, start, end))
        return {};
    return text.left(start) + newToken + text.mid(end - 1);
}

QString TextAfter(const QString &text, int k)
{
    if (k >= text.size())
        return {};
    return text.mid(std::max(k, 0));
}

QString TextLeft(const QString &text, int k)
{
    return text.left(std::max(k, 0));
}

// from is the highest start position tried; 0, or a position where sub would run past the end,
// means the last one that fits. For "ab" in "abcab" that is 4, while from = 3 finds 1. The result
// 0 means not found.
int LastPos(const QString &sub, const QString &text, int from)
{
    const int lastStart = int(text.size() - sub.size()) + 1;
    if (sub.isEmpty() || lastStart < 1)
        return 0;
    if (from <= 0 || from > lastStart)
        from = lastStart;
    for (int pos = from; pos >= 1; --pos)
        if (QStringView(text).mid(pos - 1, sub.size()) == sub)
            return pos;
    return 0;
}

QChar UserDecimalMark()
{
    const QString formatted = QLocale().toString(1.5);
    return formatted.size() > 1 ? formatted.at(1) : QLatin1Char('.');
}

double StrToFloatDot(const QString &text)
{
    QString value = text.trimmed();
    const QChar mark = UserDecimalMark();
    if (mark != QLatin1Char('.'))
        value.replace(QLatin1Char('.'), mark);
    QLocale locale;
    // In a locale with a dot as its mark a comma would otherwise pass as grouping and turn "1,234"
    // into 1234.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double result = locale.toDouble(value, &ok);
    if (!ok)
        throw VelConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return result;
}

double StrToFloatDotDef(const QString &text, double def)
{
    try {
        return StrToFloatDot(text);
    } catch (const VelConvertError &) {
        return def;
    }
}

namespace {

QString checkThousandGroups(const QString &integerPart, const QString &separator)
{
    const int count = CountTokens(integerPart, separator);
    // Starts at group 1 because the leading group may have fewer than three digits: "1.234" gives
    // "1234", but "1.23" gives an empty text.
    for (int i = 1; i < count; ++i) {
        const QString group = GetToken(integerPart, i, separator);
        bool ok = false;
        group.toInt(&ok);
        if (group.size() != 3 || !ok)
            return {};
    }
    QString result = integerPart;
    return result.remove(separator);
}

} // namespace

QString NormalizeNumberText(const QString &text)
{
    const QString dot = QStringLiteral(".");
    const QString comma = QStringLiteral(",");
    const qsizetype d = text.count(QLatin1Char('.'));
    const qsizetype c = text.count(QLatin1Char(','));
    if (d > 1 || c > 1 || (d == 1 && c == 1)) {
        // The mark that comes last is the decimal mark and may occur only once. So "1.234,56" and
        // "1,234.56" both become "1234.56", while "1.234.567" is refused.
        if (text.lastIndexOf(QLatin1Char('.')) < text.lastIndexOf(QLatin1Char(','))) {
            // "," is the decimal mark
            if (c >= 2)
                return {};
            const QString integer = checkThousandGroups(GetToken(text, 0, comma), dot);
            if (integer.isEmpty())
                return {};
            return integer + dot + GetToken(text, 1, comma);
        }
        if (d >= 2)
            return {};
        const QString integer = checkThousandGroups(GetToken(text, 0, dot), comma);
        if (integer.isEmpty())
            return {};
        return ReplaceToken(text, integer, 0, dot);
    }
    // A lone comma is read as the decimal mark, not as grouping: "1,234" becomes "1.234".
    if (c == 1) {
        QString result = text;
        return result.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return text;
}

double StrToFloatTolerant(const QString &text, double def)
{
    return StrToFloatDotDef(NormalizeNumberText(text), def);
}

} // namespace MiscFunc
