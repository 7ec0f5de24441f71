// The IMAP settings file: name mapping, typed values and their defaults, the number format, the
// atomic save, a damaged file, and names that no mapping makes valid.
#include "support/TestTime.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "transport/ImapParser.h"
#include "transport/imap/IMAPSettings.h"

#include <QFile>
#include <QProcess>
#include <QLocale>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened reads as empty, so a positive contains check on its content fails
// instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed when the helper returns, so the bytes are on disk before a TXMLConfig opens
// the same path. ASSERT_TRUE needs a function returning void, and a failure here leaves the
// helper, not the calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// A name has two mapped forms. The element form replaces characters, so the brackets of
// [Gmail]/Wichtig become underscores and its slash a dot, and a leading digit gets the _NUMAFFIX_
// prefix. The section form leaves harmless names alike but writes these two as _TLVX_ and two hex
// digits per byte: the 5 characters of Tom's give 10 digits.
TEST(ImapSettings, NameMapping)
{
    struct Case { const char *in; const char *element; const char *section; };
    const Case cases[] = {
        {"Mein Konto", "Mein_Konto", "Mein_Konto"},
        {"anna@tolvar.test", "anna_tolvar.test", "anna_tolvar.test"},
        {"[Gmail]/Wichtig", "_Gmail_.Wichtig", "_TLVX_5b476d61696c5d2f57696368746967"},
        {"Tom's", "_TLVX_546f6d2773", "_TLVX_546f6d2773"},
        {"2024 Belege", "_NUMAFFIX_2024_Belege", "_TLVX_323032342042656c656765"},
        {"Entwürfe", "Entwürfe", "Entwürfe"},
    };
    // Both sides are converted from UTF-8, since Entwürfe has to pass through unchanged and a
    // Latin-1 conversion would turn its umlaut into two characters.
    for (const Case &c : cases) {
        EXPECT_EQ(TXMLConfig::MapElementName(QString::fromUtf8(c.in)), QString::fromUtf8(c.element)) << c.in;
        EXPECT_EQ(TXMLConfig::MapSectionName(QString::fromUtf8(c.in)), QString::fromUtf8(c.section)) << c.in;
    }
    // Digits, dots and hyphens are allowed after the first character, which must be a letter or an
    // underscore: a.b-c is valid, while 1a and -x in the next list are not.
    for (const char *ok : {"a", "_x", "Entwürfe", "a.b-c", "_NUMAFFIX_1"})
        EXPECT_TRUE(TXMLConfig::IsValidXmlName(QString::fromUtf8(ok))) << ok;
    for (const char *bad : {"", "1a", "a b", "a&b", "Tom's", "a(1)", "-x", "a,b"})
        EXPECT_FALSE(TXMLConfig::IsValidXmlName(QString::fromUtf8(bad))) << bad;
}

