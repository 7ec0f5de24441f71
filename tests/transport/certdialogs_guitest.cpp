// The certificate dialogs offscreen, over the real sending library: an account without certificate, an
// import that needs file and password, an import for another address that changes nothing, and a new
// import over an existing key that is asked for.
#include "transport/TfmCertDialogs.h"

#include "store/MailRootFixture.h"
#include "core/ServiceHook.h"
#include "core/unitGlobal.h"
#include "transport/SharpLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class CertDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TKonto k;
        k.AccountName = QStringLiteral("Versand");
        k.Address = QStringLiteral("anna@tolvar.test");
        Konten = {k};
    }
    void TearDown() override { Konten.clear(); }

    // A PKCS#12 file for the address, made by openssl.
    QString p12For(const QString &address)
    {
        const QString key = tmp.filePath(QStringLiteral("k.pem")), cert = tmp.filePath(QStringLiteral("c.pem"));
        const QString out = tmp.filePath(address + QStringLiteral(".p12"));
        EXPECT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                    {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                                     "-subj", "/CN=x", "-addext", "subjectAltName=email:" + address}),
                  0);
        EXPECT_EQ(QProcess::execute(QStringLiteral("openssl"), {"pkcs12", "-export", "-in", cert, "-inkey", key, "-out", out,
                                                                "-passout", "pass:geheim"}),
                  0);
        return out;
    }

    ScopedMailRoot mail;
    QTemporaryDir tmp;
};

TEST_F(CertDialogs, AccountWithoutCertificate)
{
    TfmCertProperty page(0);
    EXPECT_TRUE(page.Label1->text().contains(QStringLiteral("anna@tolvar.test")));
    EXPECT_TRUE(page.reInfo->toPlainText().isEmpty());
    EXPECT_TRUE(page.cbSign->isChecked());
    EXPECT_FALSE(page.cbEncrypt->isChecked());
    EXPECT_FALSE(page.aOk->isEnabled());
}

TEST_F(CertDialogs, ImportForAnotherAddressChangesNothing)
{
    ScopedHeadlessServices services;
    TfmCertImport dialog(0);
    EXPECT_FALSE(dialog.aImport->isEnabled());
    dialog.edFile->setText(p12For(QStringLiteral("eve@tolvar.test")));
    EXPECT_FALSE(dialog.aImport->isEnabled()) << "the password is required too";
    EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
    dialog.cbKlarText->setChecked(true);
    EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Normal);
    dialog.edPassword->setText(QStringLiteral("geheim"));
    ASSERT_TRUE(dialog.aImport->isEnabled());
    dialog.aImport->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(Konten[0].OwnCertImported);

    dialog.edFile->setText(p12For(QStringLiteral("anna@tolvar.test")));
    dialog.aImport->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Konten[0].OwnCertImported);
    EXPECT_TRUE(dialog.edPassword->text().isEmpty());
    ASSERT_FALSE(services->callsOf(QStringLiteral("msg")).isEmpty());
    EXPECT_EQ(services->callsOf(QStringLiteral("msg")).last().text,
              QStringLiteral("Zertifikat für anna@tolvar.test erfolgreich importiert"));

    TfmCertProperty page(0);
    EXPECT_TRUE(page.reInfo->toPlainText().contains(QStringLiteral("anna@tolvar.test")));
    EXPECT_TRUE(page.aOk->isEnabled());
}

// An account address written with capitals: the own key is the account's whichever way either side
// writes the address; the person is told, the account is marked and the dialog closes.
TEST_F(CertDialogs, AnAddressWithCapitalsIsTheAccountsOwn)
{
    Konten[0].Address = QStringLiteral("Anna@Tolvar.Test");
    for (const char *inFile : {"Anna@Tolvar.Test", "anna@tolvar.test"}) {
        SCOPED_TRACE(inFile);
        ScopedHeadlessServices services;
        Konten[0].OwnCertImported = false;
        TfmCertImport dialog(0);
        dialog.edFile->setText(p12For(QString::fromLatin1(inFile)));
        dialog.edPassword->setText(QStringLiteral("geheim"));
        dialog.aImport->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(Konten[0].OwnCertImported);
        const QList<HeadlessServices::Call> said = services->callsOf(QStringLiteral("msg"));
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(said[0].text, QStringLiteral("Zertifikat für Anna@Tolvar.Test erfolgreich importiert"));
        TfmCertProperty page(0);
        EXPECT_TRUE(page.reInfo->toPlainText().contains(QStringLiteral("anna@tolvar.test"), Qt::CaseInsensitive));
        EXPECT_TRUE(page.aOk->isEnabled());
    }
}

