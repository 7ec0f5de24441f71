// The network stream against the real servers of the test run: TLS both ways, the time-outs, a peer
// that hangs up, and certificates that must be refused.
#include "support/TestTime.h"
#include <gtest/gtest.h>
#include <QDateTime>
#include <QLocale>
#include <QProcess>

#include "platform/NetStream.h"
#include "servers/TestServers.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Platform::NetStream;

namespace {

// Reads lines until one starts with tag (an IMAP tagged reply); returns that line.
QByteArray imapReply(NetStream &s, const QByteArray &tag, QList<QByteArray> *untagged = nullptr)
{
    QByteArray line;
    while (s.readLine(line)) {
        // The blank belongs to the match: with tag "a" the line "a OK" ends the loop, while "* OK"
        // or a line beginning "ab" does not.
        if (line.startsWith(tag + ' '))
            return line;
        if (untagged)
            *untagged << line;
    }
    // A failed read gives a text starting with "ERROR ", which can never pass a caller's
    // startsWith("a OK"), so callers need no separate failure flag and still get the reason.
    return "ERROR " + s.errorString().toUtf8();
}

// Gathers one whole reply, however many lines it has. In "250-STARTTLS" the fourth character is a
// hyphen, so reading goes on; "250 OK" has a blank there and ends it. All lines come back joined,
// so a caller can test the code at the start or look for a capability anywhere.
QByteArray smtpReply(NetStream &s)
{
    QByteArray line, all;
    while (s.readLine(line)) {
        all += line + '\n';
        // The length is tested first because at(3) needs four characters; a shorter line such as
        // "250" counts as the last one.
        if (line.size() < 4 || line.at(3) != '-')
            return all;
    }
    return "ERROR " + s.errorString().toUtf8();
}

// Sends one command and reads exactly one line, which fits the single-line answers of the POP3
// tests. After a longer answer the remaining lines would be taken for the reply to the next
// command.
QByteArray command(NetStream &s, const QByteArray &cmd)
{
    if (!s.write(cmd + "\r\n"))
        return "ERROR " + s.errorString().toUtf8();
    QByteArray line;
    return s.readLine(line) ? line : "ERROR " + s.errorString().toUtf8();
}

// The extra CA file is a static setting of NetStream and outlives the streams. It is emptied
// before and after each test, so trust given in one test cannot decide the outcome of another.
class NetStreamServers : public ::testing::Test
{
protected:
    void SetUp() override { NetStream::setExtraCaFile(QString()); }
    void TearDown() override { NetStream::setExtraCaFile(QString()); }
};

} // namespace

TEST_F(NetStreamServers, ImapStartTlsLogin)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    NetStream::setExtraCaFile(srv->caFile);
    NetStream s;
    // The connection starts in plain text; TLS comes only with startTls() below, after the server
    // has agreed to it.
    ASSERT_TRUE(s.connectToHost(srv->address, srv->imap)) << s.errorString().toStdString();
    QByteArray line;
    ASSERT_TRUE(s.readLine(line));
    EXPECT_TRUE(line.startsWith("* OK")) << line.constData();
    ASSERT_TRUE(s.write("a STARTTLS\r\n"));
    // The tagged answer must be read before the handshake: whatever follows it on the socket
    // already belongs to TLS.
    EXPECT_TRUE(imapReply(s, "a").startsWith("a OK"));
    ASSERT_TRUE(s.startTls()) << s.errorString().toStdString();
    EXPECT_TRUE(s.isEncrypted());
    EXPECT_FALSE(s.tlsVersion().isEmpty());
    // The password is sent only now that the stream is encrypted.
    ASSERT_TRUE(s.write("b LOGIN " + srv->user.toUtf8() + " " + srv->password.toUtf8() + "\r\n"));
    EXPECT_TRUE(imapReply(s, "b").startsWith("b OK"));
    ASSERT_TRUE(s.write("c LOGOUT\r\n"));
    EXPECT_TRUE(imapReply(s, "c").startsWith("c OK"));
}

