#include "IdIMAP5.h"

namespace {

bool isUid(const QString &uid)
{
    if (uid.isEmpty() || uid.size() > 10)
        return false;
    for (const QChar c : uid)
        if (!c.isDigit())
            return false;
    return true;
}

QByteArray mailboxArgument(const QString &name)
{
    return imapQuoted(encodeMailboxName(name));
}

} // namespace

TIdIMAP5::~TIdIMAP5()
{
    CloseConnection();
}

void TIdIMAP5::SetupConnection(const QString &host, const QString &user, const QString &password, quint16 port, bool tls)
{
    Host = host;
    Port = port;
    Username = user;
    Password = password;
    UseTLS = !tls ? utNoTLSSupport : port == 993 ? utUseImplicitTLS : utUseRequireTLS;
}

QByteArray TIdIMAP5::nextTag()
{
    return "A" + QByteArray::number(++FTag).rightJustified(4, '0');
}

bool TIdIMAP5::readResponse(TImapResponse &r)
{
    QByteArray line;
    if (!readLine(line, false))
        return false;
    QByteArray wire = line;
    for (qsizetype n = imapLiteralLength(line); n >= 0; n = imapLiteralLength(line)) {
        if (n > Limits.MaxLiteral)
            return limitError(QStringLiteral("Der IMAP-Server %1 kündigt einen zu großen Datenblock an (%2 Bytes).").arg(Host).arg(n));
        if (wire.size() + n > Limits.MaxResponse)
            return limitError(QStringLiteral("Die Antwort des IMAP-Servers %1 ist zu groß (über %2 MB).").arg(Host).arg(Limits.MaxResponse >> 20));
        QByteArray literal;
        if (!readExact(n, literal) || !readLine(line, false))
            return false;
        wire += "\r\n";
        wire += literal;
        literal = QByteArray();
        wire += line;
    }
    if (wire.size() > Limits.MaxResponse)
        return limitError(QStringLiteral("Die Antwort des IMAP-Servers %1 ist zu groß (über %2 MB).").arg(Host).arg(Limits.MaxResponse >> 20));
    if (TProtocolLog *log = Intercept())
        log->Received(wire + "\r\n");
    QString error;
    if (!parseImapResponse(wire, r, &error)) {
        setError(QStringLiteral("Unverständliche Antwort des IMAP-Servers: %1").arg(error));
        CloseConnection();
        return false;
    }
    if (r.kind == TImapResponse::Untagged && ++FUntagged > Limits.MaxUntagged)
        return limitError(QStringLiteral("Der IMAP-Server %1 sendet zu viele Antworten auf einen Befehl.").arg(Host));
    return true;
}

void TIdIMAP5::takeCapabilities(const QByteArray &text)
{
    FCapabilities.clear();
    for (const QByteArray &c : text.split(' '))
        if (!c.isEmpty() && c.compare("CAPABILITY", Qt::CaseInsensitive) != 0)
            FCapabilities << QString::fromLatin1(c);
}

bool TIdIMAP5::HasCapability(const QString &name) const
{
    return FCapabilities.contains(name, Qt::CaseInsensitive);
}

bool TIdIMAP5::readCapabilities()
{
    QList<TImapResponse> untagged;
    if (!SendCmd("CAPABILITY", &untagged))
        return false;
    for (const TImapResponse &r : untagged)
        if (!r.tokens.isEmpty() && r.tokens[0].isAtom("CAPABILITY")) {
            QByteArray all;
            for (const TImapToken &t : r.tokens)
                all += t.text + ' ';
            takeCapabilities(all.trimmed());
        }
    return true;
}

