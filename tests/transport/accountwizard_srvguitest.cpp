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
#include "transport/accounts/AccountRecords.h"
#include "transport/accounts/TfmAccountAddExpress7.h"
#include "transport/accounts/TfmAccountCheck.h"
#include "transport/accounts/TfmTrustCertificate.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/accounts/TfmXESettingsAccountEdit.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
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
#include <QTreeWidget>

#include <pugixml.hpp>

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

    // Clicks "OK" in the test window once its run has finished; the window's log is kept.
    void closeCheckWindowWhenDone(QString *log)
    {
        auto *poll = new QTimer;
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, [poll, log] {
            auto *window = qobject_cast<TfmAccountCheck *>(QApplication::activeModalWidget());
            if (!window || !window->finished())
                return;
            poll->stop();
            poll->deleteLater();
            *log = window->mmLog->toPlainText();
            window->btnOK->click();
        });
        poll->start();
    }
    QString tlsModesInFile() const
    {
        pugi::xml_document doc;
        if (!doc.load_file(QFile::encodeName(GetAccountsFile()).constData()))
            return QStringLiteral("<no file>");
        const pugi::xml_node item = doc.document_element().child("item");
        return QString::fromUtf8(item.attribute("TLSModeIn").value()) + u'/' + QString::fromUtf8(item.attribute("TLSModeSMTP").value());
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
    const std::string progressLog = wizard.mmProgressLog->toPlainText().toStdString();
    EXPECT_TRUE(wizard.found(TServerKind::Imap)) << progressLog;
    EXPECT_TRUE(wizard.found(TServerKind::Pop3)) << progressLog;
    EXPECT_TRUE(wizard.found(TServerKind::Smtp)) << progressLog;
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

    // What each server announced during detection, one capability a line, as the file holds it.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(GetAccountsFile()).constData()));
    const pugi::xml_node item = doc.document_element().child("item");
    ASSERT_TRUE(item);
    const QStringList imapCaps = QString::fromUtf8(item.attribute("CapabilitiesIMAP").value()).split(u'\n');
    const QStringList popCaps = QString::fromUtf8(item.attribute("CapabilitiesPOP3").value()).split(u'\n');
    const QStringList smtpCaps = QString::fromUtf8(item.attribute("CapabilitiesSMTP").value()).split(u'\n');
    EXPECT_TRUE(imapCaps.contains(QLatin1String("IMAP4rev1"))) << imapCaps.join(u'|').toStdString();
    EXPECT_TRUE(imapCaps.contains(QLatin1String("AUTH=PLAIN"))) << imapCaps.join(u'|').toStdString();
    EXPECT_TRUE(popCaps.contains(QLatin1String("UIDL"))) << popCaps.join(u'|').toStdString();
    EXPECT_TRUE(popCaps.contains(QLatin1String("TOP"))) << popCaps.join(u'|').toStdString();
    EXPECT_TRUE(smtpCaps.filter(QRegularExpression(QStringLiteral("^AUTH .*PLAIN"))).size() == 1) << smtpCaps.join(u'|').toStdString();
}