// Values are written by one TXMLConfig, checked as raw bytes in the file and then read by a second
// object, so nothing can pass merely because it is still in memory.
TEST(ImapSettings, TextAttributesDefaultsAndNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMAPOpt.xml"));
    {
        TXMLConfig c(path);
        EXPECT_TRUE(c.modified()); // a new root
        // The last argument names the element and the one before it the attribute. Here both are
        // LocalTrash and the group is empty, so the value becomes the element's text, with false
        // stored as 0.
        EXPECT_TRUE(c.WriteBool(QStringLiteral("anna@x.de"), QString(), false, QStringLiteral("LocalTrash"), QStringLiteral("LocalTrash")));
        EXPECT_TRUE(c.WriteString(QStringLiteral("anna@x.de"), kMailboxesGroup, QStringLiteral("INBOX.2024 Belege"),
                                  QStringLiteral("Mailbox"), QStringLiteral("2024 Belege")));
        // 5 lies outside the range the program uses on purpose: it is stored as it is, and
        // IMAPReadSyncStatus below has to bring it down to 1.
        EXPECT_TRUE(c.WriteInteger(QStringLiteral("anna@x.de"), kMailboxesGroup, 5, QStringLiteral("SyncStatus"), QStringLiteral("2024 Belege")));
        EXPECT_TRUE(c.WriteFloat(QStringLiteral("anna@x.de"), kMailboxesGroup, 46000.25, QStringLiteral("Last"), QStringLiteral("2024 Belege")));
        ASSERT_TRUE(c.Flush());
        // Flush clears the modified flag that the new root had set.
        EXPECT_FALSE(c.modified());
    }
    const QByteArray xml = readAll(path);
    EXPECT_TRUE(xml.contains("<Configuration>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<anna_x.de>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<LocalTrash>0</LocalTrash>")) << xml.constData();
    // The element name is mapped, but the Mailbox value keeps its space and dot, which is how the
    // server name survives. The expected text stops after Last, so it fits whether or not more
    // follows in the tag.
    EXPECT_TRUE(xml.contains("<_NUMAFFIX_2024_Belege Mailbox=\"INBOX.2024 Belege\" SyncStatus=\"5\" Last=\"46000.25\""))
        << xml.constData();

    TXMLConfig c(path);
    // The default is the opposite of the stored value, so false can only come from the file.
    // LocalSent in the next check was not written and has to give its default.
    EXPECT_FALSE(c.ReadBool(QStringLiteral("anna@x.de"), QString(), true, QStringLiteral("LocalTrash"), QStringLiteral("LocalTrash")));
    EXPECT_TRUE(c.ReadBool(QStringLiteral("anna@x.de"), QString(), true, QStringLiteral("LocalSent"), QStringLiteral("LocalSent")));
    EXPECT_EQ(c.ReadString(QStringLiteral("anna@x.de"), kMailboxesGroup, QString(), QStringLiteral("Mailbox"), QStringLiteral("2024 Belege")),
              QStringLiteral("INBOX.2024 Belege"));
    // The element exists but has no Active attribute, and that alone must give the default. The
    // read of niemand below covers a section that is missing altogether.
    EXPECT_EQ(c.ReadString(QStringLiteral("anna@x.de"), kMailboxesGroup, QStringLiteral("dflt"), QStringLiteral("Active"), QStringLiteral("2024 Belege")),
              QStringLiteral("dflt"));
    EXPECT_DOUBLE_EQ(c.ReadFloat(QStringLiteral("anna@x.de"), kMailboxesGroup, 0, QStringLiteral("Last"), QStringLiteral("2024 Belege")), 46000.25);
    EXPECT_EQ(c.ReadString(QStringLiteral("niemand"), QString(), QStringLiteral("d"), QStringLiteral("x"), QStringLiteral("x")), QStringLiteral("d"));

    // A stored SyncStatus above 1 reads as whole messages.
    IMAPXMLConfig = &c;
    EXPECT_EQ(IMAPReadSyncStatus(QStringLiteral("anna@x.de"), QStringLiteral("2024 Belege")), 1);
    // The global points at a local object and must be cleared before that object goes out of
    // scope, or later users would follow a dangling pointer.
    IMAPXMLConfig = nullptr;
}

TEST(ImapSettings, LocaleCommaAndBadNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMAPOpt.xml"));
    // Written by hand to hold what WriteFloat does not produce: a decimal comma in Last and a
    // SyncStatus that is no number.
    writeAll(path, "<?xml version=\"1.0\"?>\n<Configuration><K><Mailboxes><Box Last=\"45000,5\" SyncStatus=\"x\"/></Mailboxes>"
                   "<Protocol>ja</Protocol></K></Configuration>\n");
    // A default-constructed QLocale takes the current default, so this keeps the setting to be
    // restored after the flush.
    const QLocale saved;
    // German uses the decimal comma, so a writer that followed the locale would store 0,5 and the
    // check for 0.5 below would fail.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TXMLConfig c(path);
    EXPECT_DOUBLE_EQ(c.ReadFloat(QStringLiteral("K"), kMailboxesGroup, 0, QStringLiteral("Last"), QStringLiteral("Box")), 45000.5);
    // The default of 0 stands in for a missing value, not for an unreadable one: the text x
    // throws, and callers have to handle that.
    EXPECT_THROW(c.ReadInteger(QStringLiteral("K"), kMailboxesGroup, 0, QStringLiteral("SyncStatus"), QStringLiteral("Box")), std::invalid_argument);
    ASSERT_TRUE(c.WriteFloat(QStringLiteral("K"), kMailboxesGroup, 0.5, QStringLiteral("Last"), QStringLiteral("Box")));
    ASSERT_TRUE(c.Flush());
    QLocale::setDefault(saved);
    // The file keeps the decimal point whatever the locale, and reading takes both forms: 45000,5
    // was read as 45000.5 above.
    EXPECT_TRUE(readAll(path).contains("Last=\"0.5\"")) << readAll(path).constData();
    // The accessors keep the default where a stored value is no number.
    IMAPXMLConfig = &c;
    EXPECT_EQ(IMAPReadSyncStatus(QStringLiteral("K"), QStringLiteral("Box")), 0);
    IMAPXMLConfig = nullptr;
}

