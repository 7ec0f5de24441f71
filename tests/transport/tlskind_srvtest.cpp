// The kind of TLS (implicit or STARTTLS/STLS) is the account's, not the port's: Dovecot's IMAP and
// POP3 on ports that do not tell their kind, in every combination of what the server speaks and what
// the account holds. Detection and the account test find the kind out; nothing ever falls back to plain
// text, and the server's log shows every login over TLS.
#include "ServerTestUtil.h"
#include "support/TestTime.h"

#include "transport/IdIMAP5.h"
#include "transport/IdPOP4.h"
#include "transport/IdSMTP1.h"
#include "transport/accounts/AccountCheck.h"
#include "transport/accounts/ServerDetection.h"

#include "platform/WindowMessages.h"

#include <QFile>

namespace {

struct Server
{
    const char *name;
    bool imap;
    bool plainAddress; // Dovecot's address without any TLS
    quint16 TestServers::Info::*port;
    QString speaks; // kTlsModeImplicit, kTlsModeStartTls, or empty for plain text only
};

class TlsKindSrv : public ServerTest
{
protected:
    QList<Server> servers() const
    {
        return {
            {"IMAP STARTTLS", true, false, &TestServers::Info::imapAlt, kTlsModeStartTls},
            {"IMAP implicit", true, false, &TestServers::Info::imapsAlt, kTlsModeImplicit},
            {"IMAP plain", true, true, &TestServers::Info::imapAlt, QString()},
            {"POP3 STLS", false, false, &TestServers::Info::pop3Alt, kTlsModeStartTls},
            {"POP3 implicit", false, false, &TestServers::Info::pop3sAlt, kTlsModeImplicit},
            {"POP3 plain", false, true, &TestServers::Info::pop3Alt, QString()},
        };
    }
    QString host(const Server &s) const { return s.plainAddress ? srv->addressNoTls : srv->address; }

    // Every Dovecot log line that carries the user name: an authentication the server saw.
    QStringList userLines(const QString &user) const
    {
        QFile f(srv->dovecotLog);
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.contains("user=<" + user.toUtf8() + ">"))
                    lines << QString::fromUtf8(l);
        return lines;
    }

    // A login with the account's values, as the receive run and the IMAP engine set the client up. The
    // client's own wait for a greeting decides; the handshake after it and each answer get time enough for a
    // busy machine (a time-out there would read as a refusal).
    bool login(const Server &s, const QString &user, const QString &storedMode, QString *error)
    {
        const int patient = scaledMs(20000);
        TKonto k;
        k.Username = user;
        k.Password = srv->password;
        k.DoTLS_POP = true;
        k.TLSModeIn = storedMode;
        const quint16 port = srv->*s.port;
        if (s.imap) {
            TIdIMAP5 c;
            c.ConnectTimeout = c.ReadTimeout = patient;
            c.SetupConnection(host(s), k.Username, k.Password, port, k.DoTLS_POP, k.TLSModeIn);
            const bool ok = c.Connect(true);
            *error = c.ErrorText();
            c.Disconnect();
            return ok;
        }
        k.HostPop3 = host(s);
        k.HostPop3Port = QString::number(port);
        TIdPOP4 c;
        c.ConnectTimeout = c.ReadTimeout = patient;
        c.SetupFromAccount(k, nullptr);
        const bool ok = c.Connect(true) && c.CheckMessages() >= 0;
        *error = c.ErrorText();
        c.Disconnect();
        return ok;
    }
};

} // namespace

