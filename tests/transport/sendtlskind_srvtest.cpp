// Sending through the companion library: from an account that holds STARTTLS for a server of implicit
// TLS on a port that does not tell its kind (the message goes out over TLS and the account keeps
// implicit TLS, in the table and in its file), and to a server whose self-signed certificate the
// account trusts by its fingerprint (and only that one).
#include "support/TestTime.h"
#include "CompanionFixture.h"

#include "core/AccountsFile.h"
#include "transport/MailClient.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

TEST_F(Companion, StartTlsAccountOnAnImplicitTlsPortSendsAndKeepsTheKind)
{
    SERVERS_OR_SKIP();
    Konten[0].HostSMTPPort = QString::number(srv->smtpsAlt);
    Konten[0].TLSModeSMTP = kTlsModeStartTls;
    ASSERT_TRUE(SaveAccountsXML());
    const QString to = TestServers::uniqueRecipient(QStringLiteral("stumm"));
    const QByteArray m = mail(to, QString(), "silent");
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, append(NodeOutbox, m)));
    waitForSends();
    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(got[0].tls);
    EXPECT_TRUE(got[0].authenticated);
    EXPECT_EQ(got[0].port, srv->smtpsAlt);
    ASSERT_TRUE(waitScaled([] {
        QCoreApplication::processEvents();
        return Konten[0].TLSModeSMTP == kTlsModeImplicit;
    }, 5000, QStringLiteral("the account to keep implicit TLS")));
    Konten.clear();
    LoadAccountsXML();
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].TLSModeSMTP, kTlsModeImplicit);
}

TEST_F(Companion, SelfSignedServerTakesMailOnlyWithItsCertificateTrusted)
{
    SERVERS_OR_SKIP();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                              QStringLiteral("-sha256"), QStringLiteral("-in"), srv->selfSignedPem});
    ASSERT_TRUE(finishProcess(openssl, QStringLiteral("openssl x509")));
    const QString fingerprint = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(u'=', 1);
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1);
    Konten[0].HostSMTPPort = QString::number(srv->selfSigned);
    Konten[0].TLSModeSMTP = kTlsModeImplicit;
    // Untrusted; then trusted for another certificate only; then trusted.
    // Another certificate's: the first byte changed (the servers' certificate is made anew for each run).
    const QString other = QString(fingerprint).replace(0, 2, fingerprint.startsWith(QStringLiteral("00")) ? QStringLiteral("11") : QStringLiteral("00"));
    const QStringList trusted[] = {{}, {other}, {fingerprint}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Konten[0].TrustedCertificates = trusted[i].join(u' ');
        errors.clear();
        const QString to = TestServers::uniqueRecipient(QStringLiteral("eigen%1").arg(i));
        const QByteArray m = mail(to, QString(), "eigen" + QByteArray::number(i));
        ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, append(NodeOutbox, m)));
        waitForSends();
        EXPECT_EQ(TestServers::receivedMails(to).size(), i == 2 ? 1 : 0);
        if (i < 2) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QLatin1String("Zertifikat"))) << errors[0].toStdString();
        }
    }
}

} // namespace