// "Prüfprotokoll ansehen" after a detection typed and clicked as a person does: the window shows every probe
// the wizard's own log views showed, the server dialogue included, and the file holds the same without the
// password in any form.
TEST_F(AccountWizardSrv, CheckLogShowsEveryProbeWithThePasswordMasked)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    TfmXESettingsAccountEdit wizard;
    wizard.show();
    QTest::keyClicks(wizard.eSignOn, QStringLiteral("Anna Pruefer"));
    QTest::keyClicks(wizard.eAddress, user + QLatin1Char('@') + tls);
    QTest::keyClicks(wizard.ePassWord, srv->password);
    QTest::keyClicks(wizard.ePassWordAgain, srv->password);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    ASSERT_TRUE(waitScaled([&] { return !wizard.detecting() && wizard.pcPages->currentIndex() == 2; }, 60000))
        << wizard.mmProgressLog->toPlainText().toStdString();
    ASSERT_TRUE(wizard.found(TServerKind::Imap));

    QString shown;
    bool viewerSeen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitScaled([] { return QApplication::activeModalWidget() != nullptr; }, 5000)) << "no log window opened";
        QWidget *viewer = QApplication::activeModalWidget();
        viewerSeen = viewer != &wizard;
        if (auto *text = viewer->findChild<QPlainTextEdit *>())
            shown = text->toPlainText();
        viewer->close();
    });
    QTest::mouseClick(wizard.btnShowLog, Qt::LeftButton);
    ASSERT_TRUE(viewerSeen);
    EXPECT_TRUE(shown.contains(QStringLiteral("Prüfe Hostname mail.%1, Port 993").arg(tls))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Recv : * OK"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Kontoeinstellungen SMTP erfolgreich geprüft"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(srv->password));
    const QString file = GetDataFolderFile(QStringLiteral("InitAccount.txt"));
    EXPECT_EQ(QString::fromLatin1(fileBytes(file)).replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed(), shown.trimmed());
    expectNoCredential(file, user);
    // In the order it happened: each probe's "Prüfe Hostname …" before what the probe said and heard.
    const QStringList lines = shown.split(u'\n');
    int probes = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QStringLiteral("Prüfe Hostname")))
            continue;
        ++probes;
        const int next = i + 1 < lines.size() ? i + 1 : i;
        EXPECT_FALSE(lines[next].startsWith(QLatin1String("Sent ")) && lines[next].contains(QStringLiteral("Prüfe Hostname")))
            << "two probes announced one after the other, their lines came later:\n" << shown.toStdString();
    }
    EXPECT_GT(probes, 0);
    const qsizetype firstProbe = shown.indexOf(QStringLiteral("Prüfe Hostname"));
    const qsizetype firstHeard = shown.indexOf(QLatin1String("Recv : "));
    EXPECT_LT(firstProbe, firstHeard) << "a probe's lines stand before its announcement:\n" << shown.toStdString();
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
    // The offer to trust the certificate for the account: declined here.
    QStringList offered;
    QTimer decline;
    decline.setInterval(50);
    QObject::connect(&decline, &QTimer::timeout, [&] {
        if (auto *question = qobject_cast<TfmTrustCertificate *>(QApplication::activeModalWidget())) {
            offered << question->mmCertificate->toPlainText();
            question->btnCancel->click();
        }
    });
    decline.start();
    wizard.Recheck(TServerKind::Imap);
    ASSERT_TRUE(Platform::waitWithMessages([&] { return !wizard.detecting(); }, 60000));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains(fingerprint)) << offered[0].toStdString();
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

namespace {

// The SHA-256 fingerprint of a PEM certificate as openssl shows it.
QString opensslFingerprint(const QString &pem)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                              QStringLiteral("-sha256"), QStringLiteral("-in"), pem});
    if (!openssl.waitForFinished(scaledMs(10000)))
        return QString();
    return QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(u'=', 1);
}

} // namespace

