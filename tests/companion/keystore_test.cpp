// The sending library's certificate store: private keys under the program's secret and moved with it,
// keys replaced by a new import kept for older mail, and own addresses that keep their own
// certificate. Checked with the openssl tool.
#include "OpensslPki.h"

#include "companion/vist/Smime.h"
#include "core/GMimeInclude.h"
#include "platform/CompanionHost.h"

#include <QDir>
#include <QDirIterator>

namespace {

const QByteArray kSecretText = "Content-Type: text/plain; charset=utf-8\r\n\r\nNur f\xc3\xbcr Anna\r\n";
const QString kAnna = QStringLiteral("anna@tolvar.test");

class KeyStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.dir.isValid());
        Platform::CompanionHostValues values;
        values.userFolder = [this] { return pki.path(QStringLiteral("Mails")); };
        values.storeSecret = [this] { return master; };
        Platform::setCompanionHostValues(std::move(values));
        EnsureGMimeReady();
        pki.write(QStringLiteral("text.txt"), kSecretText);
        pki.user(QStringLiteral("anna"), kAnna);
    }
    void TearDown() override { Platform::setCompanionHostValues({}); }

    QString certificates() const { return pki.path(QStringLiteral("Mails/Certificates")); }

    QString importOwn(const QString &name)
    {
        QString error;
        const QString address = Smime::importOwn(pki.path(name + QStringLiteral(".p12")), QStringLiteral("geheim"), error);
        EXPECT_FALSE(address.isEmpty()) << error.toStdString();
        return address;
    }

    // A message encrypted by openssl for the certificate; the file's path.
    QString encryptedFor(const QString &name)
    {
        pki.ssl({"cms", "-encrypt", "-aes256", "-in", "text.txt", "-out", name + ".p7m", name + ".pem"});
        return pki.path(name + QStringLiteral(".p7m"));
    }

    bool opens(const QString &p7m)
    {
        QString error;
        const QByteArray text = Smime::decryptFile(p7m, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return text.contains("Nur f\xc3\xbcr Anna");
    }

    // Every key file of the store.
    QStringList keyFiles() const
    {
        QStringList files;
        QDirIterator it(certificates() + QStringLiteral("/own"), {QStringLiteral("*.p12")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Whether openssl opens the key file with the password: its integrity check and its key.
    bool opensWith(const QString &file, const QByteArray &password)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), {"pkcs12", "-in", file, "-passin", "pass:" + QString::fromUtf8(password), "-nodes",
                                            "-out", QStringLiteral("/dev/null")});
        return finishProcess(p) && p.exitCode() == 0;
    }

    void expectNoKeyInClear()
    {
        QDirIterator it(certificates(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            EXPECT_FALSE(pki.bytes(QDir(pki.dir.path()).relativeFilePath(file)).contains("PRIVATE KEY")) << file.toStdString();
            EXPECT_EQ(QFile::permissions(file) & 0x0077, 0) << file.toStdString();
        }
    }

    OpensslPki pki;
    QString master;
};

TEST_F(KeyStore, ANewKeyForTheAddressKeepsTheOldOneForOlderMail)
{
    ASSERT_EQ(importOwn(QStringLiteral("anna")), kAnna);
    const QString older = encryptedFor(QStringLiteral("anna"));
    ASSERT_EQ(importOwn(QStringLiteral("anna")), kAnna);
    EXPECT_EQ(keyFiles().size(), 1) << "the same key imported again is kept once";

    pki.user(QStringLiteral("anna2"), kAnna);
    ASSERT_EQ(importOwn(QStringLiteral("anna2")), kAnna);
    const QString newer = encryptedFor(QStringLiteral("anna2"));
    EXPECT_EQ(keyFiles().size(), 2);
    EXPECT_TRUE(opens(older));
    EXPECT_TRUE(opens(newer));

    // The new key is the one in use.
    QByteArray fingerprint;
    pki.ssl({"x509", "-in", "anna2.pem", "-noout", "-fingerprint", "-sha256"}, &fingerprint);
    fingerprint = fingerprint.trimmed().mid(fingerprint.indexOf('=') + 1);
    ASSERT_FALSE(fingerprint.isEmpty());
    EXPECT_TRUE(Smime::describe(kAnna).contains(QString::fromLatin1(fingerprint))) << Smime::describe(kAnna).toStdString();
    expectNoKeyInClear();
}

TEST_F(KeyStore, KeysMoveWithTheMasterPassword)
{
    ASSERT_EQ(importOwn(QStringLiteral("anna")), kAnna);
    pki.user(QStringLiteral("anna2"), kAnna);
    ASSERT_EQ(importOwn(QStringLiteral("anna2")), kAnna);
    const QString older = encryptedFor(QStringLiteral("anna"));
    const QString newer = encryptedFor(QStringLiteral("anna2"));
    ASSERT_EQ(keyFiles().size(), 2);
    const QByteArray storeKey = pki.bytes(QStringLiteral("Mails/Certificates/store.key")).trimmed();
    ASSERT_FALSE(storeKey.isEmpty());

    // Set, changed, changed again after a change that was cut short (the keys are there already), and
    // removed: each key opens under the secret of the moment only, and the mail still opens.
    const struct
    {
        const char *from, *to;
    } steps[] = {{"", "master"}, {"master", "neu"}, {"master", "neu"}, {"neu", ""}};
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string(step.from) + " -> " + step.to);
        ASSERT_TRUE(Smime::changeSecret(QString::fromLatin1(step.from), QString::fromLatin1(step.to)));
        master = QString::fromLatin1(step.to);
        const QByteArray now = *step.to ? QByteArray(step.to) : storeKey;
        const QByteArray before = *step.from ? QByteArray(step.from) : storeKey;
        for (const QString &file : keyFiles()) {
            EXPECT_TRUE(opensWith(file, now)) << file.toStdString();
            if (before != now) {
                EXPECT_FALSE(opensWith(file, before)) << file.toStdString();
            }
        }
        EXPECT_TRUE(opens(older));
        EXPECT_TRUE(opens(newer));
    }
    expectNoKeyInClear();
}

