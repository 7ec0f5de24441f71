/*
 * Tests how the account table Konten is saved to the accounts file and loaded back: as plain XML
 * or enciphered under a master password, with numbered copies to fall back on, and from an older
 * record file. It also covers export and import of single accounts, the provider list and the file
 * names made from account names. Konten, MasterPassword and KontenEncrypted are globals shared
 * with the code under test, so each test starts with an AccountsEnv, which resets them and
 * provides fresh folders. A typical test fills Konten, saves, clears the globals, queues a
 * password answer if needed, loads, and then checks the table, the files and the message boxes
 * shown.
 */
#include "CoreTestEnv.h"

#include "core/AccountTable.h"
#include "core/AccountsFile.h"
#include "core/FileTools.h"
#include "core/MessageCipher.h"
#include "core/unitdynRecords.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <functional>
#include <QFileInfo>
#include <pugixml.hpp>

namespace {

// Gives nearly every field a value of its own, so that a lost or swapped attribute shows in
// expectSame. A new account field has to be added in both functions, or the round trip does not
// test it.
TKonto sample(const QString &name, const QString &address)
{
    TKonto k;
    k.AccountName = name;
    k.HostIMAP = QStringLiteral("imap.example.org");
    k.HostIMAPPort = QStringLiteral("993");
    k.HostSMTP = QStringLiteral("smtp.example.org");
    k.HostSMTPPort = QStringLiteral("587");
    k.HostPop3 = QStringLiteral("pop.example.org");
    k.HostPop3Port = QStringLiteral("995");
    k.Address = address;
    k.SignOn = QStringLiteral("Jürgen Müller");
    k.Username = QStringLiteral("jm");
    k.Password = QStringLiteral("pässwort");
    k.Standard = true;
    k.Include = true;
    k.DoAuth = true;
    k.DoAuthOther = true;
    k.AuthUsername = QStringLiteral("auth");
    k.AuthPassword = QStringLiteral("authpw");
    k.AddressReplyTo = QStringLiteral("reply@example.org");
    k.LeaveOnServer = true;
    k.DoAPOP = true;
    k.DoTLS_SMTP = true;
    k.DoTLS_POP = true;
    k.ServerType = 1;
    k.DoProtocol = true;
    // The 500 milliseconds are deliberate: a format that keeps only whole seconds would fail the
    // comparison.
    k.NextReceive = QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1, 500));
    k.PermanentSign = true;
    k.PermanentEncrypt = true;
    k.ArchiveDest = 2;
    // ArchiveMove and Idle are false because a missing attribute reads as true; with true here, a
    // writer that dropped them would go unnoticed.
    k.ArchiveMove = false;
    k.Idle = false;
    k.TLSModeIn = QStringLiteral("starttls");
    k.TLSModeSMTP = QStringLiteral("implicit");
    k.TrustedCertificates = QStringLiteral("AB:CD EF:01");
    return k;
}

// Uses EXPECT throughout, so one run reports every field that differs, not just the first.
void expectSame(const TKonto &a, const TKonto &b)
{
    EXPECT_EQ(a.AccountName, b.AccountName);
    EXPECT_EQ(a.HostIMAP, b.HostIMAP);
    EXPECT_EQ(a.HostIMAPPort, b.HostIMAPPort);
    EXPECT_EQ(a.HostSMTP, b.HostSMTP);
    EXPECT_EQ(a.HostSMTPPort, b.HostSMTPPort);
    EXPECT_EQ(a.HostPop3, b.HostPop3);
    EXPECT_EQ(a.HostPop3Port, b.HostPop3Port);
    EXPECT_EQ(a.TLSModeIn, b.TLSModeIn);
    EXPECT_EQ(a.TLSModeSMTP, b.TLSModeSMTP);
    EXPECT_EQ(a.TrustedCertificates, b.TrustedCertificates);
    EXPECT_EQ(a.Address, b.Address);
    EXPECT_EQ(a.SignOn, b.SignOn);
    EXPECT_EQ(a.Username, b.Username);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.Standard, b.Standard);
    EXPECT_EQ(a.Include, b.Include);
    EXPECT_EQ(a.DoAuth, b.DoAuth);
    EXPECT_EQ(a.DoAuthOther, b.DoAuthOther);
    EXPECT_EQ(a.AuthUsername, b.AuthUsername);
    EXPECT_EQ(a.AuthPassword, b.AuthPassword);
    EXPECT_EQ(a.AddressReplyTo, b.AddressReplyTo);
    EXPECT_EQ(a.LeaveOnServer, b.LeaveOnServer);
    EXPECT_EQ(a.DoAPOP, b.DoAPOP);
    EXPECT_EQ(a.DoTLS_SMTP, b.DoTLS_SMTP);
    EXPECT_EQ(a.DoTLS_POP, b.DoTLS_POP);
    EXPECT_EQ(a.ServerType, b.ServerType);
    EXPECT_EQ(a.DoProtocol, b.DoProtocol);
    EXPECT_EQ(a.NextReceive, b.NextReceive);
    EXPECT_EQ(a.PermanentSign, b.PermanentSign);
    EXPECT_EQ(a.PermanentEncrypt, b.PermanentEncrypt);
    EXPECT_EQ(a.ArchiveDest, b.ArchiveDest);
    EXPECT_EQ(a.ArchiveMove, b.ArchiveMove);
    EXPECT_EQ(a.Idle, b.Idle);
}