// A server whose certificate no CA signed: the account test refuses it and offers to trust it; the
// question shows subject, issuer, validity and fingerprint; trusted, the test passes at once and the
// account keeps exactly that fingerprint (table and file). A server with another certificate is
// refused and asked about again; cancelled, nothing changes.
TEST_F(AccountWizardSrv, RefusedCertificateIsTrustedForTheAccountByItsFingerprint)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QString fingerprint = opensslFingerprint(srv->selfSignedPem);
    const QString other = opensslFingerprint(srv->selfSigned2Pem);
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1) << fingerprint.toStdString();
    ASSERT_EQ(other.size(), 32 * 3 - 1);
    ASSERT_NE(fingerprint, other);

    TKonto k = NewAccountRecord();
    k.AccountName = QStringLiteral("Eigen");
    k.Address = TestServers::uniqueRecipient(QStringLiteral("eigen"));
    k.Username = user;
    k.Password = srv->password;
    k.HostPop3 = k.HostSMTP = srv->address;
    k.HostPop3Port = QString::number(srv->pop3s);
    k.HostSMTPPort = QString::number(srv->selfSigned);
    k.DoTLS_POP = k.DoTLS_SMTP = k.DoAuth = true;
    k.TLSModeIn = k.TLSModeSMTP = QStringLiteral("implicit");
    QString error;
    ASSERT_TRUE(AddAccount(k, &error)) << error.toStdString();
    TfmXESettingsAccount7 *list = AccountListWindow();
    list->show();
    list->lvAccounts->setCurrentItem(list->lvAccounts->topLevelItem(0));

    // Drives the test window and the question: answers the question with trust or cancel, and keeps
    // what the question showed and how each run of the test ended.
    struct Seen
    {
        QStringList certificates;
        QList<bool> smtpPassed;
        QList<bool> trustOffered;
    } seen;
    auto drive = [&](bool trust) {
        auto *poll = new QTimer;
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, [&seen, poll, trust] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *question = qobject_cast<TfmTrustCertificate *>(modal)) {
                seen.certificates << question->mmCertificate->toPlainText() + u'\n' + question->lbQuestion->text();
                question->grab().save(QStringLiteral("accounts-trust-certificate.png"));
                (trust ? question->btnTrust : question->btnCancel)->click();
                return;
            }
            auto *window = qobject_cast<TfmAccountCheck *>(modal);
            if (!window)
                return;
            // Each run is seen once, when the window turns finished.
            const bool was = window->property("wasFinished").toBool();
            window->setProperty("wasFinished", window->finished());
            if (!window->finished())
                return;
            if (!was) {
                window->grab().save(QStringLiteral("accounts-check-refused-%1.png").arg(seen.smtpPassed.size()));
                seen.smtpPassed << window->cbSMTP->isChecked();
                seen.trustOffered << window->btnTrust->isVisible();
            }
            if (window->btnTrust->isVisible() && seen.certificates.isEmpty()) {
                if (!was)
                    QTimer::singleShot(0, window->btnTrust, &QPushButton::click);
                return;
            }
            poll->stop();
            poll->deleteLater();
            window->btnOK->click();
        });
        poll->start();
    };

    drive(true);
    list->TestAccount();
    ASSERT_EQ(seen.smtpPassed.size(), 2) << "a refused run, then a run with the certificate trusted";
    EXPECT_FALSE(seen.smtpPassed[0]);
    EXPECT_TRUE(seen.trustOffered[0]);
    EXPECT_TRUE(seen.smtpPassed[1]);
    EXPECT_FALSE(seen.trustOffered[1]);
    ASSERT_EQ(seen.certificates.size(), 1);
    for (const QString &part : {QStringLiteral("Zertifikat für: CN = ") + srv->address, QStringLiteral("Ausgestellt von: CN = ") + srv->address,
                                QStringLiteral("Gültig von "), QStringLiteral("SHA-256-Fingerabdruck: ") + fingerprint,
                                QStringLiteral("Konto \"Eigen\""), srv->address + QLatin1Char(':') + QString::number(srv->selfSigned)})
        EXPECT_TRUE(seen.certificates[0].contains(part)) << part.toStdString() << "\n" << seen.certificates[0].toStdString();
    EXPECT_EQ(TestServers::receivedMails(k.Address).size(), 1);
    EXPECT_EQ(Konten[0].TrustedCertificates, fingerprint);
    Konten.clear();
    LoadAccountsXML();
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].TrustedCertificates, fingerprint);

    // The server now shows another certificate: refused, asked again; cancelled, the account keeps
    // only the first.
    Konten[0].HostSMTPPort = QString::number(srv->selfSigned2);
    ASSERT_TRUE(SaveAccountsXML());
    list->RefreshAccounts(false);
    list->lvAccounts->setCurrentItem(list->lvAccounts->topLevelItem(0));
    seen = Seen{};
    drive(false);
    list->TestAccount();
    ASSERT_EQ(seen.smtpPassed.size(), 1);
    EXPECT_FALSE(seen.smtpPassed[0]);
    ASSERT_EQ(seen.certificates.size(), 1);
    EXPECT_TRUE(seen.certificates[0].contains(other)) << seen.certificates[0].toStdString();
    LoadAccountsXML();
    EXPECT_EQ(Konten[0].TrustedCertificates, fingerprint);
    EXPECT_EQ(TestServers::receivedMails(k.Address).size(), 1);
    delete fmXESettingsAccount7;
}

