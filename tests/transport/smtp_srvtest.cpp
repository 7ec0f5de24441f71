// The SMTP client against the aiosmtpd server: STARTTLS and implicit TLS, AUTH, the envelope, refused
// recipients, pipelining, and no login where TLS was asked for but is not there.
#include "ServerTestUtil.h"

#include "transport/IdSMTP1.h"

// Adds nothing to ServerTest; its own suite name keeps the tests that need the servers apart from
// SmtpClientUnit, which calls only static helpers.
class SmtpClient : public ServerTest
{
};

TEST(SmtpClientUnit, AddressesAndDotStuffing)
{
    // Text inside angle brackets wins over the display name; without brackets the trimmed text
    // itself is the address, and empty input stays empty.
    EXPECT_EQ(TIdSMTP1::ExtractAddress(QStringLiteral(" Anna Beispiel <anna@tolvar.test> ")), QStringLiteral("anna@tolvar.test"));
    EXPECT_EQ(TIdSMTP1::ExtractAddress(QStringLiteral("  bob@tolvar.test ")), QStringLiteral("bob@tolvar.test"));
    EXPECT_EQ(TIdSMTP1::ExtractAddress(QString()), QString());
    // Each line that begins with a dot gets one more, so ".b" becomes "..b" and "..c" becomes
    // "...c". The last "." has no line end: it is doubled and then closed with CRLF, as is "ohne
    // Ende".
    EXPECT_EQ(TIdSMTP1::DotStuff("a\r\n.b\n..c\r\n."), QByteArray("a\r\n..b\r\n...c\r\n..\r\n"));
    EXPECT_EQ(TIdSMTP1::DotStuff("ohne Ende"), QByteArray("ohne Ende\r\n"));
}

// 587 and 25 with STARTTLS, 465 implicit; each with and without pipelining; the envelope as sent.
TEST_F(SmtpClient, SendsWithAuthOverTls)
{
    // Has to come before the first use of srv, which can be null when there are no servers.
    SERVERS_OR_SKIP();
    struct Case
    {
        quint16 port;
        bool pipeline;
        TIdUseTLS expectTls;
    };
    // STARTTLS runs plain on the submission port and pipelined on the smtp port; implicit TLS runs
    // both ways on one port.
    const Case cases[] = {
        {srv->submission, false, utUseExplicitTLS},
        {srv->smtp, true, utUseExplicitTLS},
        {srv->smtps, false, utUseImplicitTLS},
        {srv->smtps, true, utUseImplicitTLS},
    };
    int i = 0;
    for (const Case &c : cases) {
        // One log per case, smtp1.log to smtp4.log, so the checks at the end see this session
        // only.
        const QString path = logPath(QStringLiteral("smtp%1.log").arg(++i));
        TMyLogEvent log;
        log.SetFilename(path);
        ASSERT_TRUE(log.Open());
        // Fresh addresses in each round: receivedMails(to) then finds this mail alone, not those
        // of earlier rounds.
        const QString to = TestServers::uniqueRecipient(QStringLiteral("to"));
        const QString bcc = TestServers::uniqueRecipient(QStringLiteral("bcc"));
        TSmtpMessage msg;
        msg.From = QStringLiteral("Anna <anna@tolvar.test>");
        msg.To = {QStringLiteral("Bob <%1>").arg(to)};
        // The Bcc address appears nowhere in Raw, so it can reach the server only through the
        // envelope.
        msg.Bcc = {bcc};
        // The body starts with a dot on purpose: ".Punkt" must travel as "..Punkt" and arrive as
        // ".Punkt" again. The word also serves as the marker searched for in the log.
        msg.Raw = "From: Anna <anna@tolvar.test>\r\nTo: " + to.toUtf8() + "\r\nSubject: Test\r\n\r\n.Punkt\r\nText\r\n";

        TIdSMTP1 smtp;
        smtp.SetupConnection(QStringLiteral("Tolvar"), srv->address, srv->user, srv->password, c.port, true, &log);
        smtp.PipeLine = c.pipeline;
        // SetupConnection has already chosen the TLS mode from the port, before any connection
        // exists.
        EXPECT_EQ(smtp.UseTLS, c.expectTls);
        ASSERT_TRUE(smtp.Connect()) << c.port << ": " << smtp.ErrorText().toStdString();
        EXPECT_TRUE(smtp.IsEncrypted());
        ASSERT_TRUE(smtp.Authenticate()) << smtp.ErrorText().toStdString();
        ASSERT_TRUE(smtp.SendMessage(msg)) << smtp.ErrorText().toStdString();
        smtp.Disconnect();
        // Closed after Disconnect, so that QUIT is in the log, and before fileBytes reads it.
        log.Close();

        const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
        ASSERT_EQ(got.size(), 1) << c.port;
        EXPECT_EQ(got[0].mailFrom, QStringLiteral("anna@tolvar.test"));
        EXPECT_EQ(got[0].rcptTos, (QStringList{to, bcc}));
        EXPECT_TRUE(got[0].authenticated);
        EXPECT_TRUE(got[0].tls);
        EXPECT_EQ(got[0].port, c.port);
        EXPECT_EQ(got[0].data, msg.Raw);
        expectNoCredential(path, srv->user);
        const QByteArray text = fileBytes(path);
        EXPECT_FALSE(text.contains("Punkt")) << "message body logged";
        EXPECT_TRUE(text.contains("Sent : QUIT<EOL>")) << "logging did not resume after DATA";
    }
}