// Returns an empty array for a file that cannot be opened, so a missing file looks like an empty
// one; tests that care also ask QFileInfo::exists.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The base class sets up the folders and identity globals before this constructor runs, so
// ReadUserSettings already works in the fresh folders.
struct AccountsEnv : CoreTestEnv
{
    AccountsEnv()
    {
        ReadUserSettings();
        // These globals outlive a test, so whatever the test before left in them is cleared here.
        Konten.clear();
        MasterPassword.clear();
        KontenEncrypted = false;
    }
    ~AccountsEnv()
    {
        // Leaves no accounts or password in the globals for tests that do not use this
        // environment.
        Konten.clear();
        MasterPassword.clear();
    }
};

// One account saved twice under the master password "Geheim", so that numbered copies exist; the file.
QString encipheredWithCopies()
{
    MasterPassword = QStringLiteral("Geheim");
    Konten = {sample(QStringLiteral("Erstes"), QStringLiteral("a@example.org"))};
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After the
    // second save copy 1 is a link to the file itself and copy 2 holds the first save, so only
    // copy 2 survives when the file is damaged in place.
    EXPECT_TRUE(SaveAccountsXML());
    EXPECT_TRUE(SaveAccountsXML());
    return GetAccountsFile() + QStringLiteral(".cry");
}

} // namespace

TEST(AccountsFile, TwoAccountsKeepEveryFieldInAttributeOrder)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Erstes"), QStringLiteral("a@example.org")),
              sample(QStringLiteral("Zweites"), QStringLiteral("b@example.org"))};
    // The second account differs in a number and a flag, so a loader that repeated the first
    // item's values would be caught.
    Konten[1].ServerType = 0;
    Konten[1].Standard = false;
    // Kept apart because loading replaces Konten.
    const KontenTyp saved = Konten;
    ASSERT_TRUE(SaveAccountsXML());

    const QString file = GetAccountsFile();
    // The group and other bits must all be clear: the file holds passwords and is for its owner
    // only.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QByteArray text = bytesOf(file);
    EXPECT_FALSE(text.contains("pässwort")); // scrambled
    pugi::xml_document doc;
    // Parsed with pugixml directly, because the order of the attributes cannot be seen through the
    // loader.
    ASSERT_TRUE(doc.load_buffer(text.constData(), size_t(text.size())));
    EXPECT_STREQ(doc.document_element().name(), "Accounts");
    EXPECT_STREQ(doc.document_element().attribute("App").value(), "Tolvar");
    QStringList order;
    for (pugi::xml_attribute a : doc.document_element().first_child().attributes())
        order.append(QString::fromUtf8(a.name()));
    EXPECT_EQ(order.first(), QStringLiteral("AccountName"));
    EXPECT_EQ(order.indexOf(QStringLiteral("CapabilitiesSMTP")) + 1, order.indexOf(QStringLiteral("HostPop3")));
    // The kinds of TLS follow the attributes of older files.
    EXPECT_EQ(order.indexOf(QStringLiteral("Idle")), 32);
    // Idle at index 32 is the 33rd attribute, and mid(33) takes everything after it. An attribute
    // added anywhere, even at the end, changes this list, so the test has to be extended with it.
    EXPECT_EQ(order.mid(33), QStringList({QStringLiteral("TLSModeIn"), QStringLiteral("TLSModeSMTP"),
                                          QStringLiteral("TrustedCertificates")}));

    // Cleared first, so the accounts compared below can only come from the file.
    Konten.clear();
    ASSERT_TRUE(LoadKonten());
    ASSERT_EQ(Konten.size(), 2u);
    expectSame(Konten[0], saved[0]);
    expectSame(Konten[1], saved[1]);
    EXPECT_FALSE(KontenEncrypted);
}

