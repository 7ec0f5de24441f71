// The account windows against the test servers: the test window with a password typed at its prompt
// (masked in the shown protocol, both boxes ticked) or with the prompt cancelled (no test at all); the
// detailed wizard finding a domain's servers over TLS and taking the user name that logged in.
#include "support/TestTime.h"
#include "ServerTestUtil.h"
#include "core/CoreTestEnv.h"

#include "core/AccountsFile.h"
#include "core/uToolsCompStyle.h"
#include "platform/WindowMessages.h"
#include "transport/OnlineState.h"
#include "transport/accounts/TfmAccountCheck.h"
#include "transport/accounts/TfmXESettingsAccountEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

class AccountWizardSrv : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (!srv)
            return;
        QDir().mkpath(GetMailRootFolder());
        Konten.clear();
        SetSystemOnlineOverride(true);
        tls = srv->aliasDomains.value(0);
        Platform::NetStream::setHostAliases({{QStringLiteral("mail.") + tls, srv->address}});
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{q.buttons & mbYes ? int(mrYes) : int(mrOk), false, {}};
        });
    }
    void TearDown() override
    {
        NkDlg::setTestHook({});
        Platform::NetStream::setHostAliases({});
        SetSystemOnlineOverride(std::nullopt);
        Konten.clear();
        ServerTest::TearDown();
    }

    CoreTestEnv env;
    QString tls;
    QStringList questions;
};

} // namespace

TEST_F(AccountWizardSrv, TestWindowMasksTheTypedPasswordAndEndsOnACancelledPrompt)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    TAccountCheckParams p;
    p.smtpHost = p.receiveHost = srv->address;
    p.username = user;
    p.receivePort = srv->pop3;
    p.tlsReceive = true;
    p.smtpPort = srv->submission;
    p.address = TestServers::uniqueRecipient(QStringLiteral("window"));

    // Cancelled prompt: no window, no test, not passed.
    env.services().addPasswordAnswer(std::nullopt);
    TAccountCheckResult result;
    EXPECT_FALSE(ShowAccountCheck(p, nullptr, &result));
    EXPECT_TRUE(TestServers::receivedMails(p.address).isEmpty());

    // Typed at the prompt: used for both servers, never shown.
    env.services().addPasswordAnswer(srv->password);
    QString shown;
    bool smtpBox = false, incomingBox = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *window = qobject_cast<TfmAccountCheck *>(QApplication::activeModalWidget());
        if (!window || !window->finished())
            return;
        poll.stop();
        shown = window->mmLog->toPlainText();
        smtpBox = window->cbSMTP->isChecked();
        incomingBox = window->cbIncoming->isChecked();
        EXPECT_TRUE(window->grab().save(QStringLiteral("accounts-check-window.png")));
        window->btnOK->click();
    });
    poll.start();
    EXPECT_TRUE(ShowAccountCheck(p, nullptr, &result)) << shown.toStdString();
    EXPECT_TRUE(smtpBox);
    EXPECT_TRUE(incomingBox);
    EXPECT_FALSE(shown.contains(srv->password)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("PASS XXX")));
    EXPECT_TRUE(shown.contains(QLatin1String("SMTP OKAY")));
    EXPECT_TRUE(shown.contains(QLatin1String("POP3 OKAY")));
    EXPECT_EQ(TestServers::receivedMails(p.address).size(), 1);
}

// A new account by its address alone: the servers of its domain are found over TLS, the one login
// refuses "user@domain" and takes the local part, which becomes the user name.
TEST_F(AccountWizardSrv, DetailedWizardFindsTheServersAndTheWorkingUserName)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    TfmXESettingsAccountEdit wizard;
    wizard.show();
    wizard.eAddress->setText(user + QLatin1Char('@') + tls);
    wizard.ePassWord->setText(srv->password);
    wizard.ePassWordAgain->setText(srv->password);
    wizard.Next();
    ASSERT_TRUE(wizard.detecting());
    ASSERT_TRUE(waitScaled([&] { return !wizard.detecting() && wizard.pcPages->currentIndex() == 2; }, 60000))
        << wizard.mmProgressLog->toPlainText().toStdString();
    EXPECT_TRUE(wizard.found(TServerKind::Imap));
    EXPECT_TRUE(wizard.found(TServerKind::Pop3));
    EXPECT_TRUE(wizard.found(TServerKind::Smtp));
    EXPECT_EQ(wizard.eHost2IMAP->text(), QStringLiteral("mail.") + tls);
    EXPECT_EQ(wizard.ePort2IMAP->text(), QStringLiteral("993"));
    EXPECT_EQ(wizard.ePort2POP3->text(), QStringLiteral("995"));
    EXPECT_EQ(wizard.ePort2SMTP->text(), QStringLiteral("465"));
    EXPECT_EQ(wizard.cbServerType->currentText(), QStringLiteral("IMAP"));
    EXPECT_EQ(wizard.eUserName2->text(), user);
    const QString log = wizard.mmServerLog->toPlainText();
    EXPECT_FALSE(log.contains(srv->password));
    EXPECT_FALSE(log.contains(QLatin1String("mx.")));
    EXPECT_TRUE(wizard.grab().save(QStringLiteral("accounts-detected.png")));
    wizard.Finish();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    LoadAccountsXML();
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].Username, user);
    EXPECT_EQ(Konten[0].ServerType, 1);
    EXPECT_TRUE(Konten[0].DoTLS_POP);
    EXPECT_TRUE(Konten[0].DoTLS_SMTP);
    // The kinds of TLS the servers were found to speak.
    EXPECT_EQ(Konten[0].TLSModeIn, QStringLiteral("implicit"));
    EXPECT_EQ(Konten[0].TLSModeSMTP, QStringLiteral("implicit"));
    EXPECT_FALSE(questions.join(u'|').contains(QLatin1String("noch nicht alle erfolgreich"))) << questions.join(u'|').toStdString();
}