// The detailed wizard meets a server whose certificate no CA signed: trusted from the question, the
// server is sought again with it, found, and the new account keeps the certificate's fingerprint.
TEST_F(AccountWizardSrv, DetailedWizardTakesATrustedCertificate)
{
    SERVERS_OR_SKIP();
    const QString fingerprint = opensslFingerprint(srv->selfSignedPem);
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1);
    TfmXESettingsAccountEdit wizard;
    wizard.show();
    wizard.eAddress->setText(QStringLiteral("anna@selbst.tolvar.test")); // a domain whose names lead nowhere
    wizard.ePassWord->setText(QStringLiteral("x"));
    wizard.ePassWordAgain->setText(QStringLiteral("x"));
    wizard.Manual();
    wizard.eHost2SMTP->setText(srv->address);
    wizard.ePort2SMTP->setText(QString::number(srv->selfSigned));
    QStringList offered;
    QTimer trust;
    trust.setInterval(50);
    QObject::connect(&trust, &QTimer::timeout, [&] {
        if (auto *question = qobject_cast<TfmTrustCertificate *>(QApplication::activeModalWidget())) {
            offered << question->mmCertificate->toPlainText();
            question->btnTrust->click();
        }
    });
    trust.start();
    wizard.Recheck(TServerKind::Smtp);
    ASSERT_TRUE(waitScaled([&] { return offered.size() == 1 && !wizard.detecting() && wizard.found(TServerKind::Smtp); }, 60000,
                           QStringLiteral("the SMTP server found with its certificate trusted")))
        << questions.join(u'|').toStdString();
    EXPECT_TRUE(offered[0].contains(fingerprint)) << offered[0].toStdString();
    EXPECT_TRUE(questions.filter(QStringLiteral("erfolgreich gefunden")).size() == 1) << questions.join(u'|').toStdString();
    wizard.eHost2POP3->setText(srv->address);
    wizard.ePort2POP3->setText(QString::number(srv->pop3s));
    wizard.cbServerType->setCurrentIndex(1);
    wizard.Finish();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    LoadAccountsXML();
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].TrustedCertificates, fingerprint);
    EXPECT_EQ(Konten[0].HostSMTPPort, QString::number(srv->selfSigned));
}

namespace {

// The provider list of one item with these attributes, as the wizards read it.
void writeProviderItem(const QString &attributes)
{
    QFile list(GetProviderFileName());
    QDir().mkpath(QFileInfo(list).path());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(("<?xml version=\"1.0\"?>\n<Provider>\n  <item " + attributes + "/>\n</Provider>\n").toUtf8());
}

// Types a POP3 account's servers into the detailed wizard's emptied fields, key by key.
void typePopServers(TfmXESettingsAccountEdit &detailed, const QString &user, const QString &host, int pop3, int smtp)
{
    detailed.cbServerType->setCurrentIndex(1);
    for (QLineEdit *field : {detailed.eHost2POP3, detailed.ePort2POP3, detailed.eHost2SMTP, detailed.ePort2SMTP, detailed.eUserName2})
        field->clear();
    QTest::keyClicks(detailed.eUserName2, user);
    QTest::keyClicks(detailed.eHost2POP3, host);
    QTest::keyClicks(detailed.ePort2POP3, QString::number(pop3));
    QTest::keyClicks(detailed.eHost2SMTP, host);
    QTest::keyClicks(detailed.ePort2SMTP, QString::number(smtp));
}

} // namespace