TEST(AccountsFile, ItemWithOnlyANameTakesTheDefaults)
{
    AccountsEnv env;
    QFile file(GetAccountsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first item has just a name and shows the defaults; the second has a ServerType of 2,
    // which is expected to read back as 0.
    file.write("<Accounts App=\"Tolvar\"><item AccountName=\"Nur\"/><item AccountName=\"Zwei\" ServerType=\"2\"/></Accounts>");
    file.close();
    ASSERT_EQ(LoadAccountsXML(), AccountsLoad::Loaded);
    ASSERT_EQ(Konten.size(), 2u);
    EXPECT_EQ(Konten[0].HostIMAP, QString());
    EXPECT_EQ(Konten[0].ServerType, 0);
    // These two default to true, unlike a plain cleared flag.
    EXPECT_TRUE(Konten[0].ArchiveMove);
    EXPECT_TRUE(Konten[0].Idle);
    EXPECT_TRUE(Konten[0].TLSModeIn.isEmpty()); // an older file: the port decides, as it did
    EXPECT_TRUE(Konten[0].TLSModeSMTP.isEmpty());
    EXPECT_EQ(Konten[1].ServerType, 0);
}

TEST(AccountsFile, MasterPasswordEnciphersAndGuards)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Erstes"), QStringLiteral("a@example.org"))};
    // The plain save leaves a plain file and copies behind, which the enciphered save below has to
    // remove.
    ASSERT_TRUE(SaveAccountsXML()); // plain first, with copies
    MasterPassword = QStringLiteral("Geheim");
    ASSERT_TRUE(SaveAccountsXML());
    const QString cry = GetAccountsFile() + QStringLiteral(".cry");
    EXPECT_TRUE(QFileInfo::exists(cry));
    // Neither the plain file nor its copy may stay beside the enciphered one, or the accounts
    // could still be read without the password.
    EXPECT_FALSE(QFileInfo::exists(GetAccountsFile()));
    EXPECT_FALSE(QFileInfo::exists(NumberedFileName(GetAccountsFile(), 1)));
    EXPECT_TRUE(QFileInfo::exists(NumberedFileName(cry, 1)));
    EXPECT_FALSE(bytesOf(cry).contains("Erstes"));

    // A second account saved alone keeps the first one in the enciphered file.
    ASSERT_TRUE(SaveAccountXML(sample(QStringLiteral("Zweites"), QStringLiteral("b@example.org"))));

    // Read back after asking for the password.
    MasterPassword.clear();
    Konten.clear();
    // With MasterPassword empty the loader has to ask; the headless services give this queued
    // answer.
    env.services().addPasswordAnswer(QStringLiteral("Geheim"));
    ASSERT_TRUE(LoadKonten());
    EXPECT_TRUE(KontenEncrypted);
    ASSERT_EQ(Konten.size(), 2u);
    // SaveAccountXML was given only this account, so finding two shows that it merged the item
    // into the enciphered file rather than replacing the content.
    EXPECT_EQ(Konten[1].AccountName, QStringLiteral("Zweites"));

    // A wrong password changes nothing, even with an older record file at hand.
    const QByteArray before = bytesOf(cry);
    { TdyRecords old(GetKontenFileName()); }
    MasterPassword.clear();
    env.services().addPasswordAnswer(QStringLiteral("falsch"));
    EXPECT_FALSE(LoadKonten());
    // Konten was not cleared before this attempt, so two entries mean that the failed load left
    // the table alone.
    EXPECT_EQ(Konten.size(), 2u);
    // The wrong password must not be kept, since a later save enciphers with whatever
    // MasterPassword holds.
    EXPECT_TRUE(MasterPassword.isEmpty());
    EXPECT_EQ(bytesOf(cry), before);
    // No plain file has appeared, so the loader did not turn to the older record file after the
    // wrong password.
    EXPECT_FALSE(QFileInfo::exists(GetAccountsFile()));
    // The caller says it (in German): no box of the loader's own before it.
    EXPECT_TRUE(env.services().callsOf(QStringLiteral("msg")).isEmpty());

    // Removing the master password: the enciphered form goes, so it is not read again.
    MasterPassword.clear();
    // An empty MasterPassword makes the save plain. Konten still holds both accounts from the last
    // good load.
    ASSERT_TRUE(SaveAccountsXML());
    EXPECT_FALSE(QFileInfo::exists(cry));
    EXPECT_FALSE(QFileInfo::exists(NumberedFileName(cry, 1)));
    EXPECT_TRUE(QFileInfo::exists(GetAccountsFile()));
}

