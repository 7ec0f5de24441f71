// The account test and the server detection against Dovecot and aiosmtpd: a test passes only when
// it went through to the end; detection greets hosts without credentials, only over TLS, and logs in
// once, on the host it chose. Host names reach the loopback servers through the stream's alias map.
#include "support/TestTime.h"
#include "ServerTestUtil.h"

#include "transport/accounts/AccountCheck.h"
#include "transport/accounts/ServerDetection.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

namespace {

class AccountCheckSrv : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (!srv)
            return;
        const QString tls = srv->aliasDomains.value(0), starttls = srv->aliasDomains.value(1);
        Platform::NetStream::setHostAliases({
            {QStringLiteral("mail.") + tls, srv->address},            // TLS ports answer first
            {QStringLiteral("imap.") + starttls, srv->addressNoMove}, // 143 and 110 only, with STARTTLS/STLS
            {QStringLiteral("pop3.") + starttls, srv->addressNoMove},
            {QStringLiteral("smtp.") + starttls, srv->address},
            {QStringLiteral("imap.plain.tolvar.test"), srv->addressNoTls}, // no TLS at all
            {QStringLiteral("pop3.plain.tolvar.test"), srv->addressNoTls},
            {QStringLiteral("imap.wrong.tolvar.test"), srv->address}, // the certificate names other hosts
            {QStringLiteral("mail.wrong.tolvar.test"), srv->address},
        });
    }
    void TearDown() override
    {
        Platform::NetStream::setHostAliases({});
        ServerTest::TearDown();
    }

    // POP3 on 995 and the submission port: what passes.
    TAccountCheckParams goodPop(const QString &user, const QString &address) const
    {
        TAccountCheckParams p;
        p.smtpHost = p.receiveHost = srv->address;
        p.username = user;
        p.password = srv->password;
        p.receivePort = srv->pop3s;
        p.smtpPort = srv->submission;
        p.tlsReceive = true;
        p.address = address;
        return p;
    }

    // The Dovecot log lines that name the user (or the local address).
    QStringList dovecotLines(const QString &needle) const
    {
        QFile f(srv->dovecotLog);
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.contains(needle.toUtf8()))
                    lines << QString::fromUtf8(l);
        return lines;
    }
};

struct CheckRun
{
    TAccountCheckResult result;
    QStringList lines;
};

CheckRun runCheck(const TAccountCheckParams &p, bool cancelFirst = false)
{
    CheckRun out;
    TAccountCheckRun run(p, [&out](const QString &line) { out.lines << line; });
    if (cancelFirst)
        run.Cancel();
    out.result = run.Run();
    return out;
}

} // namespace

// The whole test passes: the message arrived over TLS with a login, the log shows the dialogue with
// the credentials masked.
TEST_F(AccountCheckSrv, PassesOnlyAfterAWholeSendAndALogin)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QString address = TestServers::uniqueRecipient(QStringLiteral("check"));
    for (bool imap : {false, true}) {
        TAccountCheckParams p = goodPop(user, address);
        p.imap = imap;
        p.receivePort = imap ? srv->imap : srv->pop3; // STARTTLS / STLS on the plain ports
        const CheckRun r = runCheck(p);
        EXPECT_TRUE(r.result.smtpPassed) << r.result.smtpError.toStdString();
        EXPECT_TRUE(r.result.incomingPassed) << r.result.incomingError.toStdString();
        EXPECT_TRUE(r.result.passed());
        const QString all = r.lines.join(QLatin1Char('\n'));
        EXPECT_FALSE(all.contains(srv->password)) << all.toStdString();
        EXPECT_FALSE(all.contains(QString::fromLatin1(srv->password.toUtf8().toBase64())));
        EXPECT_TRUE(all.contains(imap ? QStringLiteral("LOGIN XXX") : QStringLiteral("PASS XXX"))) << all.toStdString();
        EXPECT_TRUE(TAccountCheckRun::SmtpLine(r.result).endsWith(QLatin1String("SMTP OKAY")));
        EXPECT_TRUE(TAccountCheckRun::IncomingLine(p, r.result).endsWith(imap ? QLatin1String("IMAP OKAY") : QLatin1String("POP3 OKAY")));
    }
    const QList<TestServers::SentMail> mails = TestServers::receivedMails(address);
    ASSERT_EQ(mails.size(), 2);
    for (const TestServers::SentMail &m : mails) {
        EXPECT_TRUE(m.tls);
        EXPECT_TRUE(m.authenticated);
        EXPECT_EQ(m.login, user);
        EXPECT_EQ(m.mailFrom, address);
        EXPECT_TRUE(m.data.contains("Subject: Test mail Tolvar account check "));
    }
}