// IMAPS, and a message put into the mailbox read back byte for byte as a literal.
TEST_F(NetStreamServers, ImapsFetchesPutMessage)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    NetStream::setExtraCaFile(srv->caFile);
    // A mailbox of its own keeps the count predictable: "* 1 EXISTS" and "FETCH 1" below hold only
    // if no other test delivers to this user.
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    // The subject holds two raw non-ASCII bytes that are not valid UTF-8, so any text conversion
    // on the way would show. The literal is split before "e" because e is a hex digit and would
    // otherwise be read as part of the \xdf escape. The lone dot is ordinary text in IMAP.
    const QByteArray raw = "From: a@tolvar.test\r\nSubject: Gr\xfc\xdf" "e\r\n\r\nZeile eins\r\n.\r\nEnde\r\n";
    ASSERT_TRUE(TestServers::putMessage(user, raw));

    NetStream s;
    // With implicit TLS the handshake is part of connecting, so the greeting already arrives
    // encrypted and no STARTTLS is sent.
    ASSERT_TRUE(s.connectToHost(srv->address, srv->imaps, NetStream::Tls::Implicit)) << s.errorString().toStdString();
    QByteArray line;
    ASSERT_TRUE(s.readLine(line));
    ASSERT_TRUE(s.write("a LOGIN " + user.toUtf8() + " " + srv->password.toUtf8() + "\r\n"));
    ASSERT_TRUE(imapReply(s, "a").startsWith("a OK"));
    QList<QByteArray> untagged;
    ASSERT_TRUE(s.write("b SELECT INBOX\r\n"));
    ASSERT_TRUE(imapReply(s, "b", &untagged).startsWith("b OK"));
    // The message count comes in an untagged line before "b OK", which is why the lines skipped by
    // imapReply are collected here.
    EXPECT_TRUE(untagged.contains("* 1 EXISTS"));
    ASSERT_TRUE(s.write("c FETCH 1 BODY.PEEK[]\r\n"));
    ASSERT_TRUE(s.readLine(line));
    // IMAP announces a literal by its byte count in braces at the end of the line. The message
    // above has 21 + 16 + 2 + 12 + 3 + 6 = 60 bytes, so the line has to end in {60} and the
    // capture is "60".
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\{(\\d+)\\}$")).match(QString::fromLatin1(line));
    ASSERT_TRUE(m.hasMatch()) << line.constData();
    QByteArray body;
    // Reading by count instead of by line keeps the line ends and the lone dot as they were sent.
    ASSERT_TRUE(s.readExact(m.captured(1).toLongLong(), body));
    EXPECT_EQ(body, raw);
    // The rest of the FETCH response after the literal is still unread; imapReply passes over it
    // on the way to the tagged line.
    EXPECT_TRUE(imapReply(s, "c").startsWith("c OK"));
}

// Two ways to sign in, each on its own connection because QUIT ends the session: APOP on a plain
// stream, where only a digest of the password is sent, and USER/PASS after STLS.
TEST_F(NetStreamServers, Pop3ApopAndStls)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    NetStream::setExtraCaFile(srv->caFile);
    {
        NetStream s;
        ASSERT_TRUE(s.connectToHost(srv->address, srv->pop3)) << s.errorString().toStdString();
        QByteArray greeting;
        ASSERT_TRUE(s.readLine(greeting));
        const qsizetype from = greeting.indexOf('<'), to = greeting.indexOf('>', from);
        // Both brackets must be there, in this order, before their positions are used; a greeting
        // without them means the server offers no APOP.
        ASSERT_TRUE(from >= 0 && to > from) << greeting.constData();
        // APOP hashes the greeting's timestamp, both angle brackets included, followed directly by
        // the password. The + 1 keeps the closing bracket: with "<" at 4 and ">" at 20, mid()
        // takes 17 bytes. The digest is sent as lower-case hex, which toHex() yields.
        const QByteArray digest = QCryptographicHash::hash(greeting.mid(from, to - from + 1) + srv->password.toUtf8(),
                                                           QCryptographicHash::Md5).toHex();
        EXPECT_TRUE(command(s, "APOP " + srv->user.toUtf8() + " " + digest).startsWith("+OK"));
        EXPECT_TRUE(command(s, "STAT").startsWith("+OK"));
        EXPECT_TRUE(command(s, "QUIT").startsWith("+OK"));
    }
    {
        NetStream s;
        ASSERT_TRUE(s.connectToHost(srv->address, srv->pop3));
        QByteArray line;
        ASSERT_TRUE(s.readLine(line));
        EXPECT_TRUE(command(s, "STLS").startsWith("+OK"));
        ASSERT_TRUE(s.startTls()) << s.errorString().toStdString();
        // POP3 sends no second greeting after the handshake, so the next line read is already the
        // answer to USER.
        EXPECT_TRUE(command(s, "USER " + srv->user.toUtf8()).startsWith("+OK"));
        EXPECT_TRUE(command(s, "PASS " + srv->password.toUtf8()).startsWith("+OK"));
        EXPECT_TRUE(command(s, "QUIT").startsWith("+OK"));
    }
}