TEST(AccountsFile, DamagedEncipheredFileFallsBackOrSaysItIsDamaged)
{
    AccountsEnv env;
    const QString cry = encipheredWithCopies();
    // The check block stays right, so the file deciphers; its document is cut after two blocks.
    auto damage = [&] {
        // The file is cut in place rather than replaced, so copy 1, being a link to it, is cut as
        // well and the load has to reach copy 2. The ASSERT inside leaves only the lambda, not the
        // test.
        const QByteArray whole = bytesOf(cry);
        QFile file(cry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(whole.left(48));
    };
    damage();
    MasterPassword.clear();
    Konten.clear();
    env.services().addPasswordAnswer(QStringLiteral("Geheim"));
    ASSERT_TRUE(LoadKonten());
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_TRUE(KontenEncrypted) << "loaded from an enciphered copy";

    // With all three copies gone there is nothing left to fall back on.
    for (int n = 1; n <= 3; ++n)
        QFile::remove(NumberedFileName(cry, n));
    damage();
    // No new answer is queued: the password from the first load is still set. It is right, so the
    // failure text must speak of damage and not of the password.
    EXPECT_FALSE(LoadKonten());
    EXPECT_TRUE(LoadKontenFailureText().contains(QStringLiteral("beschädigt")));
    EXPECT_FALSE(LoadKontenFailureText().contains(QStringLiteral("Passwort")));

    // The check block of the cut file is still whole, so a wrong password is recognised as such
    // even though the document behind it is damaged.
    MasterPassword.clear();
    env.services().addPasswordAnswer(QStringLiteral("falsch"));
    EXPECT_FALSE(LoadKonten());
    EXPECT_EQ(LoadKontenFailureText(), QStringLiteral("Das Passwort ist falsch. Programmende."));
}

// A file that no password can have made is damaged, not a wrong password: the copies are read and the
// user learns which file was damaged.
TEST(AccountsFile, DamagedEncipheredFileIsNeverAWrongPassword)
{
    const struct
    {
        const char *what;
        // Gets the bytes of the whole file and returns what is written in their place.
        std::function<QByteArray(const QByteArray &)> damage;
    } cases[] = {
        {"empty", [](const QByteArray &) { return QByteArray(); }},
        {"cut below the check block", [](const QByteArray &whole) { return whole.left(20); }},
        {"check block damaged", [](const QByteArray &whole) {
             QByteArray bytes = whole;
             // Flips one bit and keeps the length, so the file looks complete but its check fails,
             // just as it does with a wrong password. Only a copy that opens with the same
             // password tells the two apart.
             bytes[5] = char(bytes[5] ^ 0x40);
             return bytes;
         }},
    };
    for (const auto &c : cases) {
        // Built anew for each case, so files, queued answers and recorded boxes do not carry over
        // from the case before.
        AccountsEnv env;
        const QString cry = encipheredWithCopies();
        const QByteArray damaged = c.damage(bytesOf(cry));
        {
            // The inner block closes the file, so the bytes are on disk before the load reads
            // them.
            QFile file(cry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
        }
        MasterPassword.clear();
        Konten.clear();
        // Read before the load, to be compared with the file after the load has put a copy in its
        // place.
        const QByteArray good = bytesOf(NumberedFileName(cry, 2));
        env.services().addPasswordAnswer(QStringLiteral("Geheim"));
        EXPECT_TRUE(LoadKonten()) << c.what;
        ASSERT_EQ(Konten.size(), 1u) << c.what;
        EXPECT_EQ(Konten[0].AccountName, QStringLiteral("Erstes"));
        EXPECT_TRUE(KontenEncrypted) << c.what;
        // The password opened a copy, so it is proven right and stays set although the file itself
        // failed.
        EXPECT_EQ(MasterPassword, QStringLiteral("Geheim")) << c.what;
        const auto boxes = env.services().callsOf(QStringLiteral("msg"));
        // Exactly one box; the checks below look for the damaged file, the copy used and the kept
        // file all in its text.
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("beschädigt"))) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(cry)) << boxes[0].text.toStdString();
        // The newest copy is a link to the file itself and shares its damage: the one before is read.
        EXPECT_TRUE(boxes[0].text.contains(NumberedFileName(cry, 2))) << boxes[0].text.toStdString();
        // The proven copy takes the file's place; the damaged file is kept beside it, and said.
        EXPECT_EQ(bytesOf(cry), good) << c.what;
        EXPECT_TRUE(QFileInfo::exists(cry + QStringLiteral(".beschaedigt"))) << c.what;
        // The damaged bytes are set aside unchanged, not deleted.
        EXPECT_EQ(bytesOf(cry + QStringLiteral(".beschaedigt")), damaged) << c.what;
        EXPECT_TRUE(boxes[0].text.contains(cry + QStringLiteral(".beschaedigt"))) << boxes[0].text.toStdString();
        // The next start reads the file without a word.
        MasterPassword.clear();
        Konten.clear();
        env.services().addPasswordAnswer(QStringLiteral("Geheim"));
        EXPECT_TRUE(LoadKonten()) << c.what;
        ASSERT_EQ(Konten.size(), 1u) << c.what;
        // The recorded boxes add up over both loads, so a count still at 1 means the second load
        // showed none.
        EXPECT_EQ(env.services().callsOf(QStringLiteral("msg")).size(), 1) << c.what;

        // A wrong password still is one: the whole copies do not open with it either.
        MasterPassword.clear();
        Konten.clear();
        env.services().addPasswordAnswer(QStringLiteral("falsch"));
        EXPECT_FALSE(LoadKonten()) << c.what;
        EXPECT_EQ(LoadKontenFailureText(), QStringLiteral("Das Passwort ist falsch. Programmende.")) << c.what;

        // Without a copy an empty or cut file is damaged whatever the password.
        for (int n = 1; n <= 3; ++n)
            QFile::remove(NumberedFileName(cry, n));
        {
            // Damages the file once more, because the first load had replaced it with the good
            // copy.
            QFile file(cry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
        }
        MasterPassword.clear();
        env.services().addPasswordAnswer(QStringLiteral("Geheim"));
        EXPECT_FALSE(LoadKonten()) << c.what;
        // The empty file and the one of 20 bytes are too short for any password and must be called
        // damaged. The case with the flipped bit keeps its full length; without a copy it cannot
        // be told from a wrong password, so its text is not checked.
        if (damaged.size() < 32) {
            EXPECT_TRUE(LoadKontenFailureText().contains(QStringLiteral("beschädigt"))) << c.what;
        }
    }
}

