/*
 * Checks message encryption, password encodings and URL helpers, largely by writing a value and
 * reading it back. EncryptText works in place, with Blowfish over the bytes and then base64 in
 * lines, and DecryptText undoes both. DecryptMarkedMessage finds the framed block in a mail, takes
 * the password from its argument or asks the services for it, and returns the readable text. The
 * ini password encoding depends on the global scramblerSettings(), so a test that changes them has
 * to put the old ones back. The URL tests compare inputs with the parts or paths expected from
 * them.
 */
#include "core/MessageCipher.h"
#include "core/BlowfishCipher.h"
#include "core/UrlFunctions.h"
#include "core/ServiceHook.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 69 ASCII bytes, enough for left(58) to reach into a second base64 line.
const QByteArray kPlain = "Tolvar Blowfish chaining, Feld fuer Feld: 0123456789 abcdefghijklmnop";

TEST(MessageCipher, EncryptDecryptRoundTripAndLines)
{
    // The sizes lie around the 8-byte Blowfish block and around 57 bytes, the content of one full
    // base64 line. Those that are no multiple of 8 have to come back at their own length, without
    // padding.
    for (int size : {0, 1, 7, 8, 9, 15, 16, 57, 58}) {
        QByteArray text = kPlain.left(size);
        EncryptText(text, QStringLiteral("geheim"));

        QByteArray expected = kPlain.left(size);
        BlowfishCipher::encryptData(expected, "geheim");
        // With the line breaks taken out, the text is plain base64 of what BlowfishCipher gives
        // for the same password.
        EXPECT_EQ(QByteArray::fromBase64(text.replace("\r\n", "")), expected) << size;

        QByteArray again = kPlain.left(size);
        EncryptText(again, QStringLiteral("geheim"));
        DecryptText(again, QStringLiteral("geheim"));
        EXPECT_EQ(again, kPlain.left(size)) << size;
    }
    QByteArray one = kPlain.left(57);
    EncryptText(one, QStringLiteral("geheim"));
    // 57 / 3 * 4 = 76 characters: exactly one line, with no break after it.
    EXPECT_EQ(one.size(), 76);
    EXPECT_FALSE(one.contains('\n'));

    QByteArray two = kPlain.left(58);
    EncryptText(two, QStringLiteral("geheim"));
    const QList<QByteArray> lines = two.split('\n');
    // The 58th byte needs a second line. The break stands between lines only, so the last one ends
    // without it.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 77); // 76 characters and the CR
    EXPECT_TRUE(lines[0].endsWith('\r'));
    EXPECT_FALSE(lines[1].endsWith('\r'));

    // The password counts in the 8-bit code page; a wrong one gives other text, never an error.
    QByteArray umlaut = kPlain;
    EncryptText(umlaut, QStringLiteral("Schlüssel"));
    QByteArray wrong = umlaut;
    DecryptText(wrong, QStringLiteral("Schlussel"));
    EXPECT_EQ(wrong.size(), kPlain.size());
    EXPECT_NE(wrong, kPlain);
    DecryptText(umlaut, QStringLiteral("Schlüssel"));
    EXPECT_EQ(umlaut, kPlain);
}

TEST(MessageCipher, DecryptMarkedMessage)
{
    ScopedHeadlessServices services;
    // Counts the password questions so far, which shows whether a call asked at all.
    auto asked = [&] { return services->callsOf("askPassword").size(); };

    EXPECT_TRUE(DecryptMarkedMessage(QStringLiteral("Hallo\r\nnur Text\r\n")).isEmpty());
    EXPECT_EQ(asked(), 0) << "no frame, no question";

    QByteArray cipher = Platform::toAnsi(QStringLiteral("Grüße aus dem Süden, ")) + kPlain;
    // EncryptText overwrites its argument, so the readable text is kept first. It goes through the
    // 8-bit code page like the bytes that are encrypted.
    const QString plain = Platform::fromAnsi(cipher);
    EncryptText(cipher, QStringLiteral("geheim"));
    const QString body = QString::fromLatin1(kCipherFrameStart) + "\r\n\r\n" + QString::fromLatin1(cipher) + "\r\n\r\n"
        + QString::fromLatin1(kCipherFrameEnd) + "\r\n";
    // The frame lines are spelled out because they are part of the message format: with a changed
    // constant the round trip here would still succeed, but messages framed as before would no
    // longer be found.
    EXPECT_EQ(QString::fromLatin1(kCipherFrameStart), QStringLiteral("---- ANFANG BRISEL MESSAGE ----"));
    EXPECT_EQ(QString::fromLatin1(kCipherFrameEnd), QStringLiteral("---- ENDE BRISEL MESSAGE ----"));
    services->addPasswordAnswer(QStringLiteral("geheim"));
    EXPECT_EQ(DecryptMarkedMessage(body), plain);
    EXPECT_EQ(asked(), 1);

    // The only queued answer is used up, so this question counts as cancelled and the result is
    // empty.
    EXPECT_TRUE(DecryptMarkedMessage(body).isEmpty()) << "cancelled";
    EXPECT_EQ(asked(), 2);

    // Lines before and after the frame (a greeting, a signature or a list's footer) are not part of it.
    const QString wrapped = QStringLiteral("Hallo,\r\nhier die Nachricht:\r\n") + body
        + QStringLiteral("\r\n-- \r\nMax Muster\r\nListe: https://lists.example.org/info\r\n");
    // The password comes as an argument here. No answer is queued, so asking for one would give an
    // empty result.
    EXPECT_EQ(DecryptMarkedMessage(wrapped, QStringLiteral("geheim")), plain);
}

