// Templates, text blocks and the dialogs' tags: the placeholders of a template are filled in one pass
// and escaped for HTML; text blocks never turn characters into "?"; tag values cannot add markup.
#include "ComposeFixtures.h"

#include "core/ServiceHook.h"
#include "core/unitGlobal.h"
#include "message/compose/TagBuilders.h"
#include "message/compose/Templates.h"
#include "message/compose/TextBlocks.h"

#include <gtest/gtest.h>

using namespace compose_fixtures;

TEST(ComposeTemplates, FilledInOnePassFromTheMessageHeader)
{
    QTemporaryDir dir;
    // The value of a [DEFAULT] line is not what gets inserted; the message supplies that, and a
    // key with an empty value, like TLeer, is left in the text. Gruss is stored as single bytes,
    // not UTF-8. Its literal is split before "e" because the compiler would otherwise read that
    // letter as a further digit of the hex escape \xdf.
    const QString ini = writeFile(dir.filePath("NkTemplate.ini"),
                                  "[DEFAULT]\r\nTSubject=Betreff\r\nTFromName=Name\r\nTFrom=Absender\r\nTDay=Tag\r\nTEOL=Zeile\r\n"
                                  "TLeer=\r\n[CUSTOM]\r\nGruss=Viele Gr\xfc\xdf" "e%TEOL%%Gruss%\r\n");
    const QString tpl = writeFile(dir.filePath("Antwort.txt"),
                                  QStringLiteral("%TSubject% und %TSubject%, %tsubject%, [%TFromName%] %TFrom%|%Gruss%|%TDay%|%TLeer%%TEOL%Ende")
                                      .toUtf8());
    // The sender has no display name, so "[%TFromName%]" must come out as "[]", and the date is a
    // Sunday, which gives "Sonntag" for %TDay%.
    const QByteArray message = "From: bob@example.org\r\nSubject: =?utf-8?q?Gr=C3=BC=C3=9Fe?= <b>x</b>\r\n"
                               "Date: Sun, 13 Dec 2026 10:00:00 +0000\r\n\r\nText\r\n";
    // Starts as true so that the check for false proves FillTemplate wrote the flag itself.
    bool missing = true;
    const QString text = FillTemplate(ini, tpl, message, &missing);
    EXPECT_FALSE(missing);
    // The leading line break is added by FillTemplate and is not in the template. The value of
    // Gruss brings its own %TEOL% and %Gruss%, and both must survive: a second pass would expand
    // the first and never finish with the second. %tsubject% stays because keys are
    // case-sensitive.
    EXPECT_EQ(text, QStringLiteral("\r\nGrüße <b>x</b> und Grüße <b>x</b>, %tsubject%, [] bob@example.org|Viele Grüße%TEOL%%Gruss%|"
                                   "Sonntag|%TLeer%\r\nEnde"));
    // As HTML for the editor: the subject's markup is text, line breaks are <BR>.
    EXPECT_EQ(TemplateTextToHtml(QStringLiteral("<b>x</b> & Anna <a@b.de>\r\nzwei")),
              QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; Anna &lt;a@b.de&gt;<BR>\r\nzwei"));

    EXPECT_EQ(FillTemplate(ini, dir.filePath("fehlt.txt"), message, &missing), QString());
    EXPECT_TRUE(missing);
    // Without an ini file the template comes out unchanged.
    EXPECT_EQ(FillTemplate(dir.filePath("keine.ini"), tpl, message).mid(2, 11), QStringLiteral("%TSubject% "));
}

// The answer template reads the placeholders as every other template: "%TTo%", "%TToAddress%" and
// "%TToName%" give the answered message's recipient list (never the one answered, whatever its Reply-To),
// "%TFrom…%" the one answered.
TEST(ComposeTemplates, AnAnswerTemplateReadsThePlaceholdersAsEveryTemplate)
{
    ScopedMailRoot root;
    QTemporaryDir data;
    qputenv("TOLVAR_DATA_DIR", data.path().toUtf8());
    // FillAnswerTemplate gets nothing but the message and has to find both files itself, so they
    // are written to the folder GetTemplateDir reports once the variable is set.
    const QString folder = GetTemplateDir();
    writeFile(folder + "NkTemplate.ini", "[DEFAULT]\r\nTToName=Name\r\nTToAddress=Adresse\r\nTTo=An\r\nTFromName=Von\r\n"
                                         "TFrom=Absender\r\n");
    writeFile(folder + "Nachricht antworten.txt", "Hallo %TFromName% (%TFrom%)\r\n%TTo% | %TToAddress% | %TToName%");
    const struct { const char *name; QByteArray message; } rows[] = {
        {"From", "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <joerg@example.org>\r\nTo: Ich <ich@example.org>, anna@example.org\r\n"
                 "Subject: Frage\r\n\r\nText\r\n"},
        {"Reply-To", "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <joerg@example.org>\r\nReply-To: liste@example.org\r\n"
                     "To: Ich <ich@example.org>, anna@example.org\r\nSubject: Frage\r\n\r\nText\r\n"},
    };
    // The list is already escaped because FillAnswerTemplate returns HTML for the editor, not
    // plain text.
    const QString list = QStringLiteral("Ich &lt;ich@example.org&gt;, anna@example.org");
    for (const auto &row : rows)
        EXPECT_EQ(FillAnswerTemplate(row.message).toStdString(),
                  (QStringLiteral("<BR>\r\nHallo Jörg Müller (Jörg Müller &lt;joerg@example.org&gt;)<BR>\r\n") + list + " | " + list
                   + " | " + list)
                      .toStdString())
            << row.name;
    // Later tests in this process must not inherit a path whose temporary folder is deleted here.
    // An ASSERT above would return early and skip this line.
    qunsetenv("TOLVAR_DATA_DIR");
}

// Keys are found at a '%' whatever their number: a name may hold '%' itself, where two keys start at
// one place the earlier in the list wins, and a '%' that starts no key stays.
TEST(ComposeTemplates, KeysWithPercentSignsAndManyPlaceholders)
{
    QTemporaryDir dir;
    TPatterns patterns(dir.filePath("keine.ini"), QByteArray());
    auto add = [&](const QString &name, const QString &value) {
        patterns.Items.append({name + u'=' + value, name, value, u'%' + name + u'%', QStringLiteral("CUSTOM")});
    };
    // The order matters. In "%a%b%" both "%a%b%" and "%a%" match at position 0, and "a%b" wins as
    // the earlier entry. In "%a%c%" only "%a%" fits, leaving "Ac%". The second "a" is never
    // reached, so "A2" must not appear.
    add("a%b", "AB");
    add("a", "A");
    add("b", "B");
    add("a", "A2");
    add("x%", "X");
    const struct
    {
        // In "%%a%%" the first '%' starts no key and is copied, "%a%" becomes "A", and the last
        // '%' stays, giving "%A%".
        const char *in, *out;
    } cases[] = {
        {"%a%b%", "AB"},          {"%a%c%", "Ac%"},     {"%b%%a%", "BA"},          {"100% %b% %%", "100% B %%"},
        {"%x%%", "X"},            {"%x%", "%x%"},       {"%a", "%a"},              {"", ""},
        {"%%a%%", "%A%"},         {"%A%", "%A%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(patterns.ReplaceAll(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Five thousand placeholders of the user's, each used once, between stray '%' signs.
    TPatterns many(dir.filePath("keine.ini"), QByteArray());
    QString text, expected;
    for (int n = 0; n < 5000; ++n) {
        const QString name = QStringLiteral("Feld%1").arg(n);
        many.Items.append({QString(), name, QStringLiteral("Wert %1").arg(n), u'%' + name + u'%', QStringLiteral("CUSTOM")});
    }
    // Uses every seventh key from Feld4999 down to Feld1, 715 in all, in the reverse of the list's
    // order, so a search that relies on list order would fail.
    for (int n = 4999; n >= 0; n -= 7) {
        text += QStringLiteral("%Feld%1% 5% ").arg(n);
        expected += QStringLiteral("Wert %1 5% ").arg(n);
    }
    EXPECT_EQ(many.ReplaceAll(text), expected);
}

TEST(ComposeTemplates, ListingAndReceipt)
{
    ScopedMailRoot root;
    QTemporaryDir data;
    qputenv("TOLVAR_DATA_DIR", data.path().toUtf8());
    const QString folder = GetTemplateDir();
    writeFile(folder + "Standard.txt", "x");
    writeFile(folder + "Leer.txt", "");
    writeFile(folder + "Gross.TXT", "x");
    // The empty file is left out of the listing, and so is the one whose extension is in capitals.
    EXPECT_EQ(ListTemplateNames(folder, false), QStringList{QStringLiteral("Standard")});
    // Case is ignored in the template's name but not in its extension.
    EXPECT_TRUE(TemplateExists(QStringLiteral("standard")));
    EXPECT_FALSE(TemplateExists(QStringLiteral("Gross")));

    TKonto k;
    k.SignOn = QStringLiteral("Anna <Chefin>");
    k.Address = QStringLiteral("anna@tolvar.test");
    const QString receipt = GenerateReceiptText(QByteArray(), k);
    EXPECT_TRUE(receipt.contains(QStringLiteral("Anna &lt;Chefin&gt;&lt;anna@tolvar.test&gt;."))) << receipt.toStdString();
    qunsetenv("TOLVAR_DATA_DIR");
}

TEST(ComposeTextBlocks, NewWithAnExistingNameAsksAndEightBitIsKept)
{
    QTemporaryDir dir;
    TTextBlocks blocks(dir.filePath(QStringLiteral("TextBauStein.da1")));
    using R = TTextBlocks::SaveResult;
    // The '&' is dropped from the name before storing, so this block is saved as "Gruß" and the
    // next call collides with it. The euro sign is accepted, which plain Latin-1 could not hold.
    EXPECT_EQ(blocks.Save({}, QStringLiteral("Gr&uß"), QStringLiteral("Viele Grüße, 5 €\r\nAnna")), R::Saved);
    EXPECT_EQ(blocks.Save({}, QStringLiteral("Gruß"), QStringLiteral("anders")), R::NameExists);
    EXPECT_EQ(blocks.Save({}, QStringLiteral("Ω"), QStringLiteral("x")), R::NotRepresentable);
    EXPECT_EQ(blocks.Save({}, QStringLiteral("Neu"), QStringLiteral("Привет")), R::NotRepresentable);
    EXPECT_EQ(TTextBlocks::Unrepresentable(QStringLiteral("aПрΩ€")), QStringLiteral("ПрΩ"));
    EXPECT_EQ(blocks.Save({}, QString(), QStringLiteral("x")), R::EmptyName);
    EXPECT_EQ(blocks.Save({}, QStringLiteral("x"), QString()), R::EmptyText);
    QList<TTextBlock> list = blocks.Load();
    // One block proves that none of the refused saves above left anything in the file.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, QStringLiteral("Gruß"));
    EXPECT_EQ(list[0].text, QStringLiteral("Viele Grüße, 5 €\r\nAnna"));

    // Agreed to replace: still one block, with the new text; renaming onto another name asks too.
    EXPECT_EQ(blocks.Save({}, QStringLiteral("Gruß"), QStringLiteral("anders"), true), R::Saved);
    EXPECT_EQ(blocks.Save({}, QStringLiteral("Zweiter"), QStringLiteral("zwei")), R::Saved);
    // The first argument names the block being edited; an empty one means a new block.
    EXPECT_EQ(blocks.Save(QStringLiteral("Zweiter"), QStringLiteral("Gruß"), QStringLiteral("drei")), R::NameExists);
    EXPECT_EQ(blocks.Save(QStringLiteral("Zweiter"), QStringLiteral("Gruß"), QStringLiteral("drei"), true), R::Saved);
    list = blocks.Load();
    // Renaming onto an existing name with consent merges the two: "Zweiter" is gone and "Gruß" has
    // its text.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].text, QStringLiteral("drei"));
    EXPECT_TRUE(blocks.Delete(QStringLiteral("Gruß")));
    EXPECT_TRUE(blocks.Load().isEmpty());

    // The dots mean something was cut, either at the first line break, however short that line is,
    // or after 50 characters.
    EXPECT_EQ(TTextBlocks::ListText(QStringLiteral("kurz\n") + QString(60, u'x')), QStringLiteral("kurz..."));
    EXPECT_EQ(TTextBlocks::ListText(QString(60, u'y')), QString(50, u'y') + QStringLiteral("..."));
    EXPECT_EQ(TTextBlocks::ListText(QStringLiteral("kurz")), QStringLiteral("kurz"));
}

TEST(ComposeTags, LinkAndPictureValuesAreEscaped)
{
    EXPECT_EQ(BuildHyperlinkHtml(QStringLiteral("https://example.org/?a=1&b=\"2\""), QStringLiteral("<script>x</script>")),
              QStringLiteral("<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">&lt;script&gt;x&lt;/script&gt;</a>"));
    // Without a link text the address itself is shown.
    EXPECT_EQ(BuildHyperlinkHtml(QStringLiteral("mailto:a@b.de"), QString()), QStringLiteral("<a href=\"mailto:a@b.de\">mailto:a@b.de</a>"));

    QTemporaryDir dir;
    const QString pic = writeFile(dir.filePath(QStringLiteral("Bild \"1\".png")), tinyPng());
    // Full encoding turns the quotes in the file name into %22, so they cannot end the src
    // attribute.
    const QString url = QUrl::fromLocalFile(pic).toString(QUrl::FullyEncoded);
    // Size 1 gives a width of 60%, while size 3 below writes no width or height at all. A picture
    // file that does not exist gives an empty string instead of a tag.
    EXPECT_EQ(BuildImageTagHtml(QStringLiteral("a\"b"), pic, 1),
              QStringLiteral("<img alt=\"a&quot;b\" src=\"%1\" width=\"60%\" height=\"auto\">").arg(url));
    EXPECT_EQ(BuildImageTagHtml(QStringLiteral("x"), pic, 3), QStringLiteral("<img alt=\"x\" src=\"%1\">").arg(url));
    EXPECT_EQ(BuildImageTagHtml(QStringLiteral("x"), dir.filePath(QStringLiteral("weg.png")), 0), QString());
    EXPECT_EQ(ImageSizeCaption(2), QStringLiteral("Groß: (90%)\r\n"));
}

// "Mit Vorlage antworten" without the answer template says which file is missing.
TEST(ComposeTemplates, AMissingAnswerTemplateIsNamed)
{
    ScopedHeadlessServices services;
    const QString file = GetTemplateDir() + QStringLiteral("Nachricht antworten.txt");
    // The result is ignored on purpose: whether or not the file was there, it is absent
    // afterwards.
    QFile::remove(file);
    EXPECT_EQ(FillAnswerTemplate("From: bob@example.org\r\nSubject: Frage\r\n\r\nText\r\n"), QString());
    const auto shown = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Datei %1 fehlt").arg(QDir::toNativeSeparators(file)));
}
