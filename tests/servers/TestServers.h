#pragma once
// What the servers fixture started for this test run (see harness.py), and a few helpers around it:
// a mailbox user of one's own, putting a message into a Dovecot mailbox, reading what the SMTP
// server received.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace TestServers {

struct Info
{
    QString root;      // the run folder of the servers
    QString address;   // loopback address all servers listen on
    QString addressNoTls; // Dovecot's IMAP and POP3 (ports 143, 110) without STARTTLS or STLS
    QString addressNoMove; // Dovecot's IMAP (port 143, STARTTLS) announcing no MOVE, NAMESPACE or IDLE after login,
                           // and its POP3 (port 110, STLS); no implicit-TLS ports there
    quint16 imap = 0, imaps = 0, pop3 = 0, pop3s = 0;
    quint16 smtp = 0, submission = 0, smtps = 0;
    // The same IMAP and POP3 on ports that do not tell their TLS: STARTTLS/STLS (plain on addressNoTls)
    // and implicit TLS.
    quint16 imapAlt = 0, imapsAlt = 0, pop3Alt = 0, pop3sAlt = 0;
    quint16 wrongCert = 0; // implicit TLS with a certificate for otherHost
    quint16 smtpsAlt = 0;  // SMTP with implicit TLS on a port that does not tell its kind
    quint16 selfSigned = 0, selfSigned2 = 0; // SMTP with implicit TLS, each with a self-signed certificate of its own
    QString selfSignedPem, selfSigned2Pem;   // those certificates
    QStringList selfSignedNames; // asked for one of these (SNI), Dovecot shows the first self-signed certificate
    quint16 smtpNoTls = 0; // SMTP without STARTTLS
    quint16 dns = 0;
    QString user, password; // the main mail user; every user of `users` has the same password
    QStringList users;
    QStringList inboxPrefixUsers; // personal namespace "INBOX." with separator "."
    QString caFile;         // the run's test CA (PEM)
    QString otherHost;      // the name the wrong certificate is made out for
    QStringList aliasDomains; // the server certificate also holds "*." + each of them
    QString dovecotLog;
    QString mailRoot;       // <mailRoot>/<user>/Maildir
    int mailUid = 65534;
    QString smtpStore;
    QString refusedRecipient; // the SMTP server answers 550 to it
    QString lockFolder;
    QString dnsZone, dnsZone2;
    QString dnsSilentZone;             // dnsmasq passes it on to a server that never answers
    QString dnsListedIp, dnsListedIp2; // listed in dnsZone as 127.0.0.2
    QString dnsErrorIp;                // listed in dnsZone as 127.255.255.254
    QString dnsZone2ListedIp;          // listed in dnsZone2 only
};

// The servers of this run; nullptr when the fixture did not run (error says why).
const Info *servers(QString *error = nullptr);
// True when the test runs under the fixture (TOLVAR_TEST_SERVERS set).
bool expected();

enum class UserKind { Ordinary, InboxPrefix };
// A mail user no other test process holds while this process lives, with an empty mailbox.
// Empty when all are taken.
QString reserveUser(UserKind kind = UserKind::Ordinary);
// Puts raw into the user's mailbox (folder empty: INBOX, else a subfolder made on demand), as new
// mail or as seen. Returns false on failure.
bool putMessage(const QString &user, const QByteArray &raw, const QString &folder = QString(), bool seen = false);

// True while a session of the user on the test Dovecot runs that command (e.g. "IDLE"), as the server's
// process title shows it: what a client has reached, seen from the server.
bool imapCommandRunning(const QString &user, const QString &command);

// Whether a session of the user on the test Dovecot is open, and ending them all as a restart of the
// server does: each gets SIGTERM and says "* BYE Server shutting down." to its client. The number ended.
bool imapSessionOpen(const QString &user);
int endImapSessions(const QString &user);

struct SentMail
{
    QString mailFrom;
    QStringList rcptTos;
    bool authenticated = false;
    QString login;
    bool tls = false;
    int port = 0;
    QByteArray data; // the message bytes as received (dot-unstuffed)
};
// Every message the SMTP server accepted that has recipient among its recipients (all when empty),
// oldest first.
QList<SentMail> receivedMails(const QString &recipient = QString());
// A recipient address nobody else uses, for telling one's own messages apart.
QString uniqueRecipient(const QString &tag);

} // namespace TestServers

// At the top of a servers test: binds `var` to the servers, failing the test when the fixture should
// have run, and skipping it when the program runs on its own.
#define TOLVAR_REQUIRE_SERVERS(var)                                                                  \
    QString var##_error;                                                                             \
    const TestServers::Info *var = TestServers::servers(&var##_error);                               \
    if (!var) {                                                                                      \
        if (TestServers::expected())                                                                 \
            FAIL() << var##_error.toStdString();                                                     \
        else                                                                                         \
            GTEST_SKIP() << "TOLVAR_TEST_SERVERS not set";                                           \
    }