// After QUIT the server hangs up: a further read is an error at once, never a wait.
TEST_F(NetStreamServers, PeerClosingIsAnErrorAndSilenceTimesOut)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    NetStream::setExtraCaFile(srv->caFile);
    // A hang-up reaches the stream differently with and without TLS; both must end up as the same
    // Closed error.
    for (const bool tls : {false, true}) {
        NetStream s;
        ASSERT_TRUE(s.connectToHost(srv->address, tls ? srv->pop3s : srv->pop3,
                                    tls ? NetStream::Tls::Implicit : NetStream::Tls::None));
        QByteArray line;
        ASSERT_TRUE(s.readLine(line));
        EXPECT_TRUE(command(s, "QUIT").startsWith("+OK"));
        // The answer to QUIT was still delivered normally; only this next read meets the end of
        // the connection.
        EXPECT_FALSE(s.readLine(line));
        EXPECT_EQ(s.error(), NetStream::Error::Closed) << s.errorString().toStdString();
        // The stream has closed itself on the error, without a call from the test.
        EXPECT_FALSE(s.isOpen());
    }
    NetStream s;
    ASSERT_TRUE(s.connectToHost(srv->address, srv->imap));
    QByteArray line;
    ASSERT_TRUE(s.readLine(line));
    // Shortened only after the greeting, so that a slow start of the session is not mistaken for
    // the silence tested here.
    s.setTimeout(300);
    EXPECT_FALSE(s.readLine(line)); // the server waits for a command
    // Silence has an error kind of its own, distinct from the Closed of the loop above.
    EXPECT_EQ(s.error(), NetStream::Error::Timeout);
    EXPECT_FALSE(s.errorString().isEmpty());
}