// Mailbox names that are no XML names keep settings of their own, with no box, and the file stays
// readable by any XML parser; names of the old mapping read as before.
TEST(ImapSettings, EveryMailboxNameKeepsItsSettings)
{
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMAPOpt.xml"));
    // Freunde & Familie and Freunde_&_Familie differ just in space and underscore. Turning spaces
    // into underscores before the name is encoded would give both the same element, and one would
    // overwrite the other's settings.
    const QStringList names = {QStringLiteral("Arbeit"), QStringLiteral("Freunde & Familie"), QStringLiteral("Rechnungen (alt)"),
                               QStringLiteral("Tom's"), QStringLiteral("A&B (alt)"), QStringLiteral("Freunde_&_Familie")};
    {
        TXMLConfig c(path);
        for (const QString &n : names)
            ASSERT_TRUE(c.WriteString(QStringLiteral("K"), kMailboxesGroup, "INBOX." + n, QStringLiteral("Mailbox"), n)) << n.toStdString();
        ASSERT_TRUE(c.Flush());
    }
    // The headless services record message boxes instead of showing them, so an empty list means
    // that no name led to one.
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
    QProcess py;
    // An independent parser rejects the whole file if a single element name is malformed. It then
    // counts the children of K/Mailboxes, so two names sharing an element would give 5 instead of
    // 6.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys, xml.etree.ElementTree as E; "
                                                   "print(len(E.parse(sys.argv[1]).getroot().find('K/Mailboxes')))"),
              path});
    ASSERT_TRUE(finishProcess(py, {}, 10000));
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray::number(names.size())) << py.readAllStandardError().constData();
    TXMLConfig again(path);
    for (const QString &n : names)
        EXPECT_EQ(again.ReadString(QStringLiteral("K"), kMailboxesGroup, QString(), QStringLiteral("Mailbox"), n), "INBOX." + n)
            << n.toStdString();
}