TEST(AccountsFile, FourSavesLeaveThreeCopies)
{
    AccountsEnv env;
    // The saves write K0 to K3. Afterwards the file and copy 1 hold K3, copy 2 holds K2 and copy 3
    // holds K1; K0 has dropped out.
    for (int i = 0; i < 4; ++i) {
        Konten = {sample(QStringLiteral("K%1").arg(i), QStringLiteral("a@example.org"))};
        ASSERT_TRUE(SaveAccountsXML());
    }
    const QString file = GetAccountsFile();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(QFileInfo::exists(NumberedFileName(file, n))) << n;
    EXPECT_FALSE(QFileInfo::exists(NumberedFileName(file, 4)));
    EXPECT_EQ(bytesOf(NumberedFileName(file, 1)), bytesOf(file));
    EXPECT_TRUE(bytesOf(NumberedFileName(file, 3)).contains("K1"));

    // A damaged file falls back to its newest good copy.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<Accounts App=\"Tol");
    damaged.close();
    // With copy 1 gone, copy 2 is the newest good one, which is why K2 is expected below.
    QFile::remove(NumberedFileName(file, 1));
    Konten.clear();
    ASSERT_TRUE(LoadKonten());
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].AccountName, QStringLiteral("K2"));
}

// A save the disk cannot take (here a file-size limit) keeps the accounts file as it was, owner-only.
TEST(AccountsFile, SaveCutShortKeepsTheOldFile)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Erstes"), QStringLiteral("a@example.org"))};
    ASSERT_TRUE(SaveAccountsXML());
    const QString file = GetAccountsFile();
    const QByteArray before = bytesOf(file);
    ASSERT_TRUE(before.contains("Erstes"));
    // Five more accounts make the new content far longer than the old file plus 100 bytes, so the
    // limit strikes in the middle of the write.
    for (int i = 0; i < 5; ++i)
        Konten.push_back(sample(QStringLiteral("K%1").arg(i), QStringLiteral("k%1@example.org").arg(i)));
    bool saved = true;
    {
        // The limit holds only inside this block. The result is kept in a variable and checked
        // outside, so nothing but the save runs under the limit.
        FileSizeLimit limit(rlim_t(before.size() + 100));
        saved = SaveAccountsXML();
    }
    EXPECT_FALSE(saved);
    // Byte for byte the old content: a failed write must not reach the accounts file itself.
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    Konten.clear();
    ASSERT_TRUE(LoadKonten());
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].AccountName, QStringLiteral("Erstes"));
}

TEST(AccountsFile, AccountsSharingAnAddressStayApart)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Privat"), QStringLiteral("a@example.org"))};
    ASSERT_TRUE(SaveAccountsXML());
    // The address differs from the first only in letter case, so only the account name tells the
    // two apart.
    TKonto second = sample(QStringLiteral("Arbeit"), QStringLiteral("A@example.org"));
    Konten.push_back(second);
    // Has to add an item. Matching by address alone would overwrite "Privat".
    ASSERT_TRUE(SaveAccountXML(second));
    Konten[0].SignOn = QStringLiteral("Neu");
    // Now the other direction: only the item of "Privat" may change, and "Arbeit" must stay.
    ASSERT_TRUE(SaveAccountXML(Konten[0]));
    ASSERT_EQ(LoadAccountsXML(), AccountsLoad::Loaded);
    ASSERT_EQ(Konten.size(), 2u);
    EXPECT_EQ(Konten[0].AccountName, QStringLiteral("Privat"));
    EXPECT_EQ(Konten[0].SignOn, QStringLiteral("Neu"));
    EXPECT_EQ(Konten[1].AccountName, QStringLiteral("Arbeit"));

    // Removing one of them keeps the other.
    ASSERT_TRUE(SaveAccountsXMLWithout(QStringLiteral("a@example.org"), QStringLiteral("Privat")));
    ASSERT_EQ(LoadAccountsXML(), AccountsLoad::Loaded);
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].AccountName, QStringLiteral("Arbeit"));
    // Puts "Privat" back in front, so the rename below again has two accounts with the same
    // address to choose from.
    Konten.insert(Konten.begin(), sample(QStringLiteral("Privat"), QStringLiteral("a@example.org")));
    ASSERT_TRUE(SaveAccountsXML());

    // A renamed account keeps its item.
    Konten[1].AccountName = QStringLiteral("Büro");
    // No item in the file is called "Büro" yet. The old item has to be found all the same and
    // updated: a third item would mean that the renamed account was added as new.
    ASSERT_TRUE(SaveAccountXML(Konten[1]));
    ASSERT_EQ(LoadAccountsXML(), AccountsLoad::Loaded);
    ASSERT_EQ(Konten.size(), 2u);
    EXPECT_EQ(Konten[1].AccountName, QStringLiteral("Büro"));
}

