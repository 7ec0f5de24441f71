// The POP3 client against Dovecot: the port rules, USER/PASS, APOP, STLS, implicit TLS, and messages
// read back byte for byte.
#include "ServerTestUtil.h"

#include "transport/IdPOP4.h"

namespace {

// Logs in to a real POP3 server in the ways an account can ask for and compares what comes back
// with the message put into the mailbox. SetupFromAccount or SetupConnection settles the transport
// and login type, Connect logs in, and the retrieve calls read the mail. The message has lines
// that begin with one and two dots, because POP3 doubles a leading dot on the wire and a client
// that undoes this wrongly would change the text. Log files are closed before they are searched
// for credentials.
const QByteArray message = "Return-Path: <a@tolvar.test>\r\nFrom: Anna <a@tolvar.test>\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
                           "Message-ID: <pop-1@tolvar.test>\r\n\r\nZeile 1\r\n.Punkt vorne\r\n..zwei Punkte\r\nZeile 4\r\n"
                           "Zeile 5\r\nZeile 6\r\nZeile 7\r\n";

} // namespace

class Pop3Client : public ServerTest
{
};

// Each way in: the account's port field and flags decide the transport; the mail arrives unchanged.
TEST_F(Pop3Client, LoginsAndRetrieveByteIdentical)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(user, message));

    struct Case
    {
        const char *what;
        QString port;
        bool apop, tlsFlag;
        TIdUseTLS expectTls;
        TIdPOP3AuthenticationType expectAuth;
        bool encrypted;
    };
    // The port field outranks the flags: 995 gives implicit TLS although the TLS flag is off, and
    // it drops APOP although that flag is on. With 110 the TLS flag asks for STLS before the
    // login.
    const Case cases[] = {
        {"empty port: 110, USER/PASS", QString(), false, false, utNoTLSSupport, patUserPass, false},
        {"port not a number: 110", QStringLiteral("abc"), false, false, utNoTLSSupport, patUserPass, false},
        {"110 with APOP", QStringLiteral("110"), true, false, utNoTLSSupport, patAPOP, false},
        {"995: implicit TLS, APOP ignored", QStringLiteral("995"), true, false, utUseImplicitTLS, patUserPass, true},
        {"110 with the TLS flag: STLS", QStringLiteral("110"), false, true, utUseRequireTLS, patUserPass, true},
    };
    int i = 0;
    for (const Case &c : cases) {
        // Each case writes its own file, pop1.log to pop5.log, so the credential check at the end
        // sees a single login.
        const QString path = logPath(QStringLiteral("pop%1.log").arg(++i));
        TMyLogEvent log;
        log.SetFilename(path);
        log.SetTimestamps(true);
        ASSERT_TRUE(log.Open());

        TKonto account;
        account.HostPop3 = srv->address;
        account.HostPop3Port = c.port;
        account.Username = user;
        // The stored password is a wrong one, so the login succeeds only when SessionPassword is
        // preferred to it.
        account.Password = QStringLiteral("stored-but-not-used");
        account.SessionPassword = srv->password;
        account.DoAPOP = c.apop;
        account.DoTLS_POP = c.tlsFlag;
        // An empty account stands at index 0; setting up from index 1 shows that the index is
        // used, since the first entry has no host to connect to.
        Konten = {TKonto(), account};
        TIdPOP4 pop;
        pop.SetupFromAccount(1, &log);
        // Transport and login type are settled by the setup alone, so they are compared before
        // anything is sent.
        EXPECT_EQ(pop.UseTLS, c.expectTls) << c.what;
        EXPECT_EQ(pop.AuthType, c.expectAuth) << c.what;
        ASSERT_TRUE(pop.Connect()) << c.what << ": " << pop.ErrorText().toStdString();
        EXPECT_EQ(pop.IsEncrypted(), c.encrypted) << c.what;
        EXPECT_EQ(pop.CheckMessages(), 1) << c.what;

        QByteArray raw;
        ASSERT_TRUE(pop.RetrieveRaw(1, raw)) << c.what;
        EXPECT_EQ(raw, message) << c.what;
        QList<QByteArray> lines;
        ASSERT_TRUE(pop.RetrieveToList(1, lines));
        EXPECT_EQ(lines, rawLines(message));
        TRawMessage top;
        // Five body lines are asked for out of seven, so the body must stop after "Zeile 5". The
        // two dotted lines count as one line each and come back with their own dots.
        ASSERT_TRUE(pop.RetrieveTop(1, top, 5));
        // Adding 4 keeps the CRLF pair of the blank line with the header, so the body begins right
        // at "Zeile 1".
        const qsizetype headerEnd = message.indexOf("\r\n\r\n") + 4;
        EXPECT_EQ(top.Header, message.left(headerEnd));
        EXPECT_EQ(top.Body, QByteArray("Zeile 1\r\n.Punkt vorne\r\n..zwei Punkte\r\nZeile 4\r\nZeile 5\r\n"));
        QHash<int, QByteArray> ids;
        ASSERT_TRUE(pop.UIDL(ids));
        ASSERT_EQ(ids.size(), 1);
        EXPECT_FALSE(ids.value(1).isEmpty());
        QHash<int, qint64> sizes;
        ASSERT_TRUE(pop.ListSizes(sizes));
        ASSERT_EQ(sizes.size(), 1);
        // The listed size equals the message's length in bytes: line ends count as two and the
        // dots doubled on the wire do not count.
        EXPECT_EQ(sizes.value(1), message.size());
        pop.Disconnect();
        EXPECT_FALSE(pop.Connected());
        // The log is closed first so that the checks below read the complete file.
        log.Close();
        expectNoCredential(path, user);
        // APOP sends a digest in place of a PASS command, so the masked PASS line is expected only
        // for the USER/PASS logins, those inside TLS included.
        if (c.expectAuth == patUserPass) {
            EXPECT_TRUE(fileBytes(path).contains(": PASS XXX\r\n")) << c.what;
        }
    }
}