TEST(ImapSettings, DamagedFileIsPutAsideAndEraseSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMAPOpt.xml"));
    // Neither element is closed, so the file can't be parsed.
    writeAll(path, "<Configuration><K>");
    {
        TXMLConfig c(path);
        // With the damaged content put aside the configuration starts empty, so reads give their
        // defaults and the writes below work as on a new file.
        EXPECT_EQ(c.ReadString(QStringLiteral("K"), QString(), QStringLiteral("d"), QStringLiteral("Protocol"), QStringLiteral("Protocol")),
                  QStringLiteral("d"));
        ASSERT_TRUE(c.WriteBool(QStringLiteral("Mein Konto"), QString(), true, QStringLiteral("Protocol"), QStringLiteral("Protocol")));
        ASSERT_TRUE(c.WriteBool(QStringLiteral("Zweites"), QString(), true, QStringLiteral("Protocol"), QStringLiteral("Protocol")));
        // The plain name is passed, and the mapped element Mein_Konto is what has to go. There is
        // no Flush in this block: the changes must be in the file once the object is gone.
        c.EraseSection(QStringLiteral("Mein Konto"));
    }
    // The damaged file is kept byte for byte under .bad, so its content can still be recovered by
    // hand.
    EXPECT_EQ(readAll(path + QStringLiteral(".bad")), QByteArray("<Configuration><K>"));
    const QByteArray xml = readAll(path);
    EXPECT_FALSE(xml.contains("Mein_Konto")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Zweites>")) << xml.constData();
    // A save must not leave its temporary file behind.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

TEST(ImapSettings, SpecialFolderNames)
{
    struct Case { const char *server; const char *display; const char *expected; };
    const Case cases[] = {
        {"INBOX", "INBOX", "Posteingang"},
        {"Sent Items", "Sent Items", "gesendete Mails"},
        {"INBOX.Drafts", "INBOX.Drafts", "Entwurf"},
        {"Trash", "Trash", "gelöschte Mails"},
        {"INBOX.Projekte", "INBOX.Projekte", "Projekte"},
        {"Archiv", "Archiv", "Archiv"},
    };
    // The display name is changed in place. INBOX.Drafts loses its prefix and gets the German
    // name, INBOX.Projekte just loses the prefix, and Archiv matches no special folder and stays
    // as it is.
    for (const Case &c : cases) {
        TMBOXProperty e;
        e.ServerName = QString::fromUtf8(c.server);
        e.DisplayName = QString::fromUtf8(c.display);
        IMAPApplySpecialFolderName(nullptr, e);
        EXPECT_EQ(e.DisplayName, QString::fromUtf8(c.expected)) << c.server;
    }
    // Two mailboxes of the sent kind: the second keeps its server name.
    TMBOXProperty second;
    second.ServerName = second.DisplayName = QStringLiteral("Sent Items");
    // The list holds the names already taken. As gesendete Mails is among them, renaming this
    // mailbox too would give two folders of the same name.
    IMAPApplySpecialFolderName(nullptr, second, {QStringLiteral("Posteingang"), QStringLiteral("gesendete Mails")});
    EXPECT_EQ(second.DisplayName, QStringLiteral("Sent Items"));

    // With renaming switched off even INBOX keeps its name. The flag is global, so it is set back
    // to true below for the following checks and tests.
    States.ImapRename = false;
    TMBOXProperty e;
    e.ServerName = e.DisplayName = QStringLiteral("INBOX");
    IMAPApplySpecialFolderName(nullptr, e);
    EXPECT_EQ(e.DisplayName, QStringLiteral("INBOX"));
    States.ImapRename = true;
    EXPECT_EQ(IMAPDisplayNameOf(QStringLiteral("[Gmail]/Gesendet")), QStringLiteral("Gesendet"));
    EXPECT_EQ(IMAPDisplayNameOf(QStringLiteral("[Google Mail]/Alle")), QStringLiteral("Alle"));
}

TEST(ImapSettings, MailboxFileNamesStayInTheMailFolder)
{
    QTemporaryDir dir;
    // Both globals decide where GetMailRootFolder points, so they are saved here and put back at
    // the end for the tests that follow.
    const QString savedBase = UserBaseFolder, savedUser = UserFolderName;
    UserBaseFolder = dir.path() + QLatin1Char('/');
    UserFolderName = QStringLiteral("Mails");
    const QString root = GetMailRootFolder();
    QDir().mkpath(root);
    // Covers climbing out with dots, both kinds of slash, the colon, a non-ASCII letter, and names
    // made up of nothing but dots or a separator.
    for (const char *name : {"../../etc/passwd", "Eltern/Kind", "Eltern.Kind", "a\\b:c", "Entwürfe", "..", "/"}) {
        const QString base = IMAPMailboxStoreBase(QStringLiteral("anna@x.de"), QStringLiteral("imap.x.de"), QString::fromUtf8(name));
        EXPECT_FALSE(base.contains(QLatin1Char('/')) || base.contains(QLatin1Char('\\'))) << name << " -> " << base.toStdString();
        const QFileInfo file(root + base + QStringLiteral(".ms1"));
        // Compares the resolved folder, not just the characters of the name, so a base that led
        // out of the mail folder would show here. The root has to end in a slash for this joining
        // to work.
        EXPECT_EQ(file.absoluteDir().absolutePath(), QDir(root).absolutePath()) << name;
        EXPECT_TRUE(base.startsWith(QStringLiteral("anna@x.de.imap.x.de_"))) << base.toStdString();
    }
    UserBaseFolder = savedBase;
    UserFolderName = savedUser;
}

TEST(ImapSettings, MailboxNamesNoFileCanHoldGetAShortUniqueFile)
{
    QTemporaryDir dir;
    const QString savedBase = UserBaseFolder, savedUser = UserFolderName;
    UserBaseFolder = dir.path() + QLatin1Char('/');
    UserFolderName = QStringLiteral("Mails");
    const QString root = GetMailRootFolder();
    QDir().mkpath(root);
    const QString longName = QString(300, QLatin1Char('x'));
    // Length counts in bytes, not characters: 130 umlauts take 260 bytes in UTF-8, above the 255
    // that common file systems allow for a name. The last entry has 200 bytes of umlauts and then
    // 4-byte characters, so a careless cut could fall inside one of them.
    const QList<QString> names = {
        decodeMailboxName("Ab&AAA-lage"),                     // a NUL through modified UTF-7
        longName, longName + QStringLiteral("y"),             // the same first 240 characters
        QString(130, QChar(0xe4)), QString(130, QChar(0xe4)) + QStringLiteral("b"),
        QString(100, QChar(0xe4)) + QStringLiteral("\U0001F642").repeated(40), // never half a character
    };
    // Makes sure that the decoder really delivers the NUL; otherwise the first name would be an
    // ordinary one and prove nothing.
    ASSERT_TRUE(names[0].contains(QChar(0)));
    QStringList bases;
    for (const QString &name : names) {
        const QString base = IMAPMailboxStoreBase(QStringLiteral("anna@x.de"), QStringLiteral("imap.x.de"), IMAPDisplayNameOf(name));
        EXPECT_TRUE(base.startsWith(QStringLiteral("anna@x.de.imap.x.de_"))) << base.toStdString();
        EXPECT_FALSE(base.contains(QChar(0)));
        // Checked before the base is added, so it is compared with those of the earlier names.
        // Names that differ just after the cut must still get files of their own.
        EXPECT_FALSE(bases.contains(base)) << base.toStdString();
        bases << base;
        // The folder and its index can be made and are found again under that name.
        for (const char *ext : {".ms1", ".idx"}) {
            // Opening for writing creates the file, which shows that the base still fits with its
            // four-character extension. The .ms1 files stay for the listing below.
            QFile file(root + base + QLatin1String(ext));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << base.toStdString() << ext << ": " << file.errorString().toStdString();
        }
    }
    // The NUL is simply dropped, and this short name gets no further addition to make it unique.
    EXPECT_EQ(bases[0], QStringLiteral("anna@x.de.imap.x.de_Ablage"));
    // What the file system holds, listed by an outside reader.
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                         QStringLiteral("import os, sys\nfor n in sorted(os.listdir(sys.argv[1])):\n"
                                                        "    if n.endswith('.ms1'): print(n[:-4])"),
                                         root});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    QStringList listed = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList expected = bases;
    // Python and Qt may order non-ASCII names differently, so both lists are sorted the same way
    // before they are compared.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    UserBaseFolder = savedBase;
    UserFolderName = savedUser;
}