TEST(AccountsFile, ExportAndImport)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Da"), QStringLiteral("a@example.org"))};
    ASSERT_TRUE(SaveAccountsXML());
    const QString exportFile = env.rootPath() + QStringLiteral("/konto.xml");
    ASSERT_TRUE(ExportAccountXML(sample(QStringLiteral("Neu"), QStringLiteral("n@example.org")), exportFile));
    // The exported file holds the account's passwords too, so group and others may not read it.
    EXPECT_EQ(QFileInfo(exportFile).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_TRUE(ImportAccountXML(exportFile));
    EXPECT_TRUE(AccountXMLExists(QStringLiteral("N@EXAMPLE.ORG")));
    // The same address in other letter case is not imported again.
    ASSERT_TRUE(ExportAccountXML(sample(QStringLiteral("Noch"), QStringLiteral("N@Example.org")), exportFile));
    // False means that the address is already there. Other outcomes, even failed ones, return true
    // and are told in a message box, as the next steps show.
    EXPECT_FALSE(ImportAccountXML(exportFile));
    ASSERT_EQ(LoadAccountsXML(), AccountsLoad::Loaded);
    ASSERT_EQ(Konten.size(), 2u);
    // The password has passed through the export, the import and the accounts file, and must still
    // come out right with its umlaut.
    EXPECT_EQ(Konten[1].Password, QStringLiteral("pässwort"));

    QFile empty(exportFile);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // Well-formed XML without any item, so parsing succeeds and the import has to notice that
    // there is no account.
    empty.write("<ExportAccount App=\"Tolvar\"/>");
    empty.close();
    EXPECT_TRUE(ImportAccountXML(exportFile));
    EXPECT_EQ(env.services().callsOf(QStringLiteral("msg")).last().text,
              QStringLiteral("Diese Datei enthält keine Tolvar Konteninformationen\r\nImport nicht möglich."));
}

// An accounts file that cannot be read is said so, not taken for an address that is there already.
TEST(AccountsFile, ImportIntoAnUnreadableAccountsFileSaysSo)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Da"), QStringLiteral("a@example.org"))};
    ASSERT_TRUE(SaveAccountsXML());
    const QString exportFile = env.rootPath() + QStringLiteral("/konto.xml");
    ASSERT_TRUE(ExportAccountXML(sample(QStringLiteral("Neu"), QStringLiteral("n@example.org")), exportFile));
    QFile live(GetAccountsFile());
    ASSERT_TRUE(live.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The live file is now broken XML, while the export file is fine; the trouble must be blamed
    // on the right one.
    live.write("<Accounts><item AccountName=\"Da\" Addr"); // cut short
    live.close();
    // Forgets the boxes recorded so far, so those found below come from the import alone.
    env.services().clear();
    EXPECT_TRUE(ImportAccountXML(exportFile)) << "false would say: the address exists";
    const auto shown = env.services().callsOf(QStringLiteral("msg"));
    // Guards the last() calls below, which need a list that is not empty.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().text.contains(QStringLiteral("kann nicht gelesen werden"))) << shown.last().text.toStdString();
    EXPECT_TRUE(shown.last().text.contains(QDir::toNativeSeparators(GetAccountsFile()))) << shown.last().text.toStdString();
}

// A file made by hand that trusts a certificate for the server: the account comes in, the trust does not,
// and the person is told.
TEST(AccountsFile, ImportDropsTrustedCertificates)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Da"), QStringLiteral("a@example.org"))};
    ASSERT_TRUE(SaveAccountsXML());
    const QString exportFile = env.rootPath() + QStringLiteral("/hand.xml");
    QFile hand(exportFile);
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    // Written by hand instead of through ExportAccountXML, so the trusted certificates surely
    // stand in the import file.
    hand.write("<?xml version=\"1.0\"?>\n<ExportAccount><item AccountName=\"Hand\" Address=\"h@example.org\" "
               "HostIMAP=\"imap.example.org\" HostIMAPPort=\"993\" TrustedCertificates=\"0A:1B:2C:3D "
               "4E:5F:60:71\"/></ExportAccount>\n");
    hand.close();
    EXPECT_TRUE(ImportAccountXML(exportFile));
    ASSERT_EQ(LoadAccountsXML(), AccountsLoad::Loaded);
    ASSERT_EQ(Konten.size(), 2u);
    EXPECT_EQ(Konten[1].AccountName, QStringLiteral("Hand"));
    EXPECT_EQ(Konten[1].HostIMAP, QStringLiteral("imap.example.org"));
    EXPECT_EQ(Konten[1].TrustedCertificates, QString());
    QFile live(GetAccountsFile());
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    // Looks at the raw file as well: the value must not have been stored at all, not merely
    // skipped by the loader.
    EXPECT_FALSE(live.readAll().contains("0A:1B:2C:3D"));
    ASSERT_FALSE(env.services().callsOf(QStringLiteral("msg")).isEmpty());
    EXPECT_TRUE(env.services().callsOf(QStringLiteral("msg")).last().text.contains(QStringLiteral("nicht übernommen")));
}

