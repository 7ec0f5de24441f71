/*
 * Speaks SMTP over the stream of TMailClient. Commands go out with writeLine or writeRaw, and
 * readReply leaves the whole answer in FLastReply and its number in FLastCode, which the callers
 * then judge. Connect comes first because its EHLO fills FCapabilities; Authenticate picks the
 * login mechanism and SendMessage the pipelined or stepwise dialogue from that list. A step that
 * fails gives false, and the steps chained after it are not run.
 */
#include "IdSMTP1.h"

#include <QScopeGuard>

#include <algorithm>

TIdSMTP1::~TIdSMTP1()
{
    // Closes without QUIT, so destruction does not wait for a server's answer.
    CloseConnection();
}

void TIdSMTP1::SetupConnection(const QString &mailAgent, const QString &host, const QString &user,
                               const QString &password, quint16 port, bool tls, TProtocolLog *log, const QString &tlsMode)
{
    MailAgent = mailAgent;
    Host = host;
    Port = port;
    Username = user;
    Password = password;
    AuthType = satDefault;
    // With tls set and no mode, port 465 gives implicit TLS and port 587 gives utUseRequireTLS,
    // which becomes utUseExplicitTLS below. Connect treats those two alike: STARTTLS or failure.
    UseTLS = TlsFromMode(tls, tlsMode, port == 465);
    if (UseTLS == utUseRequireTLS)
        UseTLS = utUseExplicitTLS;
    SetIntercept(log);
}

// Joins a multi-line answer with '\n': "250-SIZE" announces another line, "250 OK" or a line under
// four characters ends it. FLastCode is 0 when the answer does not begin with a three-digit
// number.
bool TIdSMTP1::readReply()
{
    QByteArray line;
    FLastReply.clear();
    for (int lines = 1;; ++lines) {
        if (!readLine(line))
            return false;
        // Checked before the line is added, so endless continuation lines cannot grow FLastReply.
        // limitError also closes the connection, because the rest of the answer is still unread.
        if (lines > Limits.MaxReplyLines || FLastReply.size() + line.size() > Limits.MaxReply)
            return limitError(QStringLiteral("Die Antwort des SMTP-Servers %1 ist zu lang.").arg(Host));
        FLastReply += line;
        if (line.size() < 4 || line.at(3) != '-')
            break;
        FLastReply += '\n';
    }
    FLastCode = FLastReply.left(3).toInt();
    return true;
}

// An empty cmd sends nothing and just reads, as the greeting needs. When masked is given, the log
// shows it in place of the command.
bool TIdSMTP1::expect(int code, const QByteArray &cmd, const QByteArray &masked)
{
    if (!cmd.isEmpty() && !writeLine(cmd, masked))
        return false;
    if (!readReply())
        return false;
    return FLastCode == code || refused();
}

