#pragma once
// Small text and number functions of the in-house object library: tokens over a set of delimiter
// characters, a backwards substring search and a number parser that takes "." or "," as the
// decimal mark. Positions are 1-based, as everywhere in the program.
#include <QString>

#include <memory>
#include <utility>

namespace MiscFunc {

template <class T> void FreeAndClear(std::unique_ptr<T> &object)
{
    std::unique_ptr<T> held = std::move(object);
    held.reset();
}

inline QString IfThenText(bool condition, const QString &ifTrue, const QString &ifFalse)
{
    return condition ? ifTrue : ifFalse;
}

inline void SwapInt(int &a, int &b)
{
    std::swap(a, b);
}

inline void OrderInts(int &low, int &high)
{
    if (high < low)
        std::swap(low, high);
}

bool InRangeEither(qint64 value, qint64 boundA, qint64 boundB);

int CountTokens(const QString &text, const QString &delimiters);
// start and end are the 1-based positions of the delimiters around token n (start 0 for the first
// token, end length + 1 for the last).
bool FindTokenBounds(const QString &text, int n, const QString &delimiters, int &start, int &end);
QString GetToken(const QString &text, int n, const QString &delimiters);
QString ReplaceToken(const QString &text, const QString &newToken, int n, const QString &delimiters);
QString TextAfter(const QString &text, int k);
QString TextLeft(const QString &text, int k);
int LastPos(const QString &sub, const QString &text, int from = 0);

// The decimal mark of the user's locale settings.
QChar UserDecimalMark();
// Raises VelConvertError on a text that is no number.
double StrToFloatDot(const QString &text);
double StrToFloatDotDef(const QString &text, double def);
// "." as decimal mark and no thousands separators; empty when the text is not acceptable.
QString NormalizeNumberText(const QString &text);
double StrToFloatTolerant(const QString &text, double def);

} // namespace MiscFunc