TEST_F(Pop3Client, WrongPasswordAndDeleteAreReported)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_TRUE(TestServers::putMessage(user, message));
    // Both login types must report the refusal alike: the server's -ERR line is kept as the last
    // reply, an error text is set and no connection stays open.
    for (const bool apop : {false, true}) {
        TIdPOP4 pop;
        pop.SetupConnection(srv->address, user, QStringLiteral("falsch"), 110, apop, nullptr);
        EXPECT_FALSE(pop.Connect());
        EXPECT_TRUE(pop.LastReply().startsWith("-ERR")) << pop.LastReply().constData();
        EXPECT_FALSE(pop.ErrorText().isEmpty());
        EXPECT_FALSE(pop.Connected());
    }
    TIdPOP4 pop;
    pop.SetupConnection(srv->address, user, srv->password, 995, false, nullptr);
    ASSERT_TRUE(pop.Connect()) << pop.ErrorText().toStdString();
    EXPECT_TRUE(pop.Delete(1));
    EXPECT_FALSE(pop.Delete(1)); // already marked
    // POP3 removes marked messages only when the session ends with QUIT. The empty mailbox after
    // the second login therefore shows that Disconnect ended the first session properly.
    pop.Disconnect();
    ASSERT_TRUE(pop.Connect());
    EXPECT_EQ(pop.CheckMessages(), 0);
    // The temporary message lives until the end of the whole expression, so the reference handed
    // to RetrieveTop stays valid during the call.
    EXPECT_FALSE(pop.RetrieveTop(1, *std::make_unique<TRawMessage>(), 5));
    pop.Disconnect();
}

// A certificate for another host, and a server that cannot do STLS: no password leaves the client.
TEST_F(Pop3Client, NoPasswordWithoutTrustedTls)
{
    SERVERS_OR_SKIP();
    const QString path = logPath(QStringLiteral("refused.log"));
    TMyLogEvent log;
    log.SetFilename(path);
    ASSERT_TRUE(log.Open());
    TIdPOP4 pop;
    pop.SetupConnection(srv->address, srv->user, srv->password, srv->wrongCert, false, &log);
    EXPECT_FALSE(pop.Connect());
    EXPECT_TRUE(pop.ErrorText().contains(QStringLiteral("Zertifikat"))) << pop.ErrorText().toStdString();

    // A server without STLS: the login must not follow in clear.
    TKonto account;
    account.HostPop3 = srv->addressNoTls;
    account.HostPop3Port = QStringLiteral("110");
    account.Username = srv->user;
    account.Password = srv->password;
    account.DoTLS_POP = true;
    // The same client object is set up again after its failed attempt, so this setup must replace
    // the earlier port and transport.
    pop.SetupFromAccount(account, &log);
    EXPECT_FALSE(pop.Connect());
    EXPECT_TRUE(pop.ErrorText().contains(QStringLiteral("STLS"))) << pop.ErrorText().toStdString();
    log.Close();
    const QByteArray text = fileBytes(path);
    // The log holds both attempts, so one search covers them. Even USER must be missing, because
    // the refusal has to come before the first command of the login.
    EXPECT_FALSE(text.contains("PASS")) << text.constData();
    EXPECT_FALSE(text.contains("USER")) << text.constData();
    expectNoCredential(path, srv->user);
}