// The stored kind decides: the same as the server's logs in over TLS, any other fails before a
// password goes out (never plain). Only a server that says nothing to a STARTTLS client is taken for
// one of implicit TLS (see SilentServerIsTakenForImplicitTls).
TEST_F(TlsKindSrv, StoredKindDecidesOnAnyPort)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const qsizetype before = userLines(user).size(); // the user served other tests of this run
    for (const Server &s : servers()) {
        for (const QString &stored : {kTlsModeImplicit, kTlsModeStartTls}) {
            SCOPED_TRACE(std::string(s.name) + ", stored " + stored.toStdString());
            QString error;
            const bool ok = login(s, user, stored, &error);
            EXPECT_EQ(ok, stored == s.speaks || (stored == kTlsModeStartTls && s.speaks == kTlsModeImplicit)) << error.toStdString();
        }
    }
    // The server's log is written by a process of its own: waited for.
    Platform::waitWithMessages([&] { return userLines(user).mid(before).filter(QStringLiteral("Login: ")).size() >= 6; }, 5000);
    const QStringList lines = userLines(user).mid(before);
    EXPECT_EQ(lines.filter(QStringLiteral("Login: ")).size(), 6) << lines.join(u'\n').toStdString();
    for (const QString &l : lines)
        EXPECT_TRUE(l.contains(QLatin1String("TLS"))) << "authentication without TLS: " << l.toStdString();
}

// Detection finds each TLS server and the kind it speaks; a server of plain text only is not taken.
TEST_F(TlsKindSrv, DetectionFindsTheKind)
{
    SERVERS_OR_SKIP();
    TServerDetection detection;
    detection.SetTimeout(3000);
    for (const Server &s : servers()) {
        SCOPED_TRACE(s.name);
        const TServerKind kind = s.imap ? TServerKind::Imap : TServerKind::Pop3;
        const TProbeResult r = detection.Detect(kind, QString(), host(s), srv->*s.port);
        EXPECT_EQ(r.found, !s.speaks.isEmpty()) << r.error.toStdString();
        if (r.found) {
            EXPECT_EQ(r.tlsMode, s.speaks);
        }
    }
}

// The account test of an account without a stored kind (a file of an older version) finds the kind
// the server speaks, and the account can keep it; TLS asked for is never given up for plain text.
TEST_F(TlsKindSrv, AccountTestFindsTheKind)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const qsizetype before = userLines(user).size();
    for (const Server &s : servers()) {
        for (const QString &stored : {QString(), kTlsModeImplicit, kTlsModeStartTls}) {
            SCOPED_TRACE(std::string(s.name) + ", stored \"" + stored.toStdString() + "\"");
            TAccountCheckParams p;
            p.smtpHost = srv->address;
            p.smtpPort = srv->submission;
            p.username = user;
            p.password = srv->password;
            p.address = TestServers::uniqueRecipient(QStringLiteral("tlskind"));
            p.imap = s.imap;
            p.receiveHost = host(s);
            p.receivePort = srv->*s.port;
            p.tlsReceive = true;
            p.tlsModeReceive = stored;
            p.readTimeout = 3000; // a STARTTLS client waits that long for the greeting an implicit-TLS server never sends
            TAccountCheckRun run(p, [](const QString &) {});
            const TAccountCheckResult r = run.Run();
            EXPECT_EQ(r.incomingPassed, !s.speaks.isEmpty()) << r.incomingError.toStdString();
            EXPECT_EQ(r.incomingTlsMode, r.incomingPassed ? s.speaks : QString());
            EXPECT_TRUE(r.smtpPassed) << r.smtpError.toStdString();
            EXPECT_EQ(r.smtpTlsMode, kTlsModeStartTls); // the submission port

            TKonto k;
            k.TLSModeIn = stored;
            k.TLSModeSMTP = kTlsModeStartTls;
            EXPECT_EQ(TakeFoundTlsModes(k, r), r.incomingPassed && stored != s.speaks);
            if (r.incomingPassed) {
                EXPECT_EQ(k.TLSModeIn, s.speaks);
            }
        }
    }
    const QStringList lines = userLines(user).mid(before);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString &l : lines)
        EXPECT_TRUE(l.contains(QLatin1String("TLS"))) << "authentication without TLS: " << l.toStdString();
}