// Every way the test can fall short is a failure of that test, never a pass.
TEST_F(AccountCheckSrv, FalseSuccessCasesAllFail)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    struct Case
    {
        const char *name;
        std::function<void(TAccountCheckParams &)> change;
        bool cancel;
        bool smtpPasses, incomingPasses;
        const char *smtpText, *incomingText; // found in the report lines
    };
    const Case cases[] = {
        {"cancelled", [](TAccountCheckParams &) {}, true, false, false, "SMTP Abgebrochen", "POP3 Abgebrochen"},
        {"wrong password", [](TAccountCheckParams &p) { p.password = QStringLiteral("falsch"); }, false, false, false,
         "SMTP fehlgeschlagen: Der SMTP-Server hat den Benutzernamen oder das Passwort abgelehnt. Antwort des Servers: \"535 ", "POP3 fehlgeschlagen: Der POP3-Server meldet einen Fehler. Antwort des Servers: \"-ERR "},
        {"no STARTTLS", [this](TAccountCheckParams &p) {
             p.smtpPort = srv->smtpNoTls;
             p.receiveHost = srv->addressNoTls;
             p.receivePort = 110;
         }, false, false, false, "STARTTLS", "(STLS) an. Antwort des Servers: \"-ERR "},
        {"refused recipient", [this](TAccountCheckParams &p) { p.address = srv->refusedRecipient; }, false, false, true,
         "SMTP fehlgeschlagen: Der SMTP-Server meldet einen Fehler. Antwort des Servers: \"550 ", "POP3 OKAY"},
        {"imap no STARTTLS", [this](TAccountCheckParams &p) {
             p.imap = true;
             p.receiveHost = srv->addressNoTls;
             p.receivePort = 143;
         }, false, true, false, "SMTP OKAY", "IMAP fehlgeschlagen: "},
        {"wrong certificate", [this](TAccountCheckParams &p) {
             p.smtpHost = QStringLiteral("mail.wrong.tolvar.test");
             p.smtpPort = srv->smtps;
             p.imap = true;
             p.receiveHost = QStringLiteral("imap.wrong.tolvar.test");
             p.receivePort = 993;
         }, false, false, false,
         // The report line names the refusal by its sentence; the details stand once, in the status line.
         "Das Zertifikat des Servers \"mail.wrong.tolvar.test\" wurde abgelehnt",
         "Das Zertifikat des Servers \"imap.wrong.tolvar.test\" wurde abgelehnt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAccountCheckParams p = goodPop(user, TestServers::uniqueRecipient(QStringLiteral("false")));
        c.change(p);
        const CheckRun r = runCheck(p, c.cancel);
        EXPECT_EQ(r.result.smtpPassed, c.smtpPasses) << r.result.smtpError.toStdString();
        EXPECT_EQ(r.result.incomingPassed, c.incomingPasses) << r.result.incomingError.toStdString();
        EXPECT_FALSE(r.result.passed());
        const QString smtpLine = TAccountCheckRun::SmtpLine(r.result), inLine = TAccountCheckRun::IncomingLine(p, r.result);
        EXPECT_TRUE(smtpLine.contains(QLatin1String(c.smtpText))) << smtpLine.toStdString();
        EXPECT_TRUE(inLine.contains(QLatin1String(c.incomingText))) << inLine.toStdString();
        // The server's reply once, never repeated in the line.
        for (const QString &line : {smtpLine, inLine}) {
            const QString quoted = line.section(QStringLiteral("Antwort des Servers: "), 1);
            if (!quoted.isEmpty()) {
                EXPECT_EQ(line.count(quoted), 1) << line.toStdString();
            }
        }
        // Without TLS no credential went out at all.
        const QString all = r.lines.join(QLatin1Char('\n'));
        if (QLatin1String(c.name) == QLatin1String("no STARTTLS")) {
            EXPECT_FALSE(all.contains(QLatin1String("> AUTH")) || all.contains(QLatin1String("> USER"))) << all.toStdString();
        }
        EXPECT_FALSE(all.contains(srv->password)) << all.toStdString();
    }
    EXPECT_TRUE(TestServers::receivedMails(srv->refusedRecipient).isEmpty());
}

