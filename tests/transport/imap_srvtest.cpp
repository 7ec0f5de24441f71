// The IMAP client against Dovecot: STARTTLS on 143, implicit TLS on 993, LIST, SELECT, UID FETCH of a
// message byte for byte, and no login where TLS was asked for but cannot be had.
#include "ServerTestUtil.h"

#include "transport/IdIMAP5.h"

namespace {

// The body holds lines that look like protocol: a closing bracket, a lone dot, a literal's length
// and an untagged response. A client that looked for the end of the message in its text, and did
// not count the announced bytes, would cut it short.
const QByteArray message = "From: Anna <a@tolvar.test>\r\nTo: b@tolvar.test\r\nSubject: Gr\xc3\xbc\xc3\x9f" "e\r\n"
                           "Message-ID: <imap-1@tolvar.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                           "Content-Transfer-Encoding: 8bit\r\n\r\n\xc3\x84pfel )\r\n.\r\n{12}\r\n* 1 FETCH\r\nEnde\r\n";

} // namespace

class ImapClient : public ServerTest
{
};

TEST_F(ImapClient, LoginListSelectFetch)
{
    SERVERS_OR_SKIP();
    // The exact message counts and UIDs below need a mailbox that gets no other mail.
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(user, "Subject: eins\r\n\r\nx\r\n", QString(), true));
    ASSERT_TRUE(TestServers::putMessage(user, message));
    // The folder name is in IMAP's modified UTF-7: &APw- is U+00FC, so the client must list it as
    // "Entwürfe".
    ASSERT_TRUE(TestServers::putMessage(user, "Subject: alt\r\n\r\nx\r\n", QStringLiteral("Entw&APw-rfe")));

    // Nothing in the loop changes the mailboxes, so both ports expect the same numbers.
    for (const quint16 port : {srv->imap, srv->imaps}) {
        const QString path = logPath(QStringLiteral("imap%1.log").arg(port));
        TIMAPLogEvent log;
        log.SetFilename(path);
        ASSERT_TRUE(log.Open());
        TIdIMAP5 imap;
        imap.SetupConnection(srv->address, user, srv->password, port, true);
        // The mode follows from the port when TLS is asked for: implicit on 993, otherwise
        // STARTTLS that must succeed.
        EXPECT_EQ(imap.UseTLS, port == 993 ? utUseImplicitTLS : utUseRequireTLS);
        // Set before Connect so that the login is in the log checked below.
        imap.SetIntercept(&log);
        ASSERT_TRUE(imap.Connect()) << port << ": " << imap.ErrorText().toStdString();
        EXPECT_TRUE(imap.IsEncrypted());
        EXPECT_TRUE(imap.HasCapability(QStringLiteral("IDLE")));

        QList<TImapListEntry> boxes;
        ASSERT_TRUE(imap.ListMailBoxes(boxes)) << imap.ErrorText().toStdString();
        QStringList names;
        for (const TImapListEntry &b : boxes)
            names << b.Name;
        EXPECT_TRUE(names.contains(QStringLiteral("INBOX")));
        EXPECT_TRUE(names.contains(QStringLiteral("Entwürfe"))) << names.join(QLatin1Char(',')).toStdString();

        ASSERT_TRUE(imap.SelectMailBox(QStringLiteral("INBOX"))) << imap.ErrorText().toStdString();
        EXPECT_EQ(imap.MailBox.TotalMsgs, 2);
        EXPECT_NE(imap.MailBox.UIDValidity, 0u);
        // The two messages put into the new inbox have UIDs 1 and 2, so the next is 3.
        EXPECT_EQ(imap.MailBox.UIDNext, 3u);
        EXPECT_FALSE(imap.MailBox.ReadOnly);

        QList<QByteArray> lines;
        TRawMessage msg;
        ASSERT_TRUE(imap.MyRetrieveRawAndMessage(QStringLiteral("2"), lines, &msg)) << imap.ErrorText().toStdString();
        EXPECT_EQ(msg.Raw, message);
        EXPECT_EQ(msg.UID, QStringLiteral("2"));
        EXPECT_EQ(lines, rawLines(message));
        EXPECT_TRUE(msg.Body.startsWith("\xc3\x84pfel"));

        // IMAP ignores a UID that does not exist and still answers OK, so the client itself has to
        // notice that no message came.
        EXPECT_FALSE(imap.MyRetrieveRawAndMessage(QStringLiteral("99"), lines));
        EXPECT_FALSE(imap.ErrorText().isEmpty());
        // Sent as it stands, this UID would end the FETCH line and add a LOGOUT; the connection
        // must still be up afterwards.
        EXPECT_FALSE(imap.MyRetrieveRawAndMessage(QStringLiteral("1 (BODY[])\r\nA1 LOGOUT"), lines));
        EXPECT_TRUE(imap.Connected());
        EXPECT_TRUE(imap.SelectMailBox(QStringLiteral("Entwürfe")));
        EXPECT_EQ(imap.MailBox.TotalMsgs, 1);
        EXPECT_FALSE(imap.SelectMailBox(QStringLiteral("Gibt \"es\" nicht")));
        // NO means the server understood the command and found no such mailbox; a badly quoted
        // name would be a syntax error, answered with BAD.
        EXPECT_TRUE(imap.LastResponse.status == "NO");
        imap.Disconnect();
        log.Close();
        expectNoCredential(path, user);
        const QByteArray text = fileBytes(path);
        EXPECT_TRUE(text.contains(" C: LOGIN XXX\r\n"));
        EXPECT_TRUE(text.contains(" ... follow ")) << "fetched body not announced";
        // The search text leaves out the first letter of the body, which is not ASCII, so it does
        // not depend on how the log writes that letter.
        EXPECT_FALSE(text.contains("pfel )")) << "message text in the log";
    }
}