TEST_F(KeyStore, KeysLeftUnderTheStoreKeyAfterAMasterPasswordWasSetStillOpen)
{
    // As an earlier version left them: imported without master password, which was set later.
    ASSERT_EQ(importOwn(QStringLiteral("anna")), kAnna);
    const QString p7m = encryptedFor(QStringLiteral("anna"));
    master = QStringLiteral("master");
    EXPECT_TRUE(opens(p7m));
    // ... and from then on the key is kept under the master password.
    ASSERT_EQ(keyFiles().size(), 1);
    EXPECT_TRUE(opensWith(keyFiles().first(), "master"));
}

TEST_F(KeyStore, AnOwnAddressKeepsItsOwnCertificate)
{
    pki.user(QStringLiteral("bob"), QStringLiteral("bob@tolvar.test"));
    pki.user(QStringLiteral("mallory"), kAnna); // made out for Anna's address by somebody else
    ASSERT_EQ(importOwn(QStringLiteral("anna")), kAnna);
    QString error;
    EXPECT_EQ(Smime::importPublic(pki.path(QStringLiteral("bob.pem")), error), QStringLiteral("bob@tolvar.test"));
    EXPECT_EQ(Smime::importPublic(pki.path(QStringLiteral("mallory.pem")), error), QString());
    EXPECT_TRUE(error.contains(QStringLiteral("eigenes Zertifikat"))) << error.toStdString();

    // Even with the stranger's certificate filed for the address (as an earlier version did), mail
    // encrypted by Anna names her own certificate, for the recipient and for herself.
    ASSERT_TRUE(QFile::remove(certificates() + QStringLiteral("/public/anna@tolvar.test.pem")));
    ASSERT_TRUE(QFile::copy(pki.path(QStringLiteral("mallory.pem")), certificates() + QStringLiteral("/public/anna@tolvar.test.pem")));
    for (const QStringList &to : {QStringList{QStringLiteral("bob@tolvar.test")}, QStringList{QStringLiteral("bob@tolvar.test"), kAnna}}) {
        SCOPED_TRACE(to.join(u',').toStdString());
        const QByteArray mail = Smime::protect("From: Anna <anna@tolvar.test>\r\nTo: bob@tolvar.test\r\nSubject: x\r\n" + kSecretText,
                                               kAnna, to, false, true, error);
        ASSERT_FALSE(mail.isEmpty()) << error.toStdString();
        QByteArray printed;
        pki.write(QStringLiteral("out.eml"), mail);
        ASSERT_TRUE(pki.ssl({"cms", "-cmsout", "-print", "-in", "out.eml"}, &printed));
        EXPECT_TRUE(printed.contains(pki.serial(QStringLiteral("anna"))));
        EXPECT_TRUE(printed.contains(pki.serial(QStringLiteral("bob"))));
        EXPECT_FALSE(printed.contains(pki.serial(QStringLiteral("mallory"))));
    }
}

} // namespace