// Servers whose ports do not tell their kind of TLS, both speaking implicit TLS: "Verbindung testen"
// finds that out, and the new account is saved with it, by the express wizard and by the detailed one.
TEST_F(AccountWizardSrv, TheTlsKindTheTestFoundIsSaved)
{
    SERVERS_OR_SKIP();
    ASSERT_NE(srv->pop3sAlt, 0);
    ASSERT_NE(srv->smtpsAlt, 0);
    const QString host = QStringLiteral("mail.") + tls;
    ASSERT_NO_FATAL_FAILURE(writeProviderItem(QStringLiteral("Provider=\"%1\" sPOP3=\"%2\" sSMTP=\"%2\" sPPort=\"%3\" "
                                                             "sSPort=\"%4\" OnlySSL=\"1\" OnlyName=\"1\"")
                                                  .arg(tls, host)
                                                  .arg(srv->pop3sAlt)
                                                  .arg(srv->smtpsAlt)));
    QString log;
    {
        const QString user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        TfmAccountAddExpress7 express;
        express.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&express));
        QTest::keyClicks(express.eCreateAddress, user + u'@' + tls);
        QTest::keyClicks(express.eCreatePassword, srv->password);
        express.btnCheck->click();
        ASSERT_TRUE(express.pnlServer->isVisible()) << questions.join(u'|').toStdString();
        ASSERT_FALSE(express.cbDoIMAP->isChecked());
        ASSERT_EQ(express.eServerInPort->text(), QString::number(srv->pop3sAlt));
        closeCheckWindowWhenDone(&log);
        express.btnTest->click();
        ASSERT_TRUE(log.contains(QLatin1String("POP3 OKAY")) && log.contains(QLatin1String("SMTP OKAY"))) << log.toStdString();
        express.btnTake->click();
        ASSERT_EQ(express.result(), QDialog::Accepted) << questions.join(u'|').toStdString();
        EXPECT_EQ(tlsModesInFile(), QStringLiteral("implicit/implicit"));
    }
    QFile::remove(GetAccountsFile());
    Konten.clear();
    {
        const QString user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        TfmXESettingsAccountEdit detailed;
        detailed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&detailed));
        detailed.eAddress->setText(QStringLiteral("%1@%2").arg(user, tls));
        detailed.ePassWord->setText(srv->password);
        detailed.ePassWordAgain->setText(srv->password);
        detailed.Manual();
        typePopServers(detailed, user, host, srv->pop3sAlt, srv->smtpsAlt);
        log.clear();
        closeCheckWindowWhenDone(&log);
        detailed.btnTestMail->click();
        ASSERT_TRUE(log.contains(QLatin1String("POP3 OKAY")) && log.contains(QLatin1String("SMTP OKAY"))) << log.toStdString();
        detailed.Finish();
        ASSERT_EQ(detailed.result(), QDialog::Accepted) << questions.join(u'|').toStdString();
        EXPECT_EQ(tlsModesInFile(), QStringLiteral("implicit/implicit"));
    }
}

// The detailed wizard: the SMTP server typed and tested speaks STARTTLS; "(SMTP) erneut prüfen" puts the
// provider list's server into the fields, an implicit-TLS port that does not tell its kind, and finds
// it. Whether its values are taken over ("Ja") or not ("Nein", the fields keep them all the same),
// the account is saved with the kind found for the server it names, as with one typed by hand.
TEST_F(AccountWizardSrv, TheDetailedWizardSavesTheKindFoundForTheServerInItsFields)
{
    SERVERS_OR_SKIP();
    ASSERT_NE(srv->smtpsAlt, 0);
    const QString host = QStringLiteral("mail.") + tls;
    ASSERT_NO_FATAL_FAILURE(writeProviderItem(QStringLiteral("Provider=\"%1\" sPOP3=\"%2\" sSMTP=\"%2\" SMTP=\"%2\" "
                                                             "sPPort=\"%3\" sSPort=\"%4\" OnlySSL=\"1\" OnlyName=\"1\"")
                                                  .arg(tls, host)
                                                  .arg(srv->pop3s)
                                                  .arg(srv->smtpsAlt)));
    for (const int answer : {int(mrNo), int(mrYes)}) {
        SCOPED_TRACE(answer == mrNo ? "values not taken over" : "values taken over");
        QFile::remove(GetAccountsFile());
        Konten.clear();
        const QString user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        QStringList offered;
        NkDlg::setTestHook([&](const DialogQuestion &q) {
            questions << q.text;
            if (q.text.contains(QStringLiteral("Sollen diese Werte übernommen werden?"))) {
                offered << q.text;
                return DialogAnswer{answer, false, {}};
            }
            return DialogAnswer{q.buttons & mbYes ? int(mrYes) : int(mrOk), false, {}};
        });
        TfmXESettingsAccountEdit detailed;
        detailed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&detailed));
        QTest::keyClicks(detailed.eAddress, QStringLiteral("%1@%2").arg(user, tls));
        QTest::keyClicks(detailed.ePassWord, srv->password);
        QTest::keyClicks(detailed.ePassWordAgain, srv->password);
        detailed.btnManual->click();
        ASSERT_EQ(detailed.pcPages->currentIndex(), 2);
        typePopServers(detailed, user, host, srv->pop3s, srv->submission);
        QString log;
        closeCheckWindowWhenDone(&log);
        detailed.btnTestMail->click();
        ASSERT_TRUE(log.contains(QLatin1String("POP3 OKAY")) && log.contains(QLatin1String("SMTP OKAY"))) << log.toStdString();

        detailed.btnRecheck[int(TServerKind::Smtp)]->click();
        ASSERT_TRUE(waitScaled([&] { return !detailed.detecting(); }, 60000, QStringLiteral("the end of the SMTP re-check")));
        ASSERT_EQ(offered.size(), 1) << questions.join(u'|').toStdString();
        EXPECT_TRUE(offered.first().contains(QString::number(srv->smtpsAlt))) << offered.first().toStdString();
        EXPECT_EQ(detailed.eHost2SMTP->text(), host);
        ASSERT_EQ(detailed.ePort2SMTP->text(), QString::number(srv->smtpsAlt));
        detailed.btnNext->click(); // "Fertigstellen"
        ASSERT_EQ(detailed.result(), QDialog::Accepted) << questions.join(u'|').toStdString();
        EXPECT_EQ(tlsModesInFile(), QStringLiteral("implicit/implicit"));

        // Opened again later as the account list opens it, and closed unchanged: the kinds stay.
        ASSERT_EQ(Konten.size(), 1u);
        TfmXESettingsAccountEdit later;
        later.SetAccount(Konten[0], 0);
        later.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
        later.btnNext->click();
        ASSERT_EQ(later.result(), QDialog::Accepted) << questions.join(u'|').toStdString();
        EXPECT_EQ(tlsModesInFile(), QStringLiteral("implicit/implicit"));
    }
}