// The dialog of one account given the file of another address that has a key already: the person is
// asked; "Nein" leaves that key as it was, "Ja" replaces it and says whose certificate came in.
TEST_F(CertDialogs, AFileForAnotherAddressWithAKeyIsAskedFor)
{
    ScopedHeadlessServices services;
    ASSERT_EQ(SMIMEImportCertificate(p12For(QStringLiteral("eve@tolvar.test")), QStringLiteral("geheim"), QString()),
              QStringLiteral("eve@tolvar.test"));
    QFile eveKey(GetMailRootFolder() + QStringLiteral("Certificates/own/eve@tolvar.test.p12"));
    ASSERT_TRUE(eveKey.open(QIODevice::ReadOnly));
    const QByteArray before = eveKey.readAll();
    eveKey.close();
    const QString other = p12For(QStringLiteral("eve@tolvar.test")); // a new key for eve
    const QString question = QStringLiteral("Das Zertifikat der Datei ist für eve@tolvar.test ausgestellt, nicht für "
                                            "anna@tolvar.test. Für die Mailaddresse eve@tolvar.test ist schon ein Zertifikat "
                                            "vorhanden; es würde ersetzt. Wollen Sie das Zertifikat trotzdem importieren?");
    for (const int answer : {int(mrNo), int(mrYes)}) {
        SCOPED_TRACE(answer);
        services->clear();
        services->addMessageAnswer(answer);
        TfmCertImport dialog(0);
        dialog.edFile->setText(other);
        dialog.edPassword->setText(QStringLiteral("geheim"));
        dialog.aImport->click();
        const QList<HeadlessServices::Call> said = services->callsOf(QStringLiteral("msg"));
        ASSERT_FALSE(said.isEmpty());
        EXPECT_EQ(said[0].text, question);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(Konten[0].OwnCertImported);
        ASSERT_TRUE(eveKey.open(QIODevice::ReadOnly));
        const QByteArray now = eveKey.readAll();
        eveKey.close();
        if (answer == mrNo) {
            EXPECT_EQ(said.size(), 1);
            EXPECT_EQ(now, before) << "eve's key was replaced without a yes";
        } else {
            ASSERT_EQ(said.size(), 2);
            EXPECT_EQ(said[1].text, QStringLiteral("Das Zertifikat wurde für eve@tolvar.test importiert. Es gehört nicht zur "
                                                   "Adresse anna@tolvar.test dieses Kontos."));
            EXPECT_NE(now, before);
        }
    }
}

TEST_F(CertDialogs, ANewImportOverAnExistingKeyIsAskedFor)
{
    ScopedHeadlessServices services;
    // A key that is there but not trusted (self-signed): a new import would still replace it.
    ASSERT_EQ(SMIMEImportCertificate(p12For(QStringLiteral("anna@tolvar.test")), QStringLiteral("geheim"), QString()),
              QStringLiteral("anna@tolvar.test"));
    ASSERT_FALSE(SMIMECertVerify(QStringLiteral("anna@tolvar.test"), false));
    const QString question = QStringLiteral("Für die Mailaddresse anna@tolvar.test existiert ein Konto. Wollen Sie trotzdem ein "
                                            "neues Zertfikat für die Adresse importieren?");
    // The import dialog, when it comes, is closed at once and counted.
    int importShown = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d->objectName() == u"TfmCertImport") {
            ++importShown;
            d->reject();
        }
    });
    closer.start(10);
    TfmCertProperty page(0);
    for (const int answer : {int(mrNo), int(mrYes)}) {
        services->clear();
        services->addMessageAnswer(answer);
        page.aImport->click();
        const QList<HeadlessServices::Call> asked = services->callsOf(QStringLiteral("msg"));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, question);
        EXPECT_EQ(importShown, answer == mrYes ? 1 : 0);
    }
}

} // namespace

// One's own certificate, trusted by no chain (self-signed), is the public key of one's own address: importing
// it again as a public key is no error; a stranger's certificate for that address stays refused.
TEST_F(CertDialogs, OwnCertificateServesAsThePublicKeyOfOwnAddress)
{
    ScopedHeadlessServices services;
    ASSERT_EQ(SMIMEImportCertificate(p12For(QStringLiteral("anna@tolvar.test")), QStringLiteral("geheim"), QString()),
              QStringLiteral("anna@tolvar.test"));
    // The own certificate counts as there for signing and for the editor's toggles, trusted or not.
    EXPECT_TRUE(SMIMECertVerify(QStringLiteral("anna@tolvar.test"), true));
    EXPECT_FALSE(SMIMECertVerify(QStringLiteral("anna@tolvar.test"), false)) << "no chain trusts it";
    const QString ownPem = tmp.filePath(QStringLiteral("own.pem"));
    ASSERT_TRUE(QFile::copy(tmp.filePath(QStringLiteral("c.pem")), ownPem));
    EXPECT_EQ(SMIMECertImportPublic(ownPem, QStringLiteral("Kann nicht importieren")), QStringLiteral("anna@tolvar.test"));
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());

    // A public certificate alone is no own certificate.
    p12For(QStringLiteral("bob@tolvar.test"));
    ASSERT_EQ(SMIMECertImportPublic(tmp.filePath(QStringLiteral("c.pem")), QStringLiteral("x")), QStringLiteral("bob@tolvar.test"));
    EXPECT_FALSE(SMIMECertVerify(QStringLiteral("bob@tolvar.test"), true));
    p12For(QStringLiteral("anna@tolvar.test")); // another key and certificate for the same address
    EXPECT_EQ(SMIMECertImportPublic(tmp.filePath(QStringLiteral("c.pem")), QStringLiteral("Kann nicht importieren")), QString());
    ASSERT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg"))[0].text.contains(QStringLiteral("ein eigenes Zertifikat vorhanden")));
}