// Sender field wins over From; empty Sender falls back to From; a refused recipient is an error,
// with and without pipelining, and nothing is delivered to the others.
TEST_F(SmtpClient, EnvelopeSenderAndRefusedRecipient)
{
    SERVERS_OR_SKIP();
    TIdSMTP1 smtp;
    smtp.SetupConnection(QString(), srv->address, srv->user, srv->password, srv->submission, true, nullptr);
    ASSERT_TRUE(smtp.Connect());
    ASSERT_TRUE(smtp.Authenticate());
    const QString to = TestServers::uniqueRecipient(QStringLiteral("sender"));
    TSmtpMessage msg;
    msg.Sender = QStringLiteral("Sekretariat <sek@tolvar.test>");
    msg.From = QStringLiteral("chef@tolvar.test");
    msg.To = {to};
    msg.Raw = "Subject: x\r\n\r\ny\r\n";
    ASSERT_TRUE(smtp.SendMessage(msg));
    ASSERT_EQ(TestServers::receivedMails(to).size(), 1);
    EXPECT_EQ(TestServers::receivedMails(to)[0].mailFrom, QStringLiteral("sek@tolvar.test"));

    // A refused send may leave the session open or closed. Either is accepted, but the next round
    // needs a logged-in session, hence the reconnect.
    for (const bool pipeline : {false, true}) {
        if (!smtp.Connected()) {
            ASSERT_TRUE(smtp.Connect());
            ASSERT_TRUE(smtp.Authenticate());
        }
        smtp.PipeLine = pipeline;
        const QString other = TestServers::uniqueRecipient(QStringLiteral("refused"));
        msg.Sender.clear();
        // The good address comes first, so it can already be accepted when the second one is
        // refused; the mail must still not reach it.
        msg.To = {other, srv->refusedRecipient};
        EXPECT_FALSE(smtp.SendMessage(msg)) << pipeline;
        // The code of the refusal must still be there after whatever the client did to end the
        // transaction.
        EXPECT_EQ(smtp.LastReplyCode(), 550) << pipeline;
        EXPECT_TRUE(smtp.ErrorText().contains(QStringLiteral("550"))) << smtp.ErrorText().toStdString();
        EXPECT_TRUE(TestServers::receivedMails(other).isEmpty()) << pipeline;
    }
    smtp.Disconnect();
}

// TLS asked for, but the server offers no STARTTLS, or shows a certificate for another host: no
// AUTH, no password, no mail.
TEST_F(SmtpClient, NoLoginWithoutTrustedTls)
{
    SERVERS_OR_SKIP();
    const QString path = logPath(QStringLiteral("refused.log"));
    TMyLogEvent log;
    log.SetFilename(path);
    ASSERT_TRUE(log.Open());
    // Both ports write to one log, so the search for AUTH and the password after the loop covers
    // both attempts.
    for (const quint16 port : {srv->smtpNoTls, srv->wrongCert}) {
        TIdSMTP1 smtp;
        smtp.SetupConnection(QString(), srv->address, srv->user, srv->password, port, true, &log);
        // SetupConnection sets UseTLS from the port, so the override has to follow it. With
        // implicit TLS the certificate is met before any SMTP command.
        if (port == srv->wrongCert)
            smtp.UseTLS = utUseImplicitTLS;
        // Connect itself has to fail, not a later Authenticate, and it must leave a reason and no
        // open connection.
        EXPECT_FALSE(smtp.Connect()) << port;
        EXPECT_FALSE(smtp.ErrorText().isEmpty());
        EXPECT_FALSE(smtp.Connected());
    }
    log.Close();
    EXPECT_FALSE(fileBytes(path).contains("Sent : AUTH"));
    expectNoCredential(path, srv->user);
}