TEST_F(ImapClient, WrongPasswordAndEightBitCredentials)
{
    SERVERS_OR_SKIP();
    // The second password has 8-bit letters and quotes, and must likewise end as a failed login.
    for (const QString &pw : {QStringLiteral("falsch"), QStringLiteral("gr\u00fc\u00df \"x\"")}) {
        TIdIMAP5 imap;
        imap.SetupConnection(srv->address, srv->user, pw, srv->imaps, true);
        EXPECT_FALSE(imap.Connect());
        EXPECT_TRUE(imap.ErrorText().contains(QStringLiteral("Anmeldung"))) << imap.ErrorText().toStdString();
        EXPECT_FALSE(imap.Connected());
    }
}

// TLS asked for: a server without STARTTLS, and a certificate for another host, get no password.
TEST_F(ImapClient, NoLoginWithoutTrustedTls)
{
    SERVERS_OR_SKIP();
    const QString path = logPath(QStringLiteral("refused.log"));
    TIMAPLogEvent log;
    log.SetFilename(path);
    ASSERT_TRUE(log.Open());
    {
        TIdIMAP5 imap;
        imap.SetupConnection(srv->address, srv->user, srv->password, srv->imap, true);
        imap.SetIntercept(&log);
        // This setting is shared by the connections of the process, so it is put back before the
        // next block. The checks between are EXPECT, as a failed ASSERT would return with the CA
        // still unset.
        Platform::NetStream::setExtraCaFile(QString()); // the test CA unknown: the upgrade fails
        EXPECT_FALSE(imap.Connect());
        EXPECT_TRUE(imap.ErrorText().contains(QStringLiteral("Zertifikat"))) << imap.ErrorText().toStdString();
        Platform::NetStream::setExtraCaFile(srv->caFile);
    }
    {
        TIdIMAP5 imap;
        imap.SetupConnection(srv->addressNoTls, srv->user, srv->password, srv->imap, true);
        imap.SetIntercept(&log);
        EXPECT_FALSE(imap.Connect());
        EXPECT_TRUE(imap.ErrorText().contains(QStringLiteral("STARTTLS"))) << imap.ErrorText().toStdString();
        // The same client is set up again with only the TLS flag changed, so the flag alone
        // decides between refusal and a plain login.
        imap.SetupConnection(srv->addressNoTls, srv->user, srv->password, srv->imap, false);
        EXPECT_TRUE(imap.Connect()) << imap.ErrorText().toStdString(); // without the flag: plain, as asked
        imap.Disconnect();
    }
    {
        TIdIMAP5 imap;
        imap.SetupConnection(srv->address, srv->user, srv->password, srv->wrongCert, true);
        // Set by hand, since SetupConnection picks implicit TLS by port number. The test CA is
        // known again here, which leaves the host name as the reason for refusal.
        imap.UseTLS = utUseImplicitTLS;
        imap.SetIntercept(&log);
        EXPECT_FALSE(imap.Connect());
        EXPECT_TRUE(imap.ErrorText().contains(QStringLiteral("Zertifikat"))) << imap.ErrorText().toStdString();
    }
    log.Close();
    const QByteArray text = fileBytes(path);
    // Four connections share this log, and three of them must stop before LOGIN.
    EXPECT_EQ(text.count(" C: LOGIN XXX"), 1) << "only the plain connection asked for logs in";
    expectNoCredential(path, srv->user);
}
