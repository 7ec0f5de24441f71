/*
 * Checks the tolerant number parsing, the token functions and a few small text and range helpers.
 * The parsing runs under a German and a US default locale, set by a scope object that puts the
 * earlier default back, so its results may not depend on the machine's settings. The other tests
 * are plain calls with fixed inputs and share no state.
 */
#include "core/MiscFunc.h"
#include "core/VelDestroy.h"

#include <gtest/gtest.h>
#include <QLocale>

using namespace MiscFunc;

namespace {

class LocaleScope
{
public:
    explicit LocaleScope(QLocale::Language language, QLocale::Territory territory) { QLocale::setDefault(QLocale(language, territory)); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    // Default construction copies the current default locale, and members are built before the
    // constructor body runs, so the old default is held before setDefault replaces it.
    QLocale m_old;
};

} // namespace

TEST(MiscFunc, NormalizeNumberText)
{
    // A lone separator is the decimal mark, whichever sign it is. With both signs the later one is
    // decimal and the earlier must group by three, so "1.23,5" gives an empty text, as does one
    // sign repeated alone in "1.234.567".
    const struct { const char *in; const char *out; } cases[] = {
        {"1.234,56", "1234.56"}, {"1,234.56", "1234.56"}, {"12,5", "12.5"}, {"1.5", "1.5"},
        {"1.234.567", ""},       {"1,2,3", ""},           {"1.23,5", ""},  {"1,234,567.5", "1234567.5"},
        {"12.345.678,9", "12345678.9"}, {"abc", "abc"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeNumberText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(MiscFunc, TolerantParseUnderBothLocales)
{
    for (auto [language, territory] : {std::pair{QLocale::German, QLocale::Germany}, std::pair{QLocale::English, QLocale::UnitedStates}}) {
        LocaleScope scope(language, territory);
        EXPECT_DOUBLE_EQ(StrToFloatTolerant(QStringLiteral("12,5"), 0), 12.5);
        EXPECT_DOUBLE_EQ(StrToFloatTolerant(QStringLiteral("1.234,56"), 0), 1234.56);
        EXPECT_DOUBLE_EQ(StrToFloatTolerant(QStringLiteral("abc"), 7), 7);
        EXPECT_DOUBLE_EQ(StrToFloatTolerant(QStringLiteral("1.234.567"), 7), 7);
        EXPECT_DOUBLE_EQ(StrToFloatDot(QStringLiteral("2.25")), 2.25);
        EXPECT_THROW(StrToFloatDot(QStringLiteral("x")), VelConvertError);
    }
}

TEST(MiscFunc, Tokens)
{
    const QString text = QStringLiteral("a;b;;c");
    const QString semi = QStringLiteral(";");
    EXPECT_EQ(CountTokens(text, semi), 4);
    EXPECT_EQ(CountTokens(QString(), semi), 1);
    // Index 2 is a real empty token and index 4 lies past the end; GetToken answers both with an
    // empty text.
    const char *expected[] = {"a", "b", "", "c", ""};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(GetToken(text, n, semi), QString::fromLatin1(expected[n])) << n;
    int start, end;
    EXPECT_TRUE(FindTokenBounds(text, 1, semi, start, end));
    // Counted from 1, the separators around "b" stand at 2 and 4, and the bounds name those, not
    // the letter at 3.
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
    EXPECT_FALSE(FindTokenBounds(text, 4, semi, start, end));

    const QString comma = QStringLiteral(",");
    EXPECT_EQ(ReplaceToken(QStringLiteral("a,b,c"), QStringLiteral("X"), 1, comma), QStringLiteral("a,X,c"));
    EXPECT_EQ(ReplaceToken(QStringLiteral("a,b,c"), QStringLiteral("X"), 0, comma), QStringLiteral("X,b,c"));
    EXPECT_EQ(ReplaceToken(QStringLiteral("a,b,c"), QStringLiteral("X"), 2, comma), QStringLiteral("a,b,X"));
    EXPECT_EQ(ReplaceToken(QStringLiteral("a,b,c"), QStringLiteral("X"), 3, comma), QString());
}

TEST(MiscFunc, SmallHelpers)
{
    // Positions count from 1 and 0 means not found. A limit of 0 or one beyond the text searches
    // all of it, while 3 leaves only the match at 1.
    EXPECT_EQ(LastPos(QStringLiteral("ab"), QStringLiteral("abcab"), 0), 4);
    EXPECT_EQ(LastPos(QStringLiteral("ab"), QStringLiteral("abcab"), 3), 1);
    EXPECT_EQ(LastPos(QStringLiteral("ab"), QStringLiteral("abcab"), 99), 4);
    EXPECT_EQ(LastPos(QStringLiteral("x"), QStringLiteral("abcab"), 0), 0);
    EXPECT_TRUE(InRangeEither(5, 10, 1));
    EXPECT_TRUE(InRangeEither(10, 10, 1));
    EXPECT_FALSE(InRangeEither(11, 1, 10));
    EXPECT_EQ(TextAfter(QStringLiteral("abc"), 1), QStringLiteral("bc"));
    EXPECT_EQ(TextAfter(QStringLiteral("abc"), 3), QString());
    EXPECT_EQ(TextLeft(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    int low = 5, high = 2;
    OrderInts(low, high);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 5);
}
