// Signatures and spelling: a signature embeds only the pictures its dialog placed and its settings are
// read from the header alone; Hunspell with Debian's German dictionary, the user dictionary, and one
// notice when no dictionary is installed.
#include "ComposeFixtures.h"

#include "core/ServiceHook.h"
#include "core/unitGlobal.h"
#include "message/compose/Signatures.h"
#include "message/compose/SpellCheck.h"
#include "platform/IniFile.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace compose_fixtures;

namespace {

// Points the global TempImageFiles at a list owned by the fixture, so a test can count exactly the
// pictures that loading a signature writes to disk. The list lives only as long as the fixture,
// which is why the global has to get its old pointer back before the fixture is destroyed.
class ComposeSignature : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedImages = TempImageFiles;
        TempImageFiles = &images;
    }
    void TearDown() override
    {
        // The files are removed by the paths collected during the test, whether or not its
        // assertions passed, since TearDown also runs after a failed ASSERT in the test body.
        for (const QString &f : images)
            QFile::remove(f);
        TempImageFiles = savedImages;
    }
    ScopedMailRoot root;
    ScopedHeadlessServices services;
    QTemporaryDir work;
    QStringList images;
    QStringList *savedImages = nullptr;
};

} // namespace

TEST_F(ComposeSignature, SavedWithPlacedPicturesOnlyAndReadBack)
{
    const QString pic = writeFile(work.filePath(QStringLiteral("logo.png")), tinyPng());
    // Plain text under a picture's name: the HTML refers to it just like the logo, but it is left
    // out of the list of placed pictures passed to SaveSignature, so its contents must not reach
    // the saved file.
    const QString secret = writeFile(work.filePath(QStringLiteral("geheim.png")), "GEHEIM-4711");
    const QString html = QStringLiteral("<html><body><p>Anna</p><img src=\"%1\"><img src=\"%2\"></body></html>")
                             .arg(QUrl::fromLocalFile(pic).toString(), QUrl::fromLocalFile(secret).toString());
    // The account name climbs out of the folder on purpose; the file must still land directly in
    // the mail root.
    const QString account = QStringLiteral("../../Privat/Konto");
    ASSERT_TRUE(SaveSignature(account, html, QStringLiteral("Anna"), 1, true, {pic}));
    const QString file = SignatureFile(account);
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(root.root).absoluteFilePath().chopped(0).remove(QRegularExpression("/$")));
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Signature.")));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("GEHEIM"));
    // A search for the raw text alone would miss a base64 part. The 11 bytes encode to 16
    // characters, which fit on one MIME line, so an embedded copy would show up as this unbroken
    // string.
    EXPECT_FALSE(bytes.contains(QByteArray("GEHEIM-4711").toBase64()));
    const QJsonObject o = readWithPython(bytes);
    // The single image/png leaf shows that one of the two img tags was embedded, and the related
    // part wraps the text alternatives together with it.
    EXPECT_EQ(o["tree"].toString(), QStringLiteral("multipart/related[multipart/alternative[text/plain,text/html],image/png]"));
    EXPECT_TRUE(o["cidok"].toBool());
    EXPECT_TRUE(o["headers"].toArray().contains(QStringLiteral("XTolvar_Signature_Insert")));

    const TSignatureInfo info = GetSignatureInfo(account);
    EXPECT_EQ(info.insertPosition, 1);
    EXPECT_TRUE(info.separator);
    EXPECT_TRUE(images.isEmpty()); // reading the settings wrote nothing

    const TSignature sig = LoadSignature(account);
    ASSERT_TRUE(sig.found);
    EXPECT_EQ(sig.plain.trimmed(), QStringLiteral("Anna"));
    // One entry for the one embedded picture; ASSERT, because images[0] is read next.
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(sig.html.contains(QUrl::fromLocalFile(images[0]).toString(QUrl::FullyEncoded)));
    EXPECT_FALSE(sig.html.contains(QStringLiteral("cid:")));
    QFile extracted(images[0]);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), tinyPng());
}

