/*
 * Checks how vCards are written and read and how they turn into address book contacts and back.
 * Cards come from byte strings, from objects filled in memory or from temporary files, and the
 * results are compared as line lists, single fields or saved bytes. Two tests also have Python's
 * vobject read the same files, so the reader is measured against an independent one; they need
 * /usr/bin/python3 with that module. The test that copies a card into the global address book sets
 * up a CoreTestEnv first and frees the book at its end.
 */
#include "support/TestTime.h"
#include "contacts/VCard.h"

#include "contacts/AddrDataBase.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

QStringList lines(const TmsVCard &card)
{
    return card.WriteLines();
}

// No result of LoadFromBytes is looked at, so a test with malformed input gets the card just as
// the reader left it.
TmsVCard read(const QByteArray &bytes)
{
    TmsVCard card;
    card.LoadFromBytes(bytes);
    return card;
}

} // namespace

TEST(VCard, WriterLines)
{
    // Fields left empty give no line, not even N.
    TmsVCard onlyFn;
    onlyFn.Identification.FormattedName = "Anna";
    EXPECT_EQ(lines(onlyFn), (QStringList{"BEGIN:VCARD", "VERSION:2.1", "FN:Anna", "END:VCARD"}));

    TmsVCard c;
    c.Identification.Name.FamilyName = "Meier";
    c.Identification.Name.GivenName = "Max";
    c.DeliveryInfo.Address1.Attributes = quint8(attr(msaHome));
    c.DeliveryInfo.Address1.Street = "Weg 1";
    c.DeliveryInfo.Address1.Locality = "Ort";
    // Slots 0 and 1 stay empty, so the writer has to skip empty slots instead of stopping at the
    // first one.
    c.TelecomInfo.Phone[2].Attributes = attr(mstHome) | attr(mstVoice);
    c.TelecomInfo.Phone[2].Number = "123";
    c.TelecomInfo.Email1.Address = "m@x.de";
    c.TelecomInfo.Email2 = {TmsEmailType::mseInternet, "z@x.de"};
    c.BusinessInfo.Title = "Dr.";
    // Both note lines end up in one quoted-printable value: "=" becomes "=3D" and the break
    // between the lines "=0D=0A", so {"a=b", "c"} is written as "a=3Db=0D=0Ac". The encoded note
    // is followed by an empty line, the "" in the expected list.
    c.ExplanatoryInfo.Comment = {"a=b", "c"};
    // URL2 is written even though URL1 is empty.
    c.ExplanatoryInfo.URL2 = "http://x.de";
    EXPECT_EQ(lines(c), (QStringList{"BEGIN:VCARD", "VERSION:2.1", "N:Meier;Max;;;", "ADR;HOME:;;Weg 1;Ort;;;",
                                     "TEL;HOME;VOICE:123", "EMAIL;:m@x.de", "EMAIL;INTERNET:z@x.de", "TITLE:Dr.",
                                     "NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=0D=0Ac", "", "URL:http://x.de", "END:VCARD"}));
}