TEST_F(NetStreamServers, SmtpAuthAfterStartTlsDelivers)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    NetStream::setExtraCaFile(srv->caFile);
    // A recipient used by this test alone lets the delivered mail be found again below without
    // picking up mails of other tests.
    const QString rcpt = TestServers::uniqueRecipient(QStringLiteral("smoke"));
    NetStream s;
    ASSERT_TRUE(s.connectToHost(srv->address, srv->submission)) << s.errorString().toStdString();
    EXPECT_TRUE(smtpReply(s).startsWith("220"));
    ASSERT_TRUE(s.write("EHLO client.tolvar.test\r\n"));
    EXPECT_TRUE(smtpReply(s).contains("STARTTLS"));
    ASSERT_TRUE(s.write("STARTTLS\r\n"));
    EXPECT_TRUE(smtpReply(s).startsWith("220"));
    ASSERT_TRUE(s.startTls()) << s.errorString().toStdString();
    // The greeting exchange is repeated because what a server offered before TLS no longer counts.
    // AUTH is looked for in this second answer.
    ASSERT_TRUE(s.write("EHLO client.tolvar.test\r\n"));
    EXPECT_TRUE(smtpReply(s).contains("AUTH"));
    // PLAIN is an empty identity, a zero byte, the user, a zero byte and the password, in base64.
    // User "u" with password "p" gives the four bytes 0, u, 0, p and thus "AHUAcA==". The zeros
    // are written as char because a "\0" string literal would add nothing.
    const QByteArray plain = ('\0' + srv->user.toUtf8() + '\0' + srv->password.toUtf8()).toBase64();
    ASSERT_TRUE(s.write("AUTH PLAIN " + plain + "\r\n"));
    EXPECT_TRUE(smtpReply(s).startsWith("235"));
    ASSERT_TRUE(s.write("MAIL FROM:<sender@tolvar.test>\r\n"));
    EXPECT_TRUE(smtpReply(s).startsWith("250"));
    // One refused recipient must not end the transaction: the next RCPT is accepted, and the
    // stored mail must list only that one.
    ASSERT_TRUE(s.write("RCPT TO:<" + srv->refusedRecipient.toUtf8() + ">\r\n"));
    EXPECT_TRUE(smtpReply(s).startsWith("550"));
    ASSERT_TRUE(s.write("RCPT TO:<" + rcpt.toUtf8() + ">\r\n"));
    EXPECT_TRUE(smtpReply(s).startsWith("250"));
    ASSERT_TRUE(s.write("DATA\r\n"));
    EXPECT_TRUE(smtpReply(s).startsWith("354"));
    // In SMTP a line with a single dot ends the data, so a text line starting with a dot is sent
    // with one more. The test does this doubling itself; the server takes the extra dot off, as
    // the last check of this test shows.
    ASSERT_TRUE(s.write("Subject: Test\r\n\r\n..Punkt am Anfang\r\n.\r\n"));
    EXPECT_TRUE(smtpReply(s).startsWith("250"));
    ASSERT_TRUE(s.write("QUIT\r\n"));
    // Waits for the answer to QUIT without judging it, so the session is finished before the mails
    // are looked up.
    smtpReply(s);

    const QList<TestServers::SentMail> mails = TestServers::receivedMails(rcpt);
    // Fatal on purpose: the checks below index the first mail.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].mailFrom, QStringLiteral("sender@tolvar.test"));
    EXPECT_EQ(mails[0].rcptTos, QStringList{rcpt});
    EXPECT_TRUE(mails[0].authenticated);
    EXPECT_EQ(mails[0].login, srv->user);
    EXPECT_TRUE(mails[0].tls);
    EXPECT_EQ(mails[0].port, srv->submission);
    // Neither the extra dot nor the closing dot line is part of the stored message.
    EXPECT_EQ(mails[0].data, QByteArray("Subject: Test\r\n\r\n.Punkt am Anfang\r\n"));
}

TEST_F(NetStreamServers, SmtpsGreets)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    NetStream::setExtraCaFile(srv->caFile);
    NetStream s;
    ASSERT_TRUE(s.connectToHost(srv->address, srv->smtps, NetStream::Tls::Implicit)) << s.errorString().toStdString();
    // The greeting can be read only if the handshake worked, so this one line proves the implicit
    // TLS connection.
    EXPECT_TRUE(smtpReply(s).startsWith("220"));
}