TEST_F(ComposeSignature, SettingsAndPlainOnlySignatures)
{
    // Neither header holds a usable value: the position "abc" reads as 0 and the separator "true"
    // reads as off.
    writeFile(SignatureFile(QStringLiteral("A")), "XTolvar_Signature_Insert: abc\r\nXTolvar_Signature_Separator: true\r\n"
                                                  "Content-Type: text/plain; charset=utf-8\r\n\r\nGruß\r\n");
    const TSignatureInfo info = GetSignatureInfo(QStringLiteral("A"));
    EXPECT_EQ(info.insertPosition, 0);
    EXPECT_FALSE(info.separator);
    const TSignature sig = LoadSignature(QStringLiteral("A"));
    EXPECT_TRUE(sig.found);
    EXPECT_TRUE(sig.html.isEmpty());
    // The page may carry the letter itself or its numeric entity; 223 is the code point of ß.
    EXPECT_TRUE(sig.plainPage.contains(QStringLiteral("Gruß")) || sig.plainPage.contains(QStringLiteral("Gru&#223;"))) << sig.plainPage.toStdString();

    // With no file saved for the account, the settings fall back to position 0 and loading reports
    // found as false.
    EXPECT_EQ(GetSignatureInfo(QStringLiteral("keine")).insertPosition, 0);
    EXPECT_FALSE(LoadSignature(QStringLiteral("keine")).found);

    ASSERT_TRUE(SaveSignature(QStringLiteral("B"), QStringLiteral("<p>ohne Bild</p>"), QStringLiteral("ohne Bild"), 0, false, {}));
    QFile f(SignatureFile(QStringLiteral("B")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Without pictures there is no multipart/related wrapper, only the two text forms.
    EXPECT_EQ(readWithPython(f.readAll())["tree"].toString(), QStringLiteral("multipart/alternative[text/plain,text/html]"));
}

// Accounts whose names differ only in characters some systems refuse in file names each keep a file of
// their own, under the name the account list shows and deletes.
TEST_F(ComposeSignature, EveryAccountNameHasItsOwnFile)
{
    // Replacing refused characters with, say, an underscore would turn both "Privat*" and
    // "Privat?" into "Privat_".
    const QString names[] = {QStringLiteral("Privat"), QStringLiteral("Privat*"), QStringLiteral("Privat?"),
                             QStringLiteral("a:b|c\"d"), QStringLiteral("a<b>c")};
    for (const QString &name : names)
        ASSERT_TRUE(SaveSignature(name, QStringLiteral("<p>x</p>"), QStringLiteral("Gruß ") + name, 0, false, {}));
    // Reading waits until all names are saved. Checked right after its own save, a shared file
    // would still hold the expected text; this way the later name's text would give the clash
    // away.
    for (const QString &name : names) {
        // The path is spelled out instead of asking SignatureFile, so the name on disk is pinned
        // as well.
        QFile f(QDir(root.root).filePath(QStringLiteral("Signature.") + name + QStringLiteral(".EML")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(LoadSignature(name).plain.trimmed(), QStringLiteral("Gruß ") + name) << name.toStdString();
    }
}

TEST(ComposeSpelling, GermanDictionaryUserWordsAndSkippedWords)
{
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    TSpellOptions o;
    o.dictDir = dir.filePath(QStringLiteral("Dict")); // nothing there: Debian's folder is used
    // User words go to the temporary folder, so the test neither sees nor changes a real user
    // dictionary.
    o.custDictDir = dir.filePath(QStringLiteral("Eigen"));
    TSpellChecker spell;
    ASSERT_TRUE(spell.Apply(o));
    EXPECT_TRUE(spell.DictionaryPath().endsWith(QStringLiteral("/de_DE")));
    EXPECT_TRUE(spell.Check(QStringLiteral("Straße")));
    // A refused word proves the dictionary is really consulted, because Check also returns true
    // for skipped words and when no dictionary is loaded.
    EXPECT_FALSE(spell.Check(QStringLiteral("Strase")));
    EXPECT_TRUE(spell.Suggest(QStringLiteral("Strase")).contains(QStringLiteral("Straße")));
    EXPECT_TRUE(spell.Check(QStringLiteral("XQZT")));     // capitals
    EXPECT_TRUE(spell.Check(QStringLiteral("abc123xy"))); // digits
    // Mixed case and no digits, so neither skip applies; it must be unknown first, or adding it
    // would prove nothing.
    EXPECT_FALSE(spell.Check(QStringLiteral("Tolvarix")));
    ASSERT_TRUE(spell.AddToUserDictionary(QStringLiteral("Tolvarix")));
    EXPECT_TRUE(spell.Check(QStringLiteral("Tolvarix")));

    // A new checker reads the user dictionary, unless it is switched off; the flags switch the skips off.
    TSpellChecker again;
    // The first checker is still alive here, so the added word must already be stored where a
    // second one finds it.
    ASSERT_TRUE(again.Apply(o));
    EXPECT_TRUE(again.Check(QStringLiteral("Tolvarix")));
    o.customDic = false;
    o.ignoreAllCaps = false;
    o.ignoreWordsWithNumbers = false;
    // Applying again to the same checker must also drop the user words it loaded a moment ago.
    ASSERT_TRUE(again.Apply(o));
    EXPECT_FALSE(again.Check(QStringLiteral("Tolvarix")));
    EXPECT_FALSE(again.Check(QStringLiteral("XQZT")));
    EXPECT_FALSE(again.Check(QStringLiteral("abc123xy")));
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
}

TEST(ComposeSpelling, OptionsDefaultsAndOneNoticeForAMissingDictionary)
{
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    Platform::IniFile ini(dir.filePath(QStringLiteral("Options9.ini")));
    TSpellOptions o = LoadSpellOptions(ini);
    EXPECT_EQ(o.selectedIndex, -1);
    EXPECT_TRUE(o.ignoreAllCaps && o.ignoreWordsWithNumbers && o.customDic);
    EXPECT_TRUE(o.dictDir.endsWith(QStringLiteral("Dict")));
    EXPECT_EQ(SpellDictionaryList().size(), 23);
    EXPECT_EQ(SpellDictionaryList().at(EffectiveDictionaryIndex(-1)).second, QStringLiteral("de_de_frami"));
    // The 23 entries run from 0 to 22, so 30 is out of range and gives the first entry, while -1
    // means no choice yet and resolves to a default.
    EXPECT_EQ(EffectiveDictionaryIndex(30), 0);
    // The second argument steers that default: with "English" the unset index becomes 4 instead of
    // the German entry.
    EXPECT_EQ(EffectiveDictionaryIndex(-1, QStringLiteral("English")), 4);
    EXPECT_EQ(DebianDictionaryName(QStringLiteral("de_de_frami")), QStringLiteral("de_DE"));
    EXPECT_EQ(DebianDictionaryName(QStringLiteral("da-dk")), QStringLiteral("da_DK"));
    o.selectedIndex = 7;
    SaveSpellOptions(ini, o);
    EXPECT_EQ(LoadSpellOptions(ini).selectedIndex, 7);

    // The record that the notice was shown is shared by all checkers, so an earlier failure
    // elsewhere could otherwise have used it up.
    TSpellChecker::ResetMissingNotice();
    o.selectedIndex = 22; // Luxembourgish: not installed here
    TSpellChecker spell;
    EXPECT_FALSE(spell.Apply(o));
    // The second attempt fails just the same but must not add another message.
    EXPECT_FALSE(spell.Apply(o));
    const auto notices = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("lb_LU")));
    EXPECT_TRUE(spell.Check(QStringLiteral("Strase"))); // not checked, but the user was told
}