bool TIdSMTP1::refused()
{
    // A refused login says what the person can mend.
    if (FAuthenticating && FLastCode == 535)
        return setError(QStringLiteral("Der SMTP-Server hat den Benutzernamen oder das Passwort abgelehnt. Antwort des Servers: \"%1\"")
                            .arg(QString::fromUtf8(FLastReply)));
    return setError(QStringLiteral("Der SMTP-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
}

bool TIdSMTP1::ehlo()
{
    // Cleared because the list from before STARTTLS must not count afterwards. After the HELO
    // fallback it stays empty, so neither STARTTLS nor PIPELINING is found.
    FCapabilities.clear();
    if (!writeLine("EHLO " + HeloName.toUtf8()) || !readReply())
        return false;
    if (FLastCode == 250) {
        const QList<QByteArray> lines = FLastReply.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            FCapabilities << QString::fromUtf8(lines[i].mid(4)).trimmed();
        return true;
    }
    return expect(250, "HELO " + HeloName.toUtf8());
}

bool TIdSMTP1::HasCapability(const QString &name) const
{
    for (const QString &c : FCapabilities)
        if (c.section(QLatin1Char(' '), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TIdSMTP1::Connect()
{
    FCapabilities.clear();
    bool ok = openStream() && expect(220, QByteArray()) && ehlo();
    // UseTLS is tested after openStream, which may have changed it to implicit TLS when the server
    // took a handshake without STARTTLS.
    if (ok && (UseTLS == utUseExplicitTLS || UseTLS == utUseRequireTLS)) {
        // The account asked for TLS: without STARTTLS no login, and no mail, goes out in clear.
        if (!HasCapability(QStringLiteral("STARTTLS")))
            ok = setError(QStringLiteral("Der SMTP-Server %1 bietet keine verschlüsselte Verbindung (STARTTLS) an.").arg(Host));
        else
            ok = expect(220, "STARTTLS") && startTls() && ehlo();
    }
    if (!ok) {
        // Disconnect sends QUIT and reads its answer, which would overwrite the reason of the
        // failure; it is kept here and put back.
        const QString error = FError;
        const QByteArray reply = FLastReply;
        const int code = FLastCode;
        Disconnect();
        FError = error;
        FLastReply = reply;
        FLastCode = code;
    }
    return ok;
}

bool TIdSMTP1::Authenticate()
{
    if (AuthType == satNone || Username.isEmpty())
        return true;
    QString mechanisms;
    // Both prefixes are five characters long, so mid(5) fits either form. Splitting into words
    // then lets contains() match whole mechanism names.
    for (const QString &c : FCapabilities)
        if (c.startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive) || c.startsWith(QLatin1String("AUTH="), Qt::CaseInsensitive))
            mechanisms += c.mid(5).toUpper() + QLatin1Char(' ');
    const QStringList offered = mechanisms.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QByteArray user = Username.toUtf8(), pw = Password.toUtf8();
    FAuthenticating = true;
    const auto done = qScopeGuard([this] { FAuthenticating = false; });
    // LOGIN is also the choice when the server offered no mechanism at all. PLAIN sends a zero
    // byte, the user, a zero byte and the password in one step.
    if (!offered.contains(QLatin1String("LOGIN")) && offered.contains(QLatin1String("PLAIN")))
        return expect(235, "AUTH PLAIN " + ('\0' + user + '\0' + pw).toBase64(), "AUTH PLAIN XXX");
    return expect(334, "AUTH LOGIN") && expect(334, user.toBase64(), "XXX") && expect(235, pw.toBase64(), "XXX");
}

QString TIdSMTP1::ExtractAddress(const QString &text)
{
    // The last '<' counts, so "A <B> <c@d>" gives "c@d". Without a complete pair of brackets the
    // whole text is taken as the address.
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = text.indexOf(QLatin1Char('>'), open);
    if (open >= 0 && close > open)
        return text.mid(open + 1, close - open - 1).trimmed();
    return text.trimmed();
}

// Works line by line: ".a\nb" becomes "..a\r\nb\r\n". The start of raw counts as the start of a
// line, so a caller must not pass a piece that begins in mid-line. Empty input gives empty output.
QByteArray TIdSMTP1::DotStuff(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size() + raw.size() / 50 + 2);
    qsizetype start = 0;
    while (start < raw.size()) {
        qsizetype nl = raw.indexOf('\n', start);
        const bool last = nl < 0;
        if (last)
            nl = raw.size();
        qsizetype end = nl;
        if (end > start && raw.at(end - 1) == '\r')
            --end;
        if (raw.at(start) == '.')
            out += '.';
        out += QByteArrayView(raw.constData() + start, end - start);
        out += "\r\n";
        start = nl + 1;
    }
    return out;
}

bool TIdSMTP1::SendMessage(const TSmtpMessage &msg)
{
    FDataAnswered = false;
    QStringList recipients;
    for (const QStringList *list : {&msg.To, &msg.Cc, &msg.Bcc})
        for (const QString &r : *list)
            if (!ExtractAddress(r).isEmpty())
                recipients << ExtractAddress(r);
    QString sender = ExtractAddress(msg.Sender);
    if (sender.isEmpty())
        sender = ExtractAddress(msg.From);
    if (recipients.isEmpty())
        return setError(QStringLiteral("Die Nachricht hat keinen Empfänger."));
    const QByteArray mailFrom = "MAIL FROM:<" + sender.toUtf8() + '>';

    // The answers come in the order sent: one for MAIL, one for each recipient, one for DATA, so
    // three recipients mean five. They are read even after a refusal, or the next command would
    // take an old answer for its own.
    if (PipeLine && HasCapability(QStringLiteral("PIPELINING"))) {
        QByteArray batch = mailFrom + "\r\n";
        for (const QString &r : recipients)
            batch += "RCPT TO:<" + r.toUtf8() + ">\r\n";
        batch += "DATA\r\n";
        if (!writeRaw(batch))
            return false;
        bool ok = readReply() && FLastCode == 250;
        QByteArray firstError = ok ? QByteArray() : FLastReply;
        for (qsizetype i = 0; i < recipients.size(); ++i) {
            if (!readReply())
                return false;
            if (FLastCode != 250 && FLastCode != 251 && firstError.isEmpty())
                firstError = FLastReply;
        }
        if (!readReply())
            return false;
        if (FLastCode != 354 && firstError.isEmpty())
            firstError = FLastReply;
        if (!firstError.isEmpty()) {
            // With DATA already open, only hanging up keeps a partial send from going out.
            if (FLastCode == 354)
                CloseConnection();
            // Later answers have overwritten the first refusal; it is restored so that the caller
            // sees the cause.
            FLastReply = firstError;
            FLastCode = firstError.left(3).toInt();
            return setError(QStringLiteral("Der SMTP-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(firstError)));
        }
    } else {
        // RSET drops a sender and recipients that an earlier refused attempt may have left on this
        // connection.
        writeLine("RSET") && readReply(); // any answer will do
        if (!Connected())
            return false;
        if (!expect(250, mailFrom))
            return false;
        for (const QString &r : recipients) {
            if (!writeLine("RCPT TO:<" + r.toUtf8() + '>') || !readReply())
                return false;
            // 251 means accepted for forwarding. One refused recipient ends the send before DATA,
            // so nobody gets the message.
            if (FLastCode != 250 && FLastCode != 251)
                return refused();
        }
        if (!expect(354, "DATA"))
            return false;
    }
    // In pieces of about a megabyte cut at line ends: a large message is not held a second time.
    const QByteArray &raw = msg.Raw;
    for (qsizetype start = 0; start < raw.size();) {
        qsizetype end = std::min(start + (qsizetype(1) << 20), raw.size());
        if (end < raw.size()) {
            // The search starts at end - 1, so a piece that already ends in '\n' keeps its length;
            // a longer line stretches the piece. A cut inside a line would make DotStuff insert a
            // line end there.
            const qsizetype nl = raw.indexOf('\n', end - 1);
            end = nl < 0 ? raw.size() : nl + 1;
        }
        if (!writeRaw(DotStuff(raw.mid(start, end - start))))
            return false;
        start = end;
    }
    if (msg.OnFinalDot)
        msg.OnFinalDot(false);
    // The text before ended with CRLF, so the dot stands alone on its line, which is the end mark
    // of DATA.
    if (!writeLine("."))
        return false;
    if (msg.OnFinalDot)
        msg.OnFinalDot(true);
    if (!readReply())
        return false;
    FDataAnswered = true;
    return FLastCode == 250 || refused();
}

void TIdSMTP1::Disconnect()
{
    if (Connected() && writeLine("QUIT"))
        readReply();
    CloseConnection();
}