TEST(VCard, ReaderCases)
{
    const TmsVCard a = read("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:first\r\n second\r\nTITLE:Chef\r\nURL:http://a\r\n"
                            "TEL;HOME;VOICE;PREF:1\r\ntel;work;fax:2\r\nemail;internet:x@y.de\r\nNICKNAME:nicht N\r\n"
                            "N:Fam;Vor\r\nitem1.EMAIL:gruppe@x.de\r\nEND:VCARD\r\n");
    // The second physical line starts with a space and therefore continues the note; it must not
    // become a property or a note line of its own.
    EXPECT_EQ(a.ExplanatoryInfo.Comment, QStringList{"first second"});
    EXPECT_EQ(a.BusinessInfo.Title, "Chef");
    EXPECT_EQ(a.BusinessInfo.Role, "");
    EXPECT_EQ(a.ExplanatoryInfo.URL1, "http://a");
    EXPECT_EQ(a.ExplanatoryInfo.URL2, "");
    // Phones fill the slots in the order of their lines, and every type parameter adds its bit.
    // The second number is written in lower case, so names and parameters have to match in any
    // letter case.
    EXPECT_EQ(a.TelecomInfo.Phone[0].Attributes, attr(mstHome) | attr(mstVoice) | attr(mstPreferred));
    EXPECT_EQ(a.TelecomInfo.Phone[1].Attributes, attr(mstWork) | attr(mstFax));
    EXPECT_EQ(a.TelecomInfo.Email1.EmailType, TmsEmailType::mseInternet);
    EXPECT_EQ(a.TelecomInfo.Email1.Address, "x@y.de");
    // The card's second mail line carries the group prefix "item1." and is not taken, so this slot
    // stays empty.
    EXPECT_EQ(a.TelecomInfo.Email2.Address, "");
    // "NICKNAME:nicht N" stands before the N line and must not be mistaken for it because of its
    // first letter.
    EXPECT_EQ(a.Identification.Name.FamilyName, "Fam");
    EXPECT_EQ(a.Identification.Name.GivenName, "Vor");

    // The note's final line break adds no line; a soft break of quoted-printable joins; "\;" is a semicolon.
    const TmsVCard b = read("BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=0D=0Ac=\r\nd=0D=0A\r\n\r\n"
                            "ORG:Firma \\; Co;Abteilung\r\nFN:Gr\xFC\xDF" "e\r\nEND:VCARD\r\n");
    EXPECT_EQ(b.ExplanatoryInfo.Comment, (QStringList{"a=b", "cd"}));
    EXPECT_EQ(b.BusinessInfo.Company.Name, "Firma ; Co");
    EXPECT_EQ(b.BusinessInfo.Company.AUnit, "Abteilung");
    // The FN line names no charset, so its bytes FC and DF are decoded to "ü" and "ß". The literal
    // is split before the "e" because "e" is a hex digit and would otherwise be drawn into the
    // escape \xDF.
    EXPECT_EQ(b.Identification.FormattedName, "Grüße"); // the system code page

    // Malformed lines never fail.
    const TmsVCard c = read("N\r\nADR;HOME\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=Z=\r\nEMAIL:\r\n");
    EXPECT_EQ(c.Identification.Name.FamilyName, "");
    // "=Z" is no valid escape and stays as text, while the "=" at the line end is dropped as a
    // soft break. The EMAIL line after it is not drawn into the note.
    EXPECT_EQ(c.ExplanatoryInfo.Comment, QStringList{"=Z"});
}

TEST(VCard, ContactRoundTripAndOutsideReader)
{
    // The values contain what a vCard has to escape or encode: semicolons, commas, a backslash,
    // line breaks, umlauts, and a euro sign, which Latin-1 lacks.
    TAddrItem item;
    item.N = "Müller; Lüdenscheid";
    item.FIRSTNAME = "Hans, Peter";
    item.FN = "Hans \\ Müller";
    item.HOMESTREET = "Hof 1\r\nHinterhaus";
    item.HOMETOWN = "Köln";
    item.WORKVOICE = "+49 1";
    item.EMAIL1 = "h@m.de";
    item.ORG = "A, B & C; GmbH";
    item.NOTE = "Zeile 1; mit Semikolon\r\nZeile 2, mit Komma\r\n€ 5";
    item.HOMEURL = "http://h.de";
    item.WORKURL = "http://w.de";
    QTemporaryDir dir;
    const QString path = dir.filePath("k.vcf");
    ASSERT_TRUE(CardFromContact(item).SaveToFile(path));

    TmsVCard card;
    ASSERT_TRUE(card.LoadFromFile(path));
    const TAddrItem back = ContactFromCard(card, "vCard");
    // FN is not in this list; it is compared on the card itself after the loop.
    for (auto field : {&TAddrItem::N, &TAddrItem::FIRSTNAME, &TAddrItem::HOMESTREET, &TAddrItem::HOMETOWN,
                       &TAddrItem::WORKVOICE, &TAddrItem::EMAIL1, &TAddrItem::ORG, &TAddrItem::NOTE, &TAddrItem::HOMEURL, &TAddrItem::WORKURL})
        EXPECT_EQ(back.*field, item.*field);
    EXPECT_EQ(card.Identification.FormattedName, item.FN);
    // A second round trip changes nothing (no note line grows).
    EXPECT_EQ(card.SaveToBytes(), CardFromContact(item).SaveToBytes());

    // Python opens the file in text mode, which turns CRLF into LF, so the "\r\n" expected in
    // street and note can only come from the encoded values. The result goes out as UTF-8 bytes
    // through sys.stdout.buffer, independent of the locale's encoding.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import sys, vobject\n"
                                        "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
                                        "out = [c.fn.value, c.n.value.family, c.n.value.given, c.adr.value.street,\n"
                                        "       c.adr.value.city, c.org.value[0], c.note.value, c.email.value]\n"
                                        "sys.stdout.buffer.write('|'.join(out).encode())",
                                  path});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              "Hans \\ Müller|Müller; Lüdenscheid|Hans, Peter|Hof 1\r\nHinterhaus|Köln|A, B & C; GmbH|"
              "Zeile 1; mit Semikolon\r\nZeile 2, mit Komma\r\n€ 5|h@m.de")
        << py.readAllStandardError().constData();
}