// A change of the master password committed but cut short before its keys were settled: every key opens
// under the password in force, and a key replaced by a new import then is kept in the form that opens.
TEST_F(KeyStore, AKeyReplacedAfterACutShortChangeStaysUsable)
{
    ASSERT_EQ(importOwn(QStringLiteral("anna")), kAnna);
    const QString older = encryptedFor(QStringLiteral("anna"));
    ASSERT_TRUE(Smime::changeSecret(QString(), QStringLiteral("alt")));
    master = QStringLiteral("alt");
    ASSERT_TRUE(Smime::stageSecret(QStringLiteral("alt"), QStringLiteral("master")));
    master = QStringLiteral("master"); // the accounts file was written under it, then the program was killed
    EXPECT_TRUE(opens(older));
    pki.user(QStringLiteral("anna2"), kAnna);
    ASSERT_EQ(importOwn(QStringLiteral("anna2")), kAnna);
    const QString newer = encryptedFor(QStringLiteral("anna2"));
    EXPECT_TRUE(opens(older));
    EXPECT_TRUE(opens(newer));
    ASSERT_EQ(keyFiles().size(), 2);
    for (const QString &file : keyFiles())
        EXPECT_TRUE(opensWith(file, "master")) << file.toStdString();
    expectNoKeyInClear();
}

// A file that is no PKCS#12 file and a key file opened with the wrong password are named as such and
// leave the store as it was; the address of a key file is read only with its password.
TEST_F(KeyStore, AWrongFileOrPasswordImportsNothing)
{
    pki.write(QStringLiteral("kein.p12"), "-----BEGIN CERTIFICATE-----\nkein Schluessel\n");
    QString error;
    EXPECT_TRUE(Smime::importOwn(pki.path(QStringLiteral("kein.p12")), QStringLiteral("geheim"), error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("Die Datei ist keine PKCS#12-Datei."));
    error.clear();
    EXPECT_TRUE(Smime::importOwn(pki.path(QStringLiteral("anna.p12")), QStringLiteral("falsch"), error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("Das Passwort ist falsch oder die Datei enthält keinen privaten Schlüssel."));
    EXPECT_TRUE(keyFiles().isEmpty());

    EXPECT_EQ(Smime::ownFileAddress(pki.path(QStringLiteral("anna.p12")), QStringLiteral("geheim")), kAnna);
    EXPECT_TRUE(Smime::ownFileAddress(pki.path(QStringLiteral("anna.p12")), QStringLiteral("falsch")).isEmpty());
    EXPECT_TRUE(Smime::ownFileAddress(pki.path(QStringLiteral("kein.p12")), QStringLiteral("geheim")).isEmpty());
}