TEST(PasswordScramblers, IniPasswordRoundTrip)
{
    EXPECT_TRUE(EncodeIniPassword(QString()).isEmpty());
    EXPECT_TRUE(DecodeIniPassword(QString()).isEmpty());

    const QString encoded = EncodeIniPassword(QStringLiteral("geheim"));
    EXPECT_TRUE(encoded.startsWith('<') && encoded.endsWith('>'));
    EXPECT_FALSE(encoded.contains(QStringLiteral("geheim")));
    EXPECT_EQ(DecodeIniPassword(encoded), QStringLiteral("geheim"));

    // Every character below 256, and many random passwords (some end in a scrambled zero byte).
    for (int c = 1; c < 256; ++c) {
        // The character stands first and last, so it is tried at both ends of the password.
        const QString pw = QString(QChar(c)) + QStringLiteral("x") + QChar(c);
        EXPECT_EQ(DecodeIniPassword(EncodeIniPassword(pw)), pw) << c;
    }
    // A fixed seed gives the same passwords in every run, so a failure at a given i can be
    // repeated.
    QRandomGenerator rng(4711);
    for (int i = 0; i < 3000; ++i) {
        QString pw;
        const int len = 1 + int(rng.bounded(20));
        for (int j = 0; j < len; ++j)
            pw.append(QChar(char16_t(rng.bounded(0, 256))));
        // The marker ends the password when it is decoded, so one that contains it by chance
        // cannot come back whole.
        if (pw.contains(QString::fromLatin1(scramblerSettings().iniMarker)))
            continue;
        ASSERT_EQ(DecodeIniPassword(EncodeIniPassword(pw)), pw) << i;
    }

    // High bytes are lost, the marker cuts the password, decoding stops at "=".
    EXPECT_EQ(DecodeIniPassword(EncodeIniPassword(QString(QChar(0x20AC)) + "a")), QString(QChar(0xAC)) + "a");
    const QString marker = QString::fromLatin1(scramblerSettings().iniMarker);
    EXPECT_EQ(DecodeIniPassword(EncodeIniPassword("ab" + marker + "cd")), QStringLiteral("ab"));
    const QString enc = EncodeIniPassword(QStringLiteral("passwort"));
    QString broken = enc;
    // Position 0 is the "<", so four encoded characters stand before the "=". At 6 bits each they
    // make 24 bits, the three characters expected.
    broken.insert(5, '=');
    EXPECT_EQ(DecodeIniPassword(broken).size(), 3);
}

TEST(PasswordScramblers, OlderIniFormAndSettings)
{
    const ScramblerSettings s = scramblerSettings();
    QString old;
    // The older form subtracts and then applies XOR to each character, kept to 8 bits. Decoding
    // has to go backwards: XOR first, then add.
    for (QChar c : QStringLiteral("altes Pw"))
        old.append(QChar(quint8((c.unicode() - s.oldSubtract) ^ s.oldXor)));
    EXPECT_EQ(DecodeIniPassword(old), QStringLiteral("altes Pw"));

    // The values come from the settings file; other values give other text, read back the same way.
    QTemporaryDir dir;
    {
        Platform::IniFile ini(dir.filePath("brisel.ini"));
        ini.writeInteger("Scrambler", "IniSeed", 1234);
        ini.writeString("Scrambler", "IniMarker", "00042");
        // Seven characters cannot replace an alphabet of 64, so load has to keep the one it had.
        ini.writeString("Scrambler", "AccountAlphabet", "zu kurz");
    }
    Platform::IniFile ini(dir.filePath("brisel.ini"));
    // Starts as a copy of the current settings, so whatever load does not take from the ini keeps
    // its value.
    ScramblerSettings other = s;
    other.load(ini);
    EXPECT_EQ(other.iniSeed, 1234);
    EXPECT_EQ(other.iniMarker, QByteArray("00042"));
    EXPECT_EQ(other.accountAlphabet, s.accountAlphabet);
    const QString before = EncodeIniPassword(QStringLiteral("geheim"));
    setScramblerSettings(other);
    EXPECT_NE(EncodeIniPassword(QStringLiteral("geheim")), before);
    EXPECT_EQ(DecodeIniPassword(EncodeIniPassword(QStringLiteral("geheim"))), QStringLiteral("geheim"));
    // The settings are global, and later tests in the process would otherwise encode with the
    // changed ones.
    setScramblerSettings(s);
}