TEST(AccountsFile, OlderRecordFileIsConverted)
{
    AccountsEnv env;
    {
        // The inner block ends the life of this record object before LoadKonten opens the same
        // file.
        TdyRecords old(GetKontenFileName());
        auto add = [&](const QStringList &values) {
            old.NewRecord();
            // The key counts as the first field, so the 20 values added after it become fields 2
            // to 21.
            old.CurrentKey = "1";
            for (const QString &v : values)
                old.AddField(v);
            old.PostRecord();
        };
        // fields 2 to 21
        add({QStringLiteral("alt1"), QStringLiteral("alt2"), QStringLiteral("Imap-Konto"), QStringLiteral("smtp.x.de"),
             QStringLiteral("25"), QStringLiteral("imap.x.de"), QStringLiteral("143"), QStringLiteral("i@x.de"),
             QStringLiteral("Ich"), QStringLiteral("ich"), EncodeIniPassword(QStringLiteral("pw1")), QStringLiteral("1"),
             QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("x"), QString(), EncodeIniPassword(QStringLiteral("pw2")),
             QString(), QStringLiteral("17"), QStringLiteral("1")});
        ASSERT_TRUE(old.SaveToFile());
    }
    ASSERT_TRUE(LoadKonten());
    ASSERT_EQ(Konten.size(), 1u);
    const TKonto &k = Konten[0];
    EXPECT_EQ(k.LegacyText1, QStringLiteral("alt1"));
    EXPECT_EQ(k.AccountName, QStringLiteral("Imap-Konto"));
    // The old record has one incoming server. For this account of ServerType 1 it goes to the IMAP
    // fields, and the POP3 fields stay empty.
    EXPECT_EQ(k.HostIMAP, QStringLiteral("imap.x.de"));
    EXPECT_EQ(k.HostIMAPPort, QStringLiteral("143"));
    EXPECT_EQ(k.HostPop3, QString());
    EXPECT_EQ(k.HostPop3Port, QString());
    // Both passwords were stored with EncodeIniPassword, so the conversion has to decode them.
    EXPECT_EQ(k.Password, QStringLiteral("pw1"));
    EXPECT_EQ(k.AuthPassword, QStringLiteral("pw2"));
    EXPECT_TRUE(k.Standard);
    EXPECT_FALSE(k.DoAuth);
    EXPECT_FALSE(k.DoAuthOther);
    EXPECT_TRUE(k.LeaveOnServer);
    EXPECT_FALSE(k.DoAPOP);
    EXPECT_FALSE(k.DoTLS_SMTP);
    EXPECT_FALSE(k.DoTLS_POP);
    EXPECT_TRUE(k.DoProtocol);
    EXPECT_EQ(k.ServerType, 1);
    // The table is now in the accounts file; the older file stays.
    EXPECT_TRUE(QFileInfo::exists(GetAccountsFile()));
    EXPECT_TRUE(QFileInfo::exists(GetKontenFileName()));
}