// The certificate checks: wrong host name, a name the certificate is not made out for, an unknown CA.
// Each is an error with a text, and the stream stays closed.
TEST_F(NetStreamServers, CertificateChecksRefuse)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    struct Case
    {
        const char *what;
        quint16 port;
        // The name set on the stream for the certificate check; the address connected to is the
        // same in all cases.
        QString verifyName;
        bool trustTestCa;
    };
    // Each case departs from a working connection in one point only: the port with another
    // certificate, the name asked for, or the trusted CA. A refusal therefore has one possible
    // cause.
    const Case cases[] = {
        {"certificate of another host", srv->wrongCert, QString(), true},
        {"right certificate, other name asked", srv->imaps, srv->otherHost, true},
        {"test CA not trusted", srv->imaps, QString(), false},
    };
    for (const Case &c : cases) {
        // Set anew in each round, because the static setting would otherwise carry the previous
        // case's trust over.
        NetStream::setExtraCaFile(c.trustTestCa ? srv->caFile : QString());
        NetStream s;
        // Must come before connecting, since with implicit TLS the certificate is checked inside
        // connectToHost().
        s.setPeerVerifyName(c.verifyName);
        EXPECT_FALSE(s.connectToHost(srv->address, c.port, NetStream::Tls::Implicit)) << c.what;
        EXPECT_EQ(s.error(), NetStream::Error::Certificate) << c.what << ": " << s.errorString().toStdString();
        EXPECT_TRUE(s.errorString().contains(QStringLiteral("Zertifikat"))) << c.what;
        EXPECT_FALSE(s.isOpen()) << c.what;
        QByteArray line;
        EXPECT_FALSE(s.readLine(line)) << c.what;
    }
    // The refused certificate's dates in German, as openssl reads them from the served file.
    {
        NetStream::setExtraCaFile(QString());
        NetStream refused;
        EXPECT_FALSE(refused.connectToHost(srv->address, srv->imaps, NetStream::Tls::Implicit));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-startdate"),
                                                  QStringLiteral("-enddate"), QStringLiteral("-in"), srv->root + QStringLiteral("/ca/server.pem")});
        // openssl is asked for the start and then the end date; the two output lines are used in
        // that order below.
        ASSERT_TRUE(openssl.waitForFinished(scaledMs(10000))) << "openssl reading the certificate";
        QStringList dates;
        for (const QString &line : QString::fromLatin1(openssl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            // A line looks like "notBefore=Jan  5 08:00:00 2030 GMT". section() keeps the part
            // after the equals sign, and simplified() reduces the double blank before a one-digit
            // day, which the format would not match. The C locale supplies the English month
            // names.
            QDateTime t = QLocale::c().toDateTime(line.section(u'=', 1).simplified(), QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'"));
            // The quoted GMT in the format is only matched as text, so the value is still taken as
            // local time. This marks the same clock time as UTC, without which toLocalTime() would
            // shift nothing.
            t.setTimeSpec(Qt::UTC);
            ASSERT_TRUE(t.isValid()) << line.toStdString();
            dates << t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        }
        ASSERT_EQ(dates.size(), 2);
        EXPECT_TRUE(refused.peerCertificateSummary().contains(QStringLiteral("Gültig von %1 bis %2").arg(dates[0], dates[1])))
            << refused.peerCertificateSummary().toStdString();
    }
    // The same refusal after STARTTLS leaves nothing to talk plain over.
    NetStream s;
    // The plain connection below still succeeds, as the name matters only once startTls() sees the
    // certificate.
    s.setPeerVerifyName(srv->otherHost);
    NetStream::setExtraCaFile(srv->caFile);
    ASSERT_TRUE(s.connectToHost(srv->address, srv->imap));
    QByteArray line;
    ASSERT_TRUE(s.readLine(line));
    ASSERT_TRUE(s.write("a STARTTLS\r\n"));
    ASSERT_TRUE(imapReply(s, "a").startsWith("a OK"));
    EXPECT_FALSE(s.startTls());
    EXPECT_EQ(s.error(), NetStream::Error::Certificate);
    // The TCP connection was usable before the handshake, so a failed startTls() must also block
    // writing; otherwise this login would go out unencrypted.
    EXPECT_FALSE(s.write("b LOGIN x y\r\n"));
}

TEST_F(NetStreamServers, ConnectErrorsHaveTexts)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    // One stream serves all attempts in turn: each failed connect must replace the error and text
    // left by the one before.
    NetStream s;
    EXPECT_FALSE(s.connectToHost(srv->address, 9)); // nothing listens there
    EXPECT_EQ(s.error(), NetStream::Error::Connect);
    EXPECT_TRUE(s.errorString().contains(srv->address));
    // The top-level domain "invalid" is reserved and never resolves, so this fails on any network.
    EXPECT_FALSE(s.connectToHost(QStringLiteral("no-such-host.invalid"), 143));
    EXPECT_EQ(s.error(), NetStream::Error::HostNotFound);
    // The resolver's reason in German, whatever the process locale (never the C library's English).
    EXPECT_TRUE(s.errorString().startsWith(QStringLiteral("Der Server \"no-such-host.invalid\" wurde nicht gefunden ("))) << s.errorString().toStdString();
    // Several English wordings are tried because the resolver words its failure differently, for
    // instance when the machine has no network.
    for (const char *english : {"Name or service", "not known", "Temporary failure", "resolution"})
        EXPECT_FALSE(s.errorString().contains(QLatin1String(english))) << s.errorString().toStdString();
    // Refused: German, not the C library's "Connection refused".
    EXPECT_FALSE(s.connectToHost(srv->address, 9));
    EXPECT_EQ(s.errorString(), QStringLiteral("Keine Verbindung zu %1:9 möglich. Der Server nimmt keine Verbindung an.").arg(srv->address));
    // TLS to a plain port: a German sentence of its own, OpenSSL's reason quoted after it (no error codes).
    EXPECT_FALSE(s.connectToHost(srv->address, srv->pop3, NetStream::Tls::Implicit));
    // The server's plain greeting arrives where the handshake expects a TLS record, hence
    // OpenSSL's complaint about the version.
    EXPECT_EQ(s.error(), NetStream::Error::Tls);
    EXPECT_EQ(s.errorString(),
              QStringLiteral("Die TLS-Verbindung mit \"%1\" kam nicht zustande. OpenSSL meldet: \"wrong version number\"").arg(srv->address));
}