bool TIdIMAP5::SendCmd(const QByteArray &command, QList<TImapResponse> *untagged, const QByteArray &masked)
{
    const QByteArray tag = nextTag();
    if (!writeLine(tag + ' ' + command, masked.isEmpty() ? QByteArray() : tag + ' ' + masked))
        return false;
    for (;;) {
        TImapResponse r;
        if (!readResponse(r))
            return false;
        if (r.kind == TImapResponse::Tagged && r.tag == tag) {
            LastResponse = r;
            FLastReply = r.status + ' ' + (r.code.isEmpty() ? QByteArray() : '[' + r.code + "] ") + r.text;
            if (r.status == "OK")
                return true;
            return setError(QStringLiteral("Der IMAP-Server meldet: %1").arg(QString::fromUtf8(FLastReply)));
        }
        if (r.kind == TImapResponse::Continuation) {
            setError(QStringLiteral("Unerwartete Fortsetzungsanforderung des IMAP-Servers."));
            CloseConnection();
            return false;
        }
        if (untagged)
            untagged->append(r);
    }
}

bool TIdIMAP5::Connect(bool autoLogin)
{
    FCapabilities.clear();
    FTag = 0;
    if (!openStream())
        return false;
    TImapResponse greeting;
    bool ok = readResponse(greeting);
    if (ok && greeting.status != "OK" && greeting.status != "PREAUTH") {
        FLastReply = greeting.status + ' ' + greeting.text;
        ok = setError(QStringLiteral("Der IMAP-Server meldet: %1").arg(QString::fromUtf8(FLastReply)));
    }
    if (ok && greeting.code.startsWith("CAPABILITY "))
        takeCapabilities(greeting.code);
    if (ok && FCapabilities.isEmpty())
        ok = readCapabilities();
    if (ok && UseTLS == utUseRequireTLS) {
        // TLS was asked for: without STARTTLS no password goes out.
        if (!HasCapability(QStringLiteral("STARTTLS")))
            ok = setError(QStringLiteral("Der IMAP-Server %1 bietet keine verschlüsselte Verbindung (STARTTLS) an.").arg(Host));
        else
            ok = SendCmd("STARTTLS") && startTls() && readCapabilities(); // what came in clear no longer counts
    }
    if (ok && autoLogin && greeting.status != "PREAUTH")
        ok = Login();
    if (!ok) {
        const QString error = FError;
        const QByteArray reply = FLastReply;
        CloseConnection();
        FError = error;
        FLastReply = reply;
    }
    return ok;
}

bool TIdIMAP5::Login()
{
    if (HasCapability(QStringLiteral("LOGINDISABLED")))
        return setError(QStringLiteral("Der IMAP-Server %1 erlaubt die Anmeldung nur über eine verschlüsselte Verbindung.").arg(Host));
    const QByteArray tag = nextTag();
    const QByteArray args[] = {Username.toUtf8(), Password.toUtf8()};
    QByteArray line = tag + " LOGIN";
    for (const QByteArray &arg : args) {
        const QByteArray quoted = imapQuoted(arg);
        if (!quoted.isEmpty()) {
            line += ' ' + quoted;
            continue;
        }
        // 8-bit or line breaks: a synchronising literal.
        line += " {" + QByteArray::number(arg.size()) + '}';
        if (!writeLine(line, tag + " LOGIN XXX"))
            return false;
        TImapResponse r;
        if (!readResponse(r))
            return false;
        if (r.kind != TImapResponse::Continuation) {
            FLastReply = r.status + ' ' + r.text;
            return setError(QStringLiteral("Der IMAP-Server meldet: %1").arg(QString::fromUtf8(FLastReply)));
        }
        line = arg;
    }
    if (!writeLine(line, tag + " LOGIN XXX"))
        return false;
    for (;;) {
        TImapResponse r;
        if (!readResponse(r))
            return false;
        if (r.kind == TImapResponse::Tagged && r.tag == tag) {
            LastResponse = r;
            FLastReply = r.status + ' ' + r.text;
            if (r.status != "OK")
                return setError(QStringLiteral("Die Anmeldung am IMAP-Server ist fehlgeschlagen: %1").arg(QString::fromUtf8(r.text)));
            if (r.code.startsWith("CAPABILITY "))
                takeCapabilities(r.code);
            return true;
        }
    }
}