TEST(VCard, CopyIntoTheBookOncePerAddress)
{
    CoreTestEnv env;
    States.GlobalAddressBook = false;
    const TmsVCard card = read("BEGIN:VCARD\r\nN:Meier;Max\r\nADR;WORK;HOME:;;Weg 1;Ort;;1;DE\r\nTEL;WORK;CELL:9\r\n"
                               "EMAIL;INTERNET:m@x.de\r\nEND:VCARD\r\n");
    EXPECT_TRUE(CopyCardToAddressBook(card));
    // The same card again is refused, because its address is already in the book.
    EXPECT_FALSE(CopyCardToAddressBook(card));
    // The copied contact does not show in this count, so the lookup by id below is what proves the
    // copy.
    EXPECT_EQ(CountContacts(AddrDataBase), 0);
    auto item = FindContactById(AddrDataBase, 1, false);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GROUP, "vCard");
    // The card has no FN; the name is put together from the N parts, given name first.
    EXPECT_EQ(item->SAVEAS, "Max Meier");
    // The one address is typed WORK and HOME, so it has to fill both blocks.
    EXPECT_EQ(item->HOMESTREET, "Weg 1");
    EXPECT_EQ(item->WORKSTREET, "Weg 1");
    EXPECT_EQ(item->WORKCELL, "9");
    FreeAddressBook();
}

// Mutated cards must never crash the reader (run under AddressSanitizer in the checked build).
TEST(VCard, FuzzedInput)
{
    // The seed holds the harder forms: a charset parameter, an escaped semicolon, a
    // quoted-printable soft break and a folded base64 note, so that small edits land in their
    // decoders.
    const QByteArray seed = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:M\xC3\xBC;A\\;B\r\nADR;HOME;ENCODING=QUOTED-PRINTABLE:;;S=\r\n"
                            "=C3=9F;O\r\nTEL;HOME;VOICE:1\r\nEMAIL;INTERNET:a@b\r\nNOTE;ENCODING=BASE64:QUJD\r\n  RA==\r\n"
                            "URL:x\r\nEND:VCARD\r\n";
    // A fixed seed gives the same 3000 inputs on every run, so a failing round can be repeated.
    QRandomGenerator rng(4711);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seed;
        const int edits = 1 + int(rng.bounded(8));
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the last byte. That is fine for inserting at the end,
            // but the removal below has to exclude it.
            const int at = int(rng.bounded(bytes.size() + 1));
            switch (rng.bounded(4)) {
            case 0: bytes.insert(at, char(rng.bounded(256))); break;
            case 1: if (at < bytes.size()) bytes.remove(at, 1 + int(rng.bounded(4))); break;
            // Picks one of the six characters that carry vCard syntax: "=", CR, LF, ";", ":" and
            // backslash.
            case 2: bytes.insert(at, "=\r\n;:\\"[rng.bounded(6)]); break;
            // Repeats up to 10 bytes of the input. The input cannot become empty here: at most 8
            // edits remove at most 4 bytes each, 32 in all, and the seed is far longer.
            default: bytes.insert(at, bytes.mid(int(rng.bounded(bytes.size())), 10)); break;
            }
        }
        TmsVCard card;
        card.LoadFromBytes(bytes);
        // Saving too runs the writer over whatever the damaged input left in the card.
        card.SaveToBytes();
    }
    SUCCEED();
}