namespace {

// A raw DNS query for an A record; returns the answer code and the first address (if any).
int dnsQuery(const TestServers::Info &srv, const QByteArray &name, QByteArray *address)
{
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    QByteArray q("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    // DNS writes a name as labels, each led by its length: "10.zone" becomes 2, "10", 4, "zone".
    for (const QByteArray &label : name.split('.'))
        q += char(label.size()) + label;
    // The first zero byte ends the name; the record type and class follow with two bytes each.
    q += QByteArray("\x00\x00\x01\x00\x01", 5);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // UDP does not report a lost packet, so without this limit of two seconds recv() could wait
    // forever.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(srv.dns);
    inet_pton(AF_INET, srv.address.toLatin1().constData(), &to.sin_addr);
    sendto(fd, q.constData(), size_t(q.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    char buf[512];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    close(fd);
    // Catches a failed or timed-out recv(), which gives -1, as well as an answer shorter than the
    // header whose bytes are read below. A real answer code lies between 0 and 15, so -1 cannot be
    // confused with one.
    if (n < 12)
        return -1;
    const QByteArray r(buf, int(n));
    // The count is stored high byte first. The casts matter where char is signed: a byte above 127
    // would turn negative and spoil the sum.
    const int answers = (uchar(r[6]) << 8) | uchar(r[7]);
    if (answers > 0 && address) {
        // The answer's address is the last four bytes of the first answer record (our queries get one).
        *address = r.mid(r.size() - 4, 4);
    }
    // The code is the low half of the fourth byte: 0x83 gives 3, which in DNS means that the name
    // does not exist.
    return r[3] & 0x0F;
}

} // namespace

TEST(DnsBlacklistServer, AnswersListedAndNot)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    struct Case
    {
        QString ip, zone;
        int rcode;
        QByteArray address;
    };
    // An address that is not listed is expected as code 3 with no address. The IP listed in the
    // second zone is also asked for in the first, which shows that the server keeps the zones
    // apart.
    const Case cases[] = {
        {srv->dnsListedIp, srv->dnsZone, 0, QByteArray("\x7f\x00\x00\x02", 4)},
        {srv->dnsListedIp2, srv->dnsZone, 0, QByteArray("\x7f\x00\x00\x02", 4)},
        {srv->dnsErrorIp, srv->dnsZone, 0, QByteArray("\x7f\xff\xff\xfe", 4)},
        {srv->dnsZone2ListedIp, srv->dnsZone2, 0, QByteArray("\x7f\x00\x00\x02", 4)},
        {srv->dnsZone2ListedIp, srv->dnsZone, 3, QByteArray()},
        {QStringLiteral("10.1.2.3"), srv->dnsZone, 3, QByteArray()},
    };
    for (const Case &c : cases) {
        QStringList octets = c.ip.split(QLatin1Char('.'));
        std::reverse(octets.begin(), octets.end());
        const QByteArray name = (octets.join(QLatin1Char('.')) + QLatin1Char('.') + c.zone).toLatin1();
        // Fresh in each round: dnsQuery leaves it untouched when there is no answer, so an old
        // value would fail the comparison with the empty address.
        QByteArray address;
        EXPECT_EQ(dnsQuery(*srv, name, &address), c.rcode) << name.constData();
        EXPECT_EQ(address, c.address) << name.constData();
    }
}