TEST(PasswordScramblers, AccountPasswordRoundTrip)
{
    const ScramblerSettings s = scramblerSettings();
    ASSERT_EQ(s.accountAlphabet.size(), 64);
    // A character that occurred twice would stand for two values, and decoding could not tell
    // which was meant.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(s.accountAlphabet.count(s.accountAlphabet[i]), 1);

    QRandomGenerator rng(815);
    for (int len = 0; len < 40; ++len) {
        QByteArray pw;
        for (int j = 0; j < len; ++j)
            pw.append(char(rng.bounded(0, 256)));
        const QString enc = EncodeAccountPassword(pw, s.accountKey);
        // Three bytes give four characters; one byte left over gives two and two give three, with
        // no padding. For len 5 that is 4 + 3 = 7.
        EXPECT_EQ(enc.size(), len / 3 * 4 + (len % 3 ? len % 3 + 1 : 0)) << len;
        for (QChar c : enc)
            EXPECT_TRUE(s.accountAlphabet.contains(char(c.unicode())));
        EXPECT_EQ(DecodeAccountPassword(enc, s.accountKey), pw) << len;
    }
    // The key has to change the text, or accounts with the same password would show the same entry
    // under different keys.
    EXPECT_NE(EncodeAccountPassword("geheim", 1), EncodeAccountPassword("geheim", 2));
}

TEST(UrlFunctions, SchemeExtensionSegment)
{
    struct S { const char *url, *scheme; };
    // The scheme comes back in lower case. A leading slash counts as "http", "HTTP:" needs no
    // slashes after it, and an address inside the query, as in the "cid:" case, must not be taken
    // for the scheme.
    for (const S &c : {S{"", ""}, S{"HTTPS://Example.org/a?x=ftp://y", "https"}, S{"/bilder/a.png", "http"},
                       S{"HTTP:bild.gif", "http"}, S{"MailTo:a@b.de", "mailto"}, S{"bild.gif", ""},
                       S{"cid:abc?u=ftp://x", ""}, S{"file:///C:/x", "file"}})
        EXPECT_EQ(GetUrlScheme(QString::fromLatin1(c.url)), QString::fromLatin1(c.scheme)) << c.url;

    struct E { const char *url, *ext; };
    // Query and fragment are cut off first, and a dot in a folder name does not count. An
    // extension has at most five characters: "abcde" is one, "abcdef" gives nothing.
    for (const E &c : {E{"http://a.de/b/bild.jpeg", "jpeg"}, E{"http://a.de/b/bild.png?size=1.jpg", "png"},
                       E{"http://a.de/bild.x#frag.gif", "x"}, E{"http://a.de/bilder.d/abcdefg", ""},
                       E{"http://a.de/x.abcdef", ""}, E{"http://server/x?y.gif", ""}, E{"x.abcde", "abcde"}})
        EXPECT_EQ(GetUrlFileExt(QString::fromLatin1(c.url)), QString::fromLatin1(c.ext)) << c.url;

    EXPECT_EQ(GetUrlLastSegment("http://a.de/b/c.gif"), QStringLiteral("c.gif"));
    EXPECT_EQ(GetUrlLastSegment("ohne-schraegstrich"), QStringLiteral("ohne-schraegstrich"));
    // A segment of 300 characters is cut to 255.
    EXPECT_EQ(GetUrlLastSegment("a/" + QString(300, 'x')).size(), 255);
}

TEST(UrlFunctions, FileUrlsAndPaths)
{
    // Percent codes are decoded and slashes turned into backslashes. The next lines show that a
    // server name gets no leading backslashes and that "C|" is read as "C:".
    EXPECT_EQ(FileUrlToPath("file:///C:/Eigene%20Dateien/bild%2Egif"), QStringLiteral("C:\\Eigene Dateien\\bild.gif"));
    EXPECT_EQ(FileUrlToPath("FILE://server/freigabe/a"), QStringLiteral("server\\freigabe\\a"));
    EXPECT_EQ(FileUrlToPath("file:/C|/x"), QStringLiteral("C:\\x"));
    EXPECT_EQ(FileUrlToPath("ohne%20schraeg"), QStringLiteral("ohne schraeg"));
    // Decoding stops at a "%" in the first place, in the last two places, or before no hex digits.
    EXPECT_EQ(FileUrlToPath("%41b%20c"), QStringLiteral("%41b%20c"));
    EXPECT_EQ(FileUrlToPath("a%20b%4"), QStringLiteral("a b%4"));
    EXPECT_EQ(FileUrlToPath("a%zz%20"), QStringLiteral("a%zz%20"));
    // Not the reverse of FileUrlToPath: only the backslashes change, no scheme is put in front and
    // the blank stays unencoded.
    EXPECT_EQ(PathToFileUrl("C:\\Eigene Dateien\\a.gif"), QStringLiteral("C:/Eigene Dateien/a.gif"));
}

} // namespace