// "Abbrechen" while a probe waits for a greeting: the window closes at once and the worker's own
// client lets go of the connection right after, not at its time-out.
TEST_F(AccountWizardSrv, CancelEndsARunningProbeAtOnce)
{
    SERVERS_OR_SKIP();
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto wizard = std::make_unique<TfmXESettingsAccountEdit>();
    wizard->show();
    wizard->eAddress->setText(QStringLiteral("anna@") + tls);
    wizard->ePassWord->setText(QStringLiteral("x"));
    wizard->ePassWordAgain->setText(QStringLiteral("x"));
    wizard->Manual();
    wizard->eHost2IMAP->setText(QStringLiteral("127.0.0.1"));
    wizard->ePort2IMAP->setText(QString::number(silent.serverPort()));
    wizard->Recheck(TServerKind::Imap);
    ASSERT_TRUE(wizard->detecting());
    ASSERT_TRUE(silent.waitForNewConnection(scaledMs(5000)));
    QTcpSocket *peer = silent.nextPendingConnection();
    ASSERT_TRUE(peer);
    QElapsedTimer clock;
    clock.start();
    wizard->btnCancel->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    wizard.reset(); // the window goes while its worker still runs
    EXPECT_TRUE(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(2000));
    EXPECT_LT(clock.elapsed(), 3000) << "not the probe's time-out of 10 s";
    QTest::qWait(scaledMs(200)); // whatever the worker still posts has nowhere to go
}

// A server whose certificate is refused is reported as found, with what its certificate says: subject,
// issuer, validity and the SHA-256 fingerprint (checked against openssl's), not as "not found". The
// certificate stays refused.
TEST_F(AccountWizardSrv, RefusedCertificateIsReportedAsSuch)
{
    SERVERS_OR_SKIP();
    Platform::NetStream::setHostAliases({{QStringLiteral("imap.wrong.tolvar.test"), srv->address},
                                         {QStringLiteral("mail.wrong.tolvar.test"), srv->address}});
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                              QStringLiteral("-sha256"), QStringLiteral("-in"), srv->root + QStringLiteral("/ca/server.pem")});
    ASSERT_TRUE(openssl.waitForFinished(10000));
    const QString fingerprint = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(u'=', 1);
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1) << fingerprint.toStdString();

    TfmXESettingsAccountEdit wizard;
    wizard.show();
    wizard.eAddress->setText(QStringLiteral("anna@wrong.tolvar.test"));
    wizard.ePassWord->setText(QStringLiteral("x"));
    wizard.ePassWordAgain->setText(QStringLiteral("x"));
    wizard.Manual();
    wizard.eHost2IMAP->setText(QStringLiteral("imap.wrong.tolvar.test"));
    wizard.ePort2IMAP->setText(QStringLiteral("993"));
    wizard.Recheck(TServerKind::Imap);
    ASSERT_TRUE(Platform::waitWithMessages([&] { return !wizard.detecting(); }, 60000));
    EXPECT_FALSE(wizard.found(TServerKind::Imap));
    const QString all = questions.join(QStringLiteral("\n|\n"));
    EXPECT_FALSE(all.contains(QLatin1String("Server nicht gefunden"))) << all.toStdString();
    for (const QString &part : {QStringLiteral("IMAP-Server imap.wrong.tolvar.test, Port 993 gefunden, aber sein Zertifikat wurde abgelehnt"),
                                QStringLiteral("Zertifikat für: CN = ") + srv->address, QStringLiteral("Ausgestellt von: CN = Tolvar Test CA"),
                                QStringLiteral("Gültig von "), QStringLiteral("SHA-256-Fingerabdruck: ") + fingerprint,
                                QStringLiteral("update-ca-certificates")})
        EXPECT_TRUE(all.contains(part)) << part.toStdString() << "\n" << all.toStdString();
    EXPECT_TRUE(wizard.mmServerLog->toPlainText().contains(QLatin1String("Zertifikat wurde abgelehnt"))) << wizard.mmServerLog->toPlainText().toStdString();
}
