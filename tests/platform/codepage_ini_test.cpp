/*
 * Checks the 8-bit text conversion and the INI file class built for the same kind of text. The
 * conversion is tried in both directions, byte by byte and on whole strings. The INI tests write
 * through one object, then read through a second one or look at the raw bytes, so that a value
 * must really have passed through the file. Changes reach the disk on updateFile() or when the
 * object is destroyed, so either has to come before the check.
 */
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace Platform;

TEST(CodePage, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = fromAnsi(all);
    // One UTF-16 unit for each byte: no byte is dropped or widened into two.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
}

TEST(CodePage, KnownMappings)
{
    struct Case { unsigned char byte; char16_t ch; };
    // The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the control characters of the same number,
    // which is what lets them survive a round trip.
    const Case cases[] = {
        {0x41, u'A'}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xE4, u'ä'}, {0xDF, u'ß'}, {0xA0, 0x00A0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ansiToUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(unicodeToAnsi(c.ch), int(c.byte)) << int(c.byte);
    }
    // The emoji takes two UTF-16 units but must become a single question mark, like the check mark
    // before it.
    EXPECT_EQ(toAnsi(QStringLiteral("€ ✓ \U0001F600")), QByteArray("\x80 ? ?"));
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and no
// INI file.
class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Options9.ini")); }
    QByteArray bytes() const
    {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(IniFileTest, KeysWithBlanksStandAsWrittenAndReadCaseInsensitively)
{
    {
        IniFile ini(path());
        ini.writeBool(QStringLiteral("Options"), QStringLiteral("Ask Delete"), false);
        ini.writeString(QStringLiteral("Options"), QStringLiteral("Name"), QStringLiteral("Müller Ä ß €"));
    } // written when freed
    EXPECT_TRUE(bytes().contains("[Options]\r\nAsk Delete=0\r\n"));
    EXPECT_TRUE(bytes().contains("Name=M\xFCller \xC4 \xDF \x80")); // 8-bit file
    IniFile ini(path());
    // The default is the opposite of the stored value, so false can only come from the file.
    EXPECT_FALSE(ini.readBool(QStringLiteral("options"), QStringLiteral("ask delete"), true));
    EXPECT_EQ(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("name")), QStringLiteral("Müller Ä ß €"));
}

TEST_F(IniFileTest, TypedValuesAndDefaults)
{
    IniFile ini(path());
    ini.writeInteger(QStringLiteral("S"), QStringLiteral("Int"), -42);
    ini.writeFloat(QStringLiteral("S"), QStringLiteral("Float"), 1.5);
    ini.writeDate(QStringLiteral("S"), QStringLiteral("Date"), QDate(2026, 12, 14));
    ini.writeDateTime(QStringLiteral("S"), QStringLiteral("When"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // A leading dollar sign marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    ini.writeString(QStringLiteral("S"), QStringLiteral("Hex"), QStringLiteral("$1F"));
    ini.writeString(QStringLiteral("S"), QStringLiteral("Comma"), QStringLiteral("2,25"));
    // A number followed by letters does not count as 12; the reader gets its default, 7.
    ini.writeString(QStringLiteral("S"), QStringLiteral("Bad"), QStringLiteral("12abc"));
    ASSERT_TRUE(ini.updateFile());

    IniFile back(path());
    EXPECT_EQ(back.readInteger(QStringLiteral("S"), QStringLiteral("Int")), -42);
    EXPECT_EQ(back.readInteger(QStringLiteral("S"), QStringLiteral("Hex")), 31);
    EXPECT_EQ(back.readInteger(QStringLiteral("S"), QStringLiteral("Bad"), 7), 7);
    EXPECT_EQ(back.readInteger(QStringLiteral("S"), QStringLiteral("Missing"), 9), 9);
    EXPECT_DOUBLE_EQ(back.readFloat(QStringLiteral("S"), QStringLiteral("Float")), 1.5);
    EXPECT_DOUBLE_EQ(back.readFloat(QStringLiteral("S"), QStringLiteral("Comma")), 2.25);
    EXPECT_EQ(back.readDate(QStringLiteral("S"), QStringLiteral("Date")), QDate(2026, 12, 14));
    EXPECT_EQ(back.readDateTime(QStringLiteral("S"), QStringLiteral("When")),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(back.readBool(QStringLiteral("S"), QStringLiteral("Int"))); // any non-zero number is true
}

TEST_F(IniFileTest, SectionsEraseDeleteAndForeignLinesKept)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bare line feeds, blanks around the key and a quoted value: reading strips the quotes, while
    // writing keeps them.
    f.write("; comment\n[A]\n k1 = \"quoted value\" \nk2=2\n\n[B]\nx=1\n");
    f.close();

    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("K1")), QStringLiteral("quoted value"));
    EXPECT_EQ(ini.readSections(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(ini.readSection(QStringLiteral("a")), QStringList({QStringLiteral("k1"), QStringLiteral("k2")}));
    EXPECT_EQ(ini.readSectionValues(QStringLiteral("B")), QStringList{QStringLiteral("x=1")});
    ini.deleteKey(QStringLiteral("A"), QStringLiteral("K2"));
    ini.eraseSection(QStringLiteral("b"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("k3"), QStringLiteral("3"));
    ASSERT_TRUE(ini.updateFile());
    // Saving turns all line ends into CR LF and trims the blanks around k1. The new key k3 goes
    // above the blank line that closes the section, not below it.
    EXPECT_EQ(bytes(), QByteArray("; comment\r\n[A]\r\nk1=\"quoted value\"\r\nk3=3\r\n\r\n"));
    EXPECT_FALSE(IniFile(path()).sectionExists(QStringLiteral("B")));
}