// An account that holds STARTTLS meets a server of implicit TLS on a port that does not tell its kind:
// the server's silence is taken for a wait for the handshake, and the connection goes on in implicit
// TLS (never plain). The read time-out is long, so a client that waited for a greeting would fail.
TEST_F(TlsKindSrv, SilentServerIsTakenForImplicitTls)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const int patient = scaledMs(20000);
    const struct
    {
        const char *name;
        quint16 port;
    } cases[] = {{"IMAP", srv->imapsAlt}, {"POP3", srv->pop3sAlt}, {"SMTP", srv->smtpsAlt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false, found = false;
        TIdUseTLS used = utNoTLSSupport;
        QString error;
        if (c.port == srv->imapsAlt) {
            TIdIMAP5 imap;
            imap.ConnectTimeout = imap.ReadTimeout = patient;
            imap.SetupConnection(srv->address, user, srv->password, c.port, true, kTlsModeStartTls);
            ok = imap.Connect(true);
            found = imap.FoundImplicitTls(), used = imap.UseTLS, error = imap.ErrorText();
            imap.Disconnect();
        } else if (c.port == srv->pop3sAlt) {
            TKonto k;
            k.HostPop3 = srv->address;
            k.HostPop3Port = QString::number(c.port);
            k.Username = user;
            k.Password = srv->password;
            k.DoTLS_POP = true;
            k.TLSModeIn = kTlsModeStartTls;
            TIdPOP4 pop;
            pop.SetupFromAccount(k, nullptr);
            pop.ConnectTimeout = pop.ReadTimeout = patient;
            ok = pop.Connect(true) && pop.CheckMessages() >= 0;
            found = pop.FoundImplicitTls(), used = pop.UseTLS, error = pop.ErrorText();
            pop.Disconnect();
        } else {
            TIdSMTP1 smtp;
            smtp.SetupConnection(QStringLiteral("Tolvar"), srv->address, user, srv->password, c.port, true, nullptr, kTlsModeStartTls);
            smtp.ConnectTimeout = smtp.ReadTimeout = patient;
            ok = smtp.Connect() && smtp.Authenticate();
            found = smtp.FoundImplicitTls(), used = smtp.UseTLS, error = smtp.ErrorText();
            smtp.Disconnect();
        }
        EXPECT_TRUE(ok) << error.toStdString();
        EXPECT_TRUE(found);
        EXPECT_EQ(used, utUseImplicitTLS);
    }
    // Servers that greet in plain keep STARTTLS.
    TIdIMAP5 imap;
    imap.ConnectTimeout = imap.ReadTimeout = patient;
    imap.SetupConnection(srv->address, user, srv->password, srv->imapAlt, true, kTlsModeStartTls);
    EXPECT_TRUE(imap.Connect(true)) << imap.ErrorText().toStdString();
    EXPECT_FALSE(imap.FoundImplicitTls());
    EXPECT_EQ(imap.UseTLS, utUseRequireTLS);
    imap.Disconnect();
}

// The account test of a STARTTLS account on an implicit-TLS server whose certificate nobody vouches
// for reports the refused certificate, not a time-out of the wait for a greeting.
TEST_F(TlsKindSrv, AccountTestOnASilentServerReportsItsCertificate)
{
    SERVERS_OR_SKIP();
    TAccountCheckParams p;
    p.smtpHost = p.receiveHost = srv->address;
    p.smtpPort = srv->selfSigned;
    p.tlsSmtp = true;
    p.tlsModeSmtp = kTlsModeStartTls;
    p.receivePort = srv->pop3sAlt;
    p.tlsReceive = true;
    p.tlsModeReceive = kTlsModeStartTls;
    p.username = srv->user;
    p.password = srv->password;
    p.address = TestServers::uniqueRecipient(QStringLiteral("silentcert"));
    p.readTimeout = scaledMs(20000);
    TAccountCheckRun run(p, [](const QString &) {});
    const TAccountCheckResult r = run.Run();
    EXPECT_FALSE(r.smtpPassed);
    EXPECT_TRUE(r.smtpError.contains(QLatin1String("Zertifikat"))) << r.smtpError.toStdString();
    EXPECT_FALSE(r.smtpError.contains(QLatin1String("Zeitüberschreitung"))) << r.smtpError.toStdString();
    EXPECT_TRUE(r.incomingPassed) << r.incomingError.toStdString();
    EXPECT_EQ(r.incomingTlsMode, kTlsModeImplicit);
    EXPECT_TRUE(TestServers::receivedMails(p.address).isEmpty());
}