TEST(AccountsFile, ProviderList)
{
    AccountsEnv env;
    // The provider file does not exist yet: the lookup fails with a message, while
    // FillPortsFromProvider hands back the port it was given.
    EXPECT_FALSE(FindProviderByDomain(QStringLiteral("item"), QStringLiteral("x"), QString()));
    EXPECT_TRUE(env.services().callsOf(QStringLiteral("msg")).last().text.startsWith(QStringLiteral("Fehler: kann Datei ")));
    EXPECT_EQ(FillPortsFromProvider(QStringLiteral("x"), QStringLiteral("465"), 2), QStringLiteral("465"));

    QFile file(GetProviderFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three shapes of entry: "Webpost" with some servers and a port, "Klein" with nothing but its
    // name, and a domain entry with host prefixes instead of full names.
    file.write("<Provider>"
               "<item Provider=\"Webpost\" sIMAP=\"imap.webpost.de\" sSPort=\"465\" POP3=\"pop.webpost.de\"/>"
               "<item Provider=\"Klein\"/>"
               "<domain Provider=\"beispiel.de\" sPOP3=\"pop\" sSMTP=\"smtp\" sIMAP=\"imap\" Auth=\"0\" OnlyName=\"1\"/>"
               "</Provider>");
    file.close();

    QStringList names;
    EXPECT_TRUE(ListProviders(QStringLiteral("item"), names));
    // Only elements of the requested name are listed, in file order; the domain entry is left out.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Webpost"), QStringLiteral("Klein")}));
    EXPECT_EQ(FillServersFromProvider(QStringLiteral("webpost"), QString(), 1), QStringLiteral("pop.webpost.de"));
    // "Klein" lists no servers, so the name is made from the kind of server and the provider:
    // "SMTP.Klein".
    EXPECT_EQ(FillServersFromProvider(QStringLiteral("Klein"), QString(), 2), QStringLiteral("SMTP.Klein"));
    // The last argument picks the server: 0 for IMAP, 1 for POP3, 2 for SMTP. Once the provider is
    // found, a missing port gives the usual one, here 143, and not the "587" passed in.
    EXPECT_EQ(FillPortsFromProvider(QStringLiteral("Webpost"), QStringLiteral("587"), 0), QStringLiteral("143")); // no "sIPort"
    EXPECT_EQ(FillPortsFromProvider(QStringLiteral("Webpost"), QStringLiteral("587"), 2), QStringLiteral("465"));
    // "Klein" has no sSPort, so the standard SMTP port 25 is returned, again not the "587" passed
    // in.
    EXPECT_EQ(FillPortsFromProvider(QStringLiteral("Klein"), QStringLiteral("587"), 2), QStringLiteral("25"));

    // In a domain entry the server attributes are prefixes: "pop" and the domain from the last
    // argument give "pop.beispiel.de". The result is left in the global StandardProvider.
    ASSERT_TRUE(FindProviderByDomain(QStringLiteral("domain"), QStringLiteral("Beispiel.de"), QStringLiteral("beispiel.de")));
    EXPECT_TRUE(StandardProvider.FoundAsDomain);
    EXPECT_EQ(StandardProvider.sPOP3, QStringLiteral("pop.beispiel.de"));
    EXPECT_EQ(StandardProvider.sIMAP, QStringLiteral("imap.beispiel.de"));
    // The entry sets only sPOP3, yet POP3 is filled with the same host.
    EXPECT_EQ(StandardProvider.POP3, QStringLiteral("pop.beispiel.de"));
    EXPECT_FALSE(StandardProvider.Auth);
    EXPECT_TRUE(StandardProvider.OnlyName);
    EXPECT_TRUE(StandardProvider.IMAPOffered);
    EXPECT_FALSE(FindProviderByDomain(QStringLiteral("item"), QStringLiteral("Fehlt"), QString()));
    // The failed lookup must also wipe the result of the successful one before it, or a caller
    // would go on with the servers of another provider.
    EXPECT_TRUE(StandardProvider.Provider.isEmpty());
}

// Account names from an accounts file become parts of file names: a name that could reach outside the
// mail folder is refused at import, and every file name made from a name stays in the folder.
TEST(AccountsFile, HostileAccountNamesStayInTheMailFolder)
{
    AccountsEnv env;
    Konten = {sample(QStringLiteral("Da"), QStringLiteral("a@example.org"))};
    ASSERT_TRUE(SaveAccountsXML());
    // Canonical, with links resolved, so that the comparison below is between real places on disk.
    const QString root = QDir(GetMailRootFolder()).canonicalPath();
    const QString exportFile = env.rootPath() + QStringLiteral("/konto.xml");
    // Slashes and backslashes, absolute and relative paths, two dots inside a name and control
    // characters; each has to be refused by itself.
    const QString hostile[] = {
        QStringLiteral("../../../../tmp/escape"), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("/etc/passwd"),
        QStringLiteral("..\\..\\escape"), QStringLiteral("a\\b"), QStringLiteral("x..y"),
        QStringLiteral("zeile\nneu"), QStringLiteral("tab\tname"), QStringLiteral("./../escape"),
    };
    int n = 0;
    for (const QString &name : hostile) {
        SCOPED_TRACE(name.toStdString());
        ++n;
        // Every name gets an address of its own, so a refusal cannot come from an address that is
        // already there.
        const QString address = QStringLiteral("h%1@example.org").arg(n);
        ASSERT_TRUE(ExportAccountXML(sample(name, address), exportFile));
        const int before = int(env.services().callsOf(QStringLiteral("msg")).size());
        // True again means that the import was dealt with and told in a box; the next check shows
        // that nothing was added.
        EXPECT_TRUE(ImportAccountXML(exportFile));
        EXPECT_FALSE(AccountXMLExists(address)) << "imported";
        const auto calls = env.services().callsOf(QStringLiteral("msg"));
        // Exactly one new box for each name, which also makes last() below the right one.
        ASSERT_EQ(int(calls.size()), before + 1);
        EXPECT_TRUE(calls.last().text.contains(QStringLiteral("Import nicht möglich"))) << calls.last().text.toStdString();

        // The second guard: whatever the name, each file it names lies in the mail folder itself.
        for (const auto &[prefix, suffix] : {std::pair{QString(), QStringLiteral(".log")}, {QStringLiteral("SMTP."), QStringLiteral(".log")},
                                             {QString(), QStringLiteral(".ids")}, {QString(), QStringLiteral(".stored")},
                                             {QStringLiteral("Signature."), QStringLiteral(".EML")}}) {
            const QString path = AccountFilePath(prefix, name, suffix);
            const QFileInfo info(path);
            EXPECT_EQ(QDir(info.absolutePath()).canonicalPath(), root) << path.toStdString();
            // Prefix and suffix must come through unchanged; only the name between them may be
            // altered.
            EXPECT_TRUE(info.fileName().startsWith(prefix) && info.fileName().endsWith(suffix)) << path.toStdString();
            QFile file(path);
            // Really creating the file shows that the system accepts the altered name too.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.close();
            QFile::remove(path);
        }
    }
    // The NUL is added as a QChar to put it in the middle of the string, where code working with C
    // strings would stop and miss the path after it.
    const QString nul = QStringLiteral("nul") + QChar(0) + QStringLiteral("/../end");
    EXPECT_FALSE(AccountNameFileProblem(nul).isEmpty());
    // Traced through: the NUL and the slash become "_" each, of the two dots the second becomes
    // "_", and so does the last slash, which gives "nul__.__end".
    EXPECT_EQ(AccountFilePath(QString(), nul, QStringLiteral(".log")), GetMailRootFolder() + QStringLiteral("nul__.__end.log"));
    // The names the dialogs accept keep their files as they were.
    for (const QString &name : {QStringLiteral("Büro: Max"), QStringLiteral("a.b"), QStringLiteral("Konto (privat)")})
        EXPECT_EQ(AccountFilePath(QString(), name, QStringLiteral(".ids")), GetMailRootFolder() + name + QStringLiteral(".ids"));
}
