/*
 * Checks the way from LDIF text to contacts: ParseLdif turns text into entries, each a DN with
 * named lists of values, and ImportLdifEntries writes such entries into the address book. One test
 * reads a hand-made text, one takes a text from Python through both steps, and one feeds thousands
 * of damaged texts to the parser alone.
 */
#include "support/TestTime.h"
#include "contacts/Ldif.h"

#include "contacts/AddrDataBase.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

// Hand-written after RFC 2849: version line, comments (one folded), folded values, base64, a value by
// URL, options on an attribute, and a last record with no empty line after it.
TEST(Ldif, ParsesRfc2849Records)
{
    // A line starting with a space continues the one before, without the break and that space:
    // "Ma" and " x" give "Max". The same rule makes " noch Kommentar" part of the comment. The
    // doubled empty line must not yield a third entry.
    const QString text = "version: 1\r\n"
                         "# Adressbuch\r\n"
                         "#  fortgesetzter Kommentar\r\n"
                         " noch Kommentar\r\n"
                         "dn: cn=Max Meier,mail=m@x.de\r\n"
                         "cn:: TcO8bGxlciwgSMOkbnM=\r\n"
                         "givenname: Ma\r\n"
                         " x\r\n"
                         "description:< file:///etc/passwd\r\n"
                         "mail: m@x.de\r\n"
                         "mail: zwei@x.de\r\n"
                         "sn;lang-de: Meier\r\n"
                         "\r\n\r\n"
                         "dn: cn=Letzter\r\n"
                         "o: Firma";
    const ldapentryList entries = ParseLdif(text);
    ASSERT_EQ(entries.size(), 2);
    const ldapEntry &e = entries[0];
    EXPECT_EQ(e.DN, "cn=Max Meier,mail=m@x.de");
    // Attribute names are found whatever their case: "CN" finds "cn", and "givenName" finds
    // "givenname".
    EXPECT_EQ(e.GetAttributeValue("CN", 0), QString::fromUtf8("Müller, Häns"));
    EXPECT_EQ(e.GetAttributeValue("givenName", 0), "Max");
    // A value given by URL is dropped with its attribute, not fetched and not kept as an empty
    // string.
    EXPECT_EQ(e.GetAttribute("description"), nullptr);
    EXPECT_EQ(e.GetAttribute("mail")->Values, (QStringList{"m@x.de", "zwei@x.de"}));
    EXPECT_EQ(e.GetAttributeValue("sn", 0), "Meier");
    EXPECT_EQ(entries[1].GetAttributeValue("o", 0), "Firma");
    EXPECT_EQ(e.GetAttribute("version"), nullptr);
    ldapEntry x;
    // The DN has its own member, so "dn" is refused as an attribute name.
    EXPECT_THROW(x.AddAttributeValue("dn", "y"), ELDAP);
}

// A file written by Python's ldap3 (an outside writer) imports with ";", "," and a line break intact.
TEST(Ldif, ImportsWhatAnOutsideWriterWrote)
{
    CoreTestEnv env;
    States.GlobalAddressBook = false;
    QProcess py;
    // The LDIF strategy returns the request as text and needs no server. Backslashes pass through
    // two languages: four here are two in Python and one in the DN, where it escapes the comma.
    // The umlauts and line break in custom1 call for base64, and the 80 x make the value long
    // enough to fold.
    py.start("/usr/bin/python3",
             {"-c", "import sys\n"
                    "from ldap3 import Connection, LDIF\n"
                    "c = Connection(None, client_strategy=LDIF)\n"
                    "c.bind()\n"
                    "r = c.add('cn=Meier\\\\, Max,ou=x', attributes={'objectClass': ['inetOrgPerson'], 'cn': 'Meier, Max', 'sn': 'Meier; Sohn', 'givenName': 'Max',\n"
                    "  'mail': 'm@x.de', 'custom1': 'Zeile 1\\r\\nZeile 2 äöü ' + 'x' * 80, 'o': 'A, B; C', 'l': 'Köln'})\n"
                    "sys.stdout.buffer.write(r.encode('utf-8'))"});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    const QString ldif = QString::fromUtf8(py.readAllStandardOutput());
    // If the script fails, for instance because ldap3 is not installed, Python's own error text is
    // shown.
    ASSERT_TRUE(ldif.contains("dn:")) << py.readAllStandardError().constData();
    const ldapentryList entries = ParseLdif(ldif);
    ASSERT_EQ(entries.size(), 1);
    EnsureAddressBook();
    ASSERT_EQ(ImportLdifEntries(AddrDataBase, entries, "LDIF"), 1);
    auto item = FindContactById(AddrDataBase, 1, false);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->FN, "Meier, Max");
    EXPECT_EQ(item->N, "Meier; Sohn");
    EXPECT_EQ(item->FIRSTNAME, "Max");
    EXPECT_EQ(item->EMAIL1, "m@x.de");
    EXPECT_EQ(item->NOTE, QString::fromUtf8("Zeile 1\r\nZeile 2 äöü ") + QString(80, 'x'));
    EXPECT_EQ(item->ORG, "A, B; C");
    EXPECT_EQ(item->WORKTOWN, QString::fromUtf8("Köln"));
    EXPECT_EQ(item->GROUP, "LDIF");
    // Built from surname and first name, not copied from cn, which would give "Meier, Max".
    EXPECT_EQ(item->SAVEAS, "Meier; Sohn Max");
    FreeAddressBook();
}

TEST(Ldif, FuzzedInput)
{
    const QByteArray seed = "version: 1\ndn: cn=a\ncn:: w6Q=\n fold\n# c\nmail: a@b\nx:< http://x\n\n\ndn: b\no: c";
    // The fixed seed repeats the same 3000 inputs on every run, so a failure can be reproduced.
    QRandomGenerator rng(815);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seed;
        // The bound is drawn anew before each pass, giving between one and eight edits with a
        // leaning towards few.
        for (int e = 0; e < 1 + int(rng.bounded(8)); ++e) {
            // May equal the size, which means appending; the removal below has to skip that
            // position.
            const int at = int(rng.bounded(bytes.size() + 1));
            switch (rng.bounded(3)) {
            case 0: bytes.insert(at, char(rng.bounded(256))); break;
            case 1: if (at < bytes.size()) bytes.remove(at, 1 + int(rng.bounded(4))); break;
            // Inserts one of the five characters that steer the parser, which reaches its branches
            // more often than random bytes do.
            default: bytes.insert(at, ":\n <#"[rng.bounded(5)]); break;
            }
        }
        // The result is ignored: the test passes if no input crashes the parser or makes it throw.
        // Bytes that are not valid UTF-8 arrive as replacement characters.
        ParseLdif(QString::fromUtf8(bytes));
    }
    SUCCEED();
}