// A cancel while the test runs ends the running command at once and passes nothing.
TEST_F(AccountCheckSrv, CancelDuringTheRunFailsBoth)
{
    SERVERS_OR_SKIP();
    TAccountCheckParams p = goodPop(srv->user, TestServers::uniqueRecipient(QStringLiteral("cancel")));
    // A socket nobody serves: the connection is made, the greeting never comes.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    p.smtpHost = QStringLiteral("127.0.0.1");
    p.smtpPort = silent.serverPort();
    TAccountCheckRun run(p, {});
    TAccountCheckResult result;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = run.Run(); }));
    worker->start();
    // The connection made: the run waits for the greeting now.
    ASSERT_TRUE(silent.waitForNewConnection(scaledMs(10000))) << "the check's connection never came";
    run.Cancel();
    ASSERT_TRUE(worker->wait(3000));
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.smtpPassed);
    EXPECT_FALSE(result.incomingPassed);
}

// TLS-only, STARTTLS-only and plain-only hosts; the first answer of each kind is taken; a plain-only
// host and a host with a wrong certificate are not, and no credential reaches any of them.
TEST_F(AccountCheckSrv, DetectionGreetsWithoutCredentials)
{
    SERVERS_OR_SKIP();
    const QString tls = srv->aliasDomains.value(0), starttls = srv->aliasDomains.value(1);
    ASSERT_FALSE(starttls.isEmpty());
    struct Case
    {
        QString domain;
        TServerKind kind;
        bool found;
        QString host;
        quint16 port;
    };
    const Case cases[] = {
        {tls, TServerKind::Imap, true, QStringLiteral("mail.") + tls, 993}, // second host of the first port
        {tls, TServerKind::Pop3, true, QStringLiteral("mail.") + tls, 995},
        {tls, TServerKind::Smtp, true, QStringLiteral("mail.") + tls, 465},
        {starttls, TServerKind::Imap, true, QStringLiteral("imap.") + starttls, 143},
        {starttls, TServerKind::Pop3, true, QStringLiteral("pop3.") + starttls, 110},
        {starttls, TServerKind::Smtp, true, QStringLiteral("smtp.") + starttls, 465},
        {QStringLiteral("plain.tolvar.test"), TServerKind::Imap, false, {}, 0},
        {QStringLiteral("plain.tolvar.test"), TServerKind::Pop3, false, {}, 0},
        {QStringLiteral("wrong.tolvar.test"), TServerKind::Imap, false, {}, 0},
    };
    QStringList progress;
    TServerDetection detection([&progress](const QString &line) { progress << line; });
    for (const Case &c : cases) {
        SCOPED_TRACE((c.domain + QLatin1Char(' ') + TServerDetection::KindName(c.kind)).toStdString());
        const TProbeResult r = detection.Detect(c.kind, c.domain);
        EXPECT_EQ(r.found, c.found) << r.error.toStdString();
        if (c.found) {
            EXPECT_EQ(r.host, c.host);
            EXPECT_EQ(r.port, c.port);
            EXPECT_FALSE(r.capabilities.isEmpty());
        }
    }
    // The wrong host's refusal says why: the certificate it showed.
    const TProbeResult wrong = detection.Detect(TServerKind::Imap, QStringLiteral("wrong.tolvar.test"));
    EXPECT_TRUE(wrong.certificate.contains(QLatin1String("Ausgestellt von: CN = Tolvar Test CA"))) << wrong.error.toStdString();
    EXPECT_TRUE(wrong.certificate.contains(QLatin1String("bis "))) << wrong.certificate.toStdString();
    EXPECT_TRUE(wrong.error.contains(QLatin1String("abgelehnt")));
    // The STARTTLS port on a TLS host: only greeted after the upgrade.
    EXPECT_TRUE(detection.Probe(TServerKind::Smtp, QStringLiteral("smtp.") + starttls, 587).found);
    for (const QString &line : progress)
        EXPECT_FALSE(line.contains(QLatin1String("mx."))) << line.toStdString();

    // The plain-only host once more, watched from both ends: the client sent no credential there, and
    // Dovecot ended the new connections on that address without any authentication attempt. (Other
    // test programs log in on that address too, so only the count of attempt-free ends is compared.)
    const QString lip = QStringLiteral("lip=") + srv->addressNoTls + QLatin1Char(',');
    const qsizetype freeBefore = dovecotLines(lip).filter(QStringLiteral("no auth attempts")).size();
    QStringList sent;
    TAccountCheckLog log([&sent](const QString &line) { sent << line; });
    log.Open();
    detection.SetLog(&log);
    EXPECT_FALSE(detection.Detect(TServerKind::Imap, QStringLiteral("plain.tolvar.test")).found);
    EXPECT_FALSE(detection.Detect(TServerKind::Pop3, QStringLiteral("plain.tolvar.test")).found);
    detection.SetLog(nullptr);
    for (const QString &line : std::as_const(sent)) {
        const QString out = line.section(QStringLiteral(" > "), 1); // what the client sent
        EXPECT_FALSE(out.contains(QLatin1String("USER")) || out.contains(QLatin1String("PASS")) || out.contains(QLatin1String("LOGIN"))
                     || out.contains(QLatin1String("AUTH")) || out.contains(QLatin1String("XXX")))
            << line.toStdString();
    }
    EXPECT_TRUE(sent.join(u'\n').contains(QLatin1String("> STLS"))) << "the upgrade was asked for first";
    // Dovecot writes a connection's end line when it closes.
    EXPECT_TRUE(waitScaled([&] { return dovecotLines(lip).filter(QStringLiteral("no auth attempts")).size() - freeBefore >= 2; }, 10000,
                           QStringLiteral("Dovecot's end lines of the two connections")));
    EXPECT_GE(dovecotLines(lip).filter(QStringLiteral("no auth attempts")).size() - freeBefore, 2);
}

