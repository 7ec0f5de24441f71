#pragma once
// The accounts the tests keep on the test servers, and a Python imaplib session of its own that reads
// or changes the server behind the program's back.
#include "core/unitGlobal.h"
#include "servers/TestServers.h"

#include <QProcess>
#include <QStringList>

// Plain IMAP with STARTTLS on port 143; Include stays as a new account has it.
inline TKonto testImapKonto(const TestServers::Info *srv, const QString &user,
                            const QString &name = QStringLiteral("Imap Konto"))
{
    TKonto k;
    k.AccountName = name;
    k.ServerType = 1;
    k.HostIMAP = srv->address;
    k.HostIMAPPort = QStringLiteral("143");
    k.Username = user;
    k.Password = srv->password;
    k.DoTLS_POP = true;
    return k;
}

// Sending by the submission port with STARTTLS and login, set on the account as it is.
inline void setTestSending(TKonto &k, const TestServers::Info *srv, const QString &user, const QString &address)
{
    k.Username = user;
    k.Password = srv->password;
    k.HostSMTP = srv->address;
    k.HostSMTPPort = QString::number(srv->submission);
    k.DoAuth = true;
    k.DoTLS_SMTP = true;
    k.Address = address;
}

// POP3 on port 110 and sending as above, taking part in "Alle empfangen".
inline TKonto testPopKonto(const TestServers::Info *srv, const QString &user, const QString &address,
                           const QString &name = QStringLiteral("Privat"))
{
    TKonto k;
    k.AccountName = name;
    k.HostPop3 = srv->address;
    k.HostPop3Port = QStringLiteral("110");
    k.Include = true;
    setTestSending(k, srv, user, address);
    return k;
}

// Runs a Python snippet with the arguments as sys.argv[1:]; its printed output.
inline QString runPython(const QString &code, const QStringList &args, int waitMs = 15000)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    p.waitForFinished(waitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs the snippet after an imaplib login as the user on that host (sys.argv[1..3]) with the session
// in `m`; further arguments follow from sys.argv[4].
inline QString imapPython(const QString &host, const QString &user, const QString &password, const QString &code,
                          const QStringList &more = {}, int waitMs = 15000)
{
    static const QString login = QStringLiteral("import sys, imaplib, email, re\n"
                                                "m = imaplib.IMAP4(sys.argv[1], 143)\n"
                                                "m.login(sys.argv[2], sys.argv[3])\n");
    return runPython(login + code, QStringList{host, user, password} + more, waitMs);
}