// The re-check of a server that answers but offers no encryption: the wizard says that it found the
// server and why it cannot take it (no STARTTLS), not that no server is there.
TEST_F(AccountWizardSrv, RecheckOfAServerWithoutEncryptionSaysWhy)
{
    SERVERS_OR_SKIP();
    Platform::NetStream::setHostAliases({{QStringLiteral("imap.plain.tolvar.test"), srv->addressNoTls}});
    TfmXESettingsAccountEdit wizard;
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    QTest::keyClicks(wizard.eAddress, QStringLiteral("anna@plain.tolvar.test"));
    QTest::keyClicks(wizard.ePassWord, QStringLiteral("x"));
    QTest::keyClicks(wizard.ePassWordAgain, QStringLiteral("x"));
    wizard.btnManual->click();
    ASSERT_EQ(wizard.pcPages->currentIndex(), 2);
    wizard.eHost2IMAP->clear();
    QTest::keyClicks(wizard.eHost2IMAP, QStringLiteral("imap.plain.tolvar.test"));
    wizard.ePort2IMAP->clear();
    QTest::keyClicks(wizard.ePort2IMAP, QStringLiteral("143"));
    wizard.btnRecheck[int(TServerKind::Imap)]->click();
    ASSERT_TRUE(waitScaled([&] { return !wizard.detecting(); }, 60000, QStringLiteral("the end of the IMAP re-check")));
    EXPECT_FALSE(wizard.found(TServerKind::Imap));
    const QString all = questions.join(QStringLiteral("\n|\n"));
    EXPECT_FALSE(all.contains(QLatin1String("Server nicht gefunden"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("IMAP-Server imap.plain.tolvar.test, Port 143 gefunden, aber nicht verwendbar: "
                                            "Der IMAP-Server imap.plain.tolvar.test bietet keine verschlüsselte Verbindung "
                                            "(STARTTLS) an.")))
        << all.toStdString();
    // The wizard's log ends with that reason too, not with a bare "nicht gefunden" below it.
    waitScaled([&] { return wizard.mmServerLog->toPlainText().trimmed().endsWith(QLatin1String("(STARTTLS) an.")); }, 5000);
    const QStringList logged = wizard.mmServerLog->toPlainText().trimmed().split(u'\n');
    EXPECT_TRUE(logged.last().contains(QStringLiteral("bietet keine verschlüsselte Verbindung (STARTTLS) an.")))
        << wizard.mmServerLog->toPlainText().toStdString();
}

// The test window's protocol: a refused certificate stands there once per server, a refused SMTP login in
// a German sentence with the server's reply quoted; the test mail's date carries a numeric zone.
TEST_F(AccountWizardSrv, TheTestWindowSaysEachRefusalOnceInGermanAndDatesItsMailNumerically)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    Platform::NetStream::setHostAliases({{QStringLiteral("imap.wrong.tolvar.test"), srv->address},
                                         {QStringLiteral("mail.wrong.tolvar.test"), srv->address}});
    TAccountCheckParams good;
    good.smtpHost = good.receiveHost = srv->address;
    good.username = user;
    good.password = srv->password;
    good.receivePort = srv->pop3;
    good.tlsReceive = true;
    good.smtpPort = srv->submission;
    good.address = TestServers::uniqueRecipient(QStringLiteral("datum"));
    const auto shownLog = [this](const TAccountCheckParams &p) {
        QString log;
        closeCheckWindowWhenDone(&log);
        TAccountCheckResult result;
        ShowAccountCheck(p, nullptr, &result);
        return log;
    };

    // Passed: the mail's Date field has a numeric zone ("+0100"), never a zone name.
    const QString passed = shownLog(good);
    ASSERT_TRUE(passed.contains(QLatin1String("SMTP OKAY"))) << passed.toStdString();
    const QList<TestServers::SentMail> mails = TestServers::receivedMails(good.address);
    ASSERT_EQ(mails.size(), 1);
    const QString date = QString::fromLatin1(mails[0].data).section(QStringLiteral("\r\nDate: "), 1).section(u'\r', 0, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{1,2} "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                                  "\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$"))
                    .match(date)
                    .hasMatch())
        << date.toStdString();

    // A refused SMTP login: the server's reply inside a German sentence wherever the window says it.
    TAccountCheckParams wrong = good;
    wrong.password = QStringLiteral("falsch");
    const QString refusedLogin = shownLog(wrong);
    const QStringList said = refusedLogin.split(u'\n').filter(QRegularExpression(QStringLiteral("^\\S+ \\* .*535")));
    ASSERT_FALSE(said.isEmpty()) << refusedLogin.toStdString();
    for (const QString &line : said)
        EXPECT_TRUE(line.contains(QLatin1String("Der SMTP-Server hat den Benutzernamen oder das Passwort abgelehnt. Antwort des Servers: \"535 "))) << line.toStdString();

    // A certificate for other names: its refusal once for each server.
    TAccountCheckParams other = good;
    other.smtpHost = QStringLiteral("mail.wrong.tolvar.test");
    other.smtpPort = srv->smtps;
    other.imap = true;
    other.receiveHost = QStringLiteral("imap.wrong.tolvar.test");
    other.receivePort = 993;
    QTimer decline; // an offer to trust a certificate is declined
    decline.setInterval(50);
    QObject::connect(&decline, &QTimer::timeout, [] {
        if (auto *question = qobject_cast<TfmTrustCertificate *>(QApplication::activeModalWidget()))
            question->btnCancel->click();
    });
    decline.start();
    const QString refusedCertificate = shownLog(other);
    decline.stop();
    // The protocol's lines ("<time> * ..."); the report after them names each failure once more.
    const QStringList lines = refusedCertificate.split(u'\n');
    for (const QString &host : {QStringLiteral("mail.wrong.tolvar.test"), QStringLiteral("imap.wrong.tolvar.test")}) {
        const QStringList refusals = lines.filter(QRegularExpression(
            QStringLiteral("^\\S+ \\* Das Zertifikat des Servers \"%1\" wurde abgelehnt").arg(QRegularExpression::escape(host))));
        EXPECT_EQ(refusals.size(), 1) << host.toStdString() << "\n" << refusedCertificate.toStdString();
        // The report below names it by its sentence, without the certificate once more.
        const QStringList report = lines.filter(QRegularExpression(
            QStringLiteral("^.* (SMTP|IMAP) fehlgeschlagen: Das Zertifikat des Servers \"%1\" wurde abgelehnt\\.$").arg(QRegularExpression::escape(host))));
        EXPECT_EQ(report.size(), 1) << host.toStdString() << "\n" << refusedCertificate.toStdString();
    }
    // Each refusal in full once: its certificate's fingerprint once for each server.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^SHA-256-Fingerabdruck: "))).size(), 2) << refusedCertificate.toStdString();
}
