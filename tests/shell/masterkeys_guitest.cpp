// The master password and the private S/MIME keys of the sending library: setting, changing and
// removing the password keeps every key usable (a message encrypted by the openssl tool still opens)
// and each key file opens under the password of the moment only (checked by openssl).
#include "support/TestTime.h"
#include "core/AccountsFile.h"
#include "core/CoreTestEnv.h"
#include "core/unitGlobal.h"
#include "shell/settings/ProgramUsers.h"
#include "transport/SharpLibrary.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>

namespace {

class MasterKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.isValid());
        UserBaseFolder = env.rootPath() + QStringLiteral("/users/");
        QDir().mkpath(UserBaseFolder + QStringLiteral("Mails"));
        TKonto k;
        k.AccountName = QStringLiteral("Konto");
        k.Address = QStringLiteral("anna@tolvar.test");
        Konten = {k};
        MasterPassword.clear();
        ASSERT_TRUE(SaveAccountsXML());
    }
    void TearDown() override
    {
        Konten.clear();
        MasterPassword.clear();
    }

    bool openssl(const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(pki.path());
        p.start(QStringLiteral("openssl"), args);
        return finishProcess(p) && p.exitCode() == 0;
    }

    CoreTestEnv env;
    QTemporaryDir pki;
};

TEST_F(MasterKeys, KeysStayUsableWhenTheMasterPasswordIsSetChangedAndRemoved)
{
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "anna.key", "-out", "anna.pem", "-days", "2",
                         "-subj", "/CN=Anna", "-addext", "subjectAltName=email:anna@tolvar.test"}));
    ASSERT_TRUE(openssl({"pkcs12", "-export", "-in", "anna.pem", "-inkey", "anna.key", "-out", "anna.p12", "-passout", "pass:geheim"}));
    ASSERT_EQ(SMIMEImportCertificate(pki.filePath(QStringLiteral("anna.p12")), QStringLiteral("geheim"), QString()),
              QStringLiteral("anna@tolvar.test"));
    QFile text(pki.filePath(QStringLiteral("text.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Content-Type: text/plain; charset=utf-8\r\n\r\nNur f\xc3\xbcr Anna\r\n");
    text.close();
    ASSERT_TRUE(openssl({"cms", "-encrypt", "-aes256", "-in", "text.txt", "-out", "mail.p7m", "anna.pem"}));
    const QString p7m = pki.filePath(QStringLiteral("mail.p7m"));
    const QString certificates = GetMailRootFolder() + QStringLiteral("Certificates/");
    const QString keyFile = certificates + QStringLiteral("own/anna@tolvar.test.p12");
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    ASSERT_TRUE(SMIMECertDecrypt(p7m).contains(QStringLiteral("Nur f")));

    const struct
    {
        const char *password; // empty: removed
        const char *before;
    } steps[] = {{"master", ""}, {"neu", "master"}, {"", "neu"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.password);
        if (*step.password) {
            ASSERT_TRUE(SetAccountsPassword(QString::fromLatin1(step.password)));
        } else {
            env.services().addPasswordAnswer(QString::fromLatin1(step.before));
            ASSERT_TRUE(RemoveAccountsPassword());
        }
        EXPECT_EQ(MasterPassword, QString::fromLatin1(step.password));
        EXPECT_TRUE(SMIMECertDecrypt(p7m).contains(QStringLiteral("Nur f")));
        QFile storeFile(certificates + QStringLiteral("store.key"));
        ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
        const QString storeKey = QString::fromLatin1(storeFile.readAll().trimmed());
        const QString now = *step.password ? QString::fromLatin1(step.password) : storeKey;
        const QString before = *step.before ? QString::fromLatin1(step.before) : storeKey;
        EXPECT_TRUE(openssl({"pkcs12", "-in", keyFile, "-passin", "pass:" + now, "-nodes", "-out", "/dev/null"}));
        EXPECT_FALSE(openssl({"pkcs12", "-in", keyFile, "-passin", "pass:" + before, "-nodes", "-out", "/dev/null"}));
    }
    QDirIterator it(certificates, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("PRIVATE KEY")) << f.fileName().toStdString();
    }
}

} // namespace