TEST(ImapSettings, HardMailboxNamesReadBackTheirServerName)
{
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMAPOpt.xml"));
    // Server names as a server may list them, and the display names made of them.
    const QStringList servers = {decodeMailboxName("Ab&AAA-lage"), QString(300, QLatin1Char('x')), QString(130, QChar(0xe4)),
                                 QStringLiteral("Tab\tund\r\nZeile"), QStringLiteral("_TLVX_41")};
    {
        TXMLConfig c(path);
        // The display name is the key and the server name the value. The hard cases are a NUL,
        // which XML can't hold, tabs and line breaks, which a parser turns into spaces in a plain
        // attribute, and _TLVX_41, which already looks like an encoded name.
        for (const QString &s : servers)
            ASSERT_TRUE(c.WriteString(QStringLiteral("K"), kMailboxesGroup, s, QStringLiteral("Mailbox"), IMAPDisplayNameOf(s)));
        ASSERT_TRUE(c.Flush());
    }
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys, xml.etree.ElementTree as E; "
                                                   "print(len(E.parse(sys.argv[1]).getroot().find('K/Mailboxes')))"),
              path});
    ASSERT_TRUE(finishProcess(py, {}, 10000));
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray::number(servers.size())) << py.readAllStandardError().constData();
    TXMLConfig again(path);
    // The exact server name must come back, since it is what addresses the mailbox on the server;
    // a single changed character would name another one.
    for (const QString &s : servers)
        EXPECT_EQ(again.ReadString(QStringLiteral("K"), kMailboxesGroup, QString(), QStringLiteral("Mailbox"), IMAPDisplayNameOf(s)), s)
            << s.left(20).toStdString();
}