void TIdIMAP5::Disconnect()
{
    if (Connected())
        SendCmd("LOGOUT");
    CloseConnection();
}

bool TIdIMAP5::ListMailBoxes(QList<TImapListEntry> &boxes, const QString &reference, const QString &pattern)
{
    boxes.clear();
    QList<TImapResponse> untagged;
    if (!SendCmd("LIST " + mailboxArgument(reference) + ' ' + mailboxArgument(pattern), &untagged))
        return false;
    for (const TImapResponse &r : untagged) {
        if (r.tokens.size() < 4 || !r.tokens[0].isAtom("LIST") || r.tokens[1].kind != TImapToken::List)
            continue;
        TImapListEntry e;
        for (const TImapToken &f : r.tokens[1].items)
            e.Flags << QString::fromLatin1(f.text);
        e.Delimiter = QString::fromLatin1(r.tokens[2].string());
        e.RawName = r.tokens[3].string();
        e.Name = decodeMailboxName(e.RawName);
        boxes << e;
    }
    return true;
}

bool TIdIMAP5::SelectMailBox(const QString &name)
{
    QList<TImapResponse> untagged;
    MailBox = TImapMailBox();
    if (!SendCmd("SELECT " + mailboxArgument(name), &untagged))
        return false;
    MailBox.Name = name;
    for (const TImapResponse &r : untagged) {
        if (r.tokens.size() >= 2 && r.tokens[1].isAtom("EXISTS"))
            MailBox.TotalMsgs = r.tokens[0].text.toLongLong();
        else if (r.tokens.size() >= 2 && r.tokens[1].isAtom("RECENT"))
            MailBox.RecentMsgs = r.tokens[0].text.toLongLong();
        else if (r.tokens.size() >= 2 && r.tokens[0].isAtom("FLAGS"))
            for (const TImapToken &f : r.tokens[1].items)
                MailBox.Flags << QString::fromLatin1(f.text);
        else if (r.code.startsWith("UIDVALIDITY "))
            MailBox.UIDValidity = r.code.mid(12).toUInt();
        else if (r.code.startsWith("UIDNEXT "))
            MailBox.UIDNext = r.code.mid(8).toUInt();
    }
    MailBox.ReadOnly = LastResponse.code == "READ-ONLY";
    return true;
}

bool TIdIMAP5::UIDRetrieveRaw(const QString &uid, QByteArray &raw)
{
    raw.clear();
    if (!isUid(uid))
        return setError(QStringLiteral("Ungültige UID \"%1\".").arg(uid));
    QList<TImapResponse> untagged;
    if (!SendCmd("UID FETCH " + uid.toLatin1() + (UseBodyPeek ? " (BODY.PEEK[])" : " (BODY[])"), &untagged))
        return false;
    for (const TImapResponse &r : untagged) {
        if (r.tokens.size() < 3 || !r.tokens[1].isAtom("FETCH") || r.tokens[2].kind != TImapToken::List)
            continue;
        const QList<TImapToken> &items = r.tokens[2].items;
        QByteArray gotUid;
        const TImapToken *body = nullptr;
        for (qsizetype i = 0; i + 1 < items.size(); ++i) {
            if (items[i].isAtom("UID"))
                gotUid = items[i + 1].text;
            else if (items[i].isAtom("BODY[]"))
                body = &items[i + 1];
        }
        if (body && gotUid == uid.toLatin1()) {
            raw = body->string();
            return true;
        }
    }
    return setError(QStringLiteral("Die Nachricht mit der UID %1 gibt es auf dem Server nicht.").arg(uid));
}

bool TIdIMAP5::MyRetrieveRawAndMessage(const QString &uid, QList<QByteArray> &list, TRawMessage *msg)
{
    QByteArray raw;
    if (!UIDRetrieveRaw(uid, raw))
        return false;
    list = rawLines(raw);
    if (msg) {
        msg->SetRaw(raw);
        msg->UID = uid;
    }
    return true;
}