// Every TEL, ADR and EMAIL type of vCard 2.1 and 3.0 reaches the book: one small card per row, read by
// Python's vobject as well, whose value must stand in the field the row names.
TEST(VCard, EveryPhoneAddressAndMailTypeReachesTheBook)
{
    // tel, adr and email are the property names with their parameters, put before the colon as
    // they stand. telField names the one phone field that must receive the number.
    const struct
    {
        const char *version, *tel, *telField, *adr;
        // True when the address belongs in the WORK fields. Without a WORK type it goes to the
        // HOME fields, as for "ADR;DOM;PARCEL" or a plain "ADR".
        bool workBlock;
        const char *email;
    } rows[] = {
        {"2.1", "TEL;CELL", "HOMECELL", "ADR;HOME", false, "EMAIL;INTERNET"},
        {"2.1", "TEL;WORK;CELL", "WORKCELL", "ADR;WORK", true, "EMAIL;AOL"},
        {"2.1", "TEL;HOME;VOICE", "HOMEVOICE", "ADR;POSTAL", false, "EMAIL;X400"},
        {"2.1", "TEL;WORK;FAX", "WORKFAX", "ADR;DOM;PARCEL", false, "EMAIL;PREF;INTERNET"},
        {"2.1", "TEL;FAX", "HOMEFAX", "ADR;INTL;WORK", true, "EMAIL;CIS"},
        {"2.1", "TEL;HOME;VOICE;PREF", "HOMEVOICE", "ADR", false, "EMAIL"},
        {"2.1", "TEL;VOICE", "HOMEVOICE", "ADR;HOME;POSTAL", false, "EMAIL;IBMMAIL"},
        {"2.1", "TEL", "HOMEVOICE", "ADR;PARCEL", false, "EMAIL;MCIMAIL"},
        {"2.1", "TEL;PAGER", "HOMECELL", "ADR;HOME", false, "EMAIL;TLX"},
        {"2.1", "TEL;WORK", "WORKVOICE", "ADR;WORK", true, "EMAIL;ATTMAIL"},
        {"2.1", "TEL;WORK;MSG", "WORKVOICE", "ADR;WORK", true, "EMAIL;APPLELINK"},
        {"2.1", "TEL;CAR", "HOMEVOICE", "ADR", false, "EMAIL;EWORLD"},
        {"2.1", "TEL;ISDN", "HOMEVOICE", "ADR", false, "EMAIL;POWERSHARE"},
        {"2.1", "TEL;VIDEO", "HOMEVOICE", "ADR", false, "EMAIL;PRODIGY"},
        {"2.1", "TEL;MODEM", "HOMEVOICE", "ADR", false, "EMAIL;INTERNET"},
        {"2.1", "TEL;BBS", "HOMEVOICE", "ADR", false, "EMAIL;INTERNET"},
        {"3.0", "TEL;TYPE=CELL", "HOMECELL", "ADR;TYPE=HOME", false, "EMAIL;TYPE=INTERNET"},
        {"3.0", "TEL;TYPE=cell,voice", "HOMECELL", "ADR;TYPE=work,postal", true, "EMAIL;TYPE=INTERNET,HOME"},
        {"3.0", "TEL;TYPE=WORK,FAX", "WORKFAX", "ADR;TYPE=dom,intl", false, "EMAIL;TYPE=internet,work"},
        {"3.0", "TEL;TYPE=work;TYPE=voice", "WORKVOICE", "ADR;TYPE=parcel", false, "EMAIL;TYPE=INTERNET,PREF"},
        {"3.0", "TEL;TYPE=HOME,PREF,VOICE", "HOMEVOICE", "ADR;TYPE=HOME,PREF", false, "EMAIL;TYPE=X400"},
        {"3.0", "TEL;TYPE=work,cell", "WORKCELL", "ADR;TYPE=WORK", true, "EMAIL"},
        {"3.0", "TEL;TYPE=home,fax", "HOMEFAX", "ADR", false, "EMAIL;TYPE=internet"},
        {"3.0", "TEL;TYPE=pager", "HOMECELL", "ADR;TYPE=postal", false, "EMAIL;TYPE=INTERNET"},
        {"3.0", "TEL;TYPE=msg,work", "WORKVOICE", "ADR;TYPE=intl,home", false, "EMAIL;TYPE=INTERNET"},
        {"3.0", "TEL;TYPE=isdn,video,bbs,modem,car", "HOMEVOICE", "ADR", false, "EMAIL;TYPE=INTERNET"},
    };
    // Maps the names used in the rows to members. A misspelled telField makes at() throw, so it
    // cannot pass unnoticed.
    const std::map<QString, QString TAddrItem::*> phoneFields = {
        {"HOMEVOICE", &TAddrItem::HOMEVOICE}, {"HOMEFAX", &TAddrItem::HOMEFAX}, {"HOMECELL", &TAddrItem::HOMECELL},
        {"WORKVOICE", &TAddrItem::WORKVOICE}, {"WORKFAX", &TAddrItem::WORKFAX}, {"WORKCELL", &TAddrItem::WORKCELL}};
    QTemporaryDir dir;
    QStringList files;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &r = rows[i];
        const QString path = dir.filePath(QStringLiteral("k%1.vcf").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:%1\r\nN:Typ;Zeile %2\r\nFN:Zeile %2\r\n"
                               "%3:+49 30 %2\r\n%4:;;Weg %2;Ort;;1000%2;DE\r\n%5:z%2@example.org\r\nEND:VCARD\r\n")
                    .arg(QLatin1String(r.version))
                    .arg(i)
                    .arg(QLatin1String(r.tel), QLatin1String(r.adr), QLatin1String(r.email))
                    .toUtf8());
        f.close();
        files << path;
    }
    // vobject's reading: number, street and address of each card, one line a card.
    QProcess py;
    py.start("/usr/bin/python3", QStringList{"-c", "import sys, vobject\n"
                                                   "for p in sys.argv[1:]:\n"
                                                   "    c = vobject.readOne(open(p, encoding='utf-8').read())\n"
                                                   "    print('|'.join([c.tel.value, c.adr.value.street, c.email.value]))\n"}
                                     + files);
    ASSERT_TRUE(finishProcess(py, {}, 30000)) << "vobject reading the cards";
    // Output line i belongs to row i. Trimming removes the last line break, which would otherwise
    // add an empty entry and upset the size check that guards oracle[i].
    const QStringList oracle = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(oracle.size(), qsizetype(std::size(rows))) << py.readAllStandardError().constData();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &r = rows[i];
        const QStringList expected = oracle[i].split('|');
        TmsVCard card;
        ASSERT_TRUE(card.LoadFromFile(files[i]));
        const TAddrItem item = ContactFromCard(card, "vCard");
        const std::string where = std::string(r.version) + " " + r.tel + " / " + r.adr + " / " + r.email;
        EXPECT_EQ(item.*phoneFields.at(QLatin1String(r.telField)), expected[0]) << where;
        // The number may stand in one field only; a copy in any of the other five is an error.
        for (const auto &[name, field] : phoneFields) {
            if (name != QLatin1String(r.telField)) {
                EXPECT_EQ(item.*field, "") << where << " " << name.toStdString();
            }
        }
        EXPECT_EQ(r.workBlock ? item.WORKSTREET : item.HOMESTREET, expected[1]) << where;
        EXPECT_EQ(r.workBlock ? item.HOMESTREET : item.WORKSTREET, "") << where;
        EXPECT_EQ(item.EMAIL1, expected[2]) << where;
    }
}