// The one login after detection: on the chosen host, over TLS; a name with "@" that the server refuses
// is tried once more with its local part, which then becomes the account's user name.
TEST_F(AccountCheckSrv, OneLoginOnTheChosenHost)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QString tls = srv->aliasDomains.value(0);
    TServerDetection detection;
    const TProbeResult imap = detection.Detect(TServerKind::Imap, tls);
    ASSERT_TRUE(imap.found) << imap.error.toStdString();
    // Earlier test programs may have used this user; only the lines from here on count.
    const qsizetype before = dovecotLines(QStringLiteral("user=<") + user).size();
    QString working, error;
    EXPECT_TRUE(detection.VerifyLogin(TServerKind::Imap, imap, user + QLatin1Char('@') + tls, srv->password, &working, &error))
        << error.toStdString();
    EXPECT_EQ(working, user);
    const QStringList lines = dovecotLines(QStringLiteral("user=<") + user).mid(before);
    const QStringList logins = lines.filter(QStringLiteral("Login: user=<") + user + QLatin1Char('>'));
    ASSERT_EQ(logins.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logins.first().contains(QLatin1String("TLS"))) << logins.first().toStdString();
    // The refused full name was tried once, over TLS too.
    const QStringList failed = lines.filter(QStringLiteral("user=<") + user + QLatin1Char('@'));
    for (const QString &l : failed)
        EXPECT_TRUE(l.contains(QLatin1String("TLS"))) << l.toStdString();
    EXPECT_FALSE(detection.VerifyLogin(TServerKind::Pop3, detection.Detect(TServerKind::Pop3, tls), user,
                                       QStringLiteral("falsch"), &working, &error));
}
