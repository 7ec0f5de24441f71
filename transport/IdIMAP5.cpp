/*
 * Speaks the client side of IMAP: it sends tagged commands and turns the server's answers into
 * mailbox data, raw messages and flags. Most commands go through SendCmdStream, which writes the
 * line and lets readTagged read responses until the one with its tag, handing the others to a
 * handler; SendCmd collects them in a list instead. Login and AppendMsg run their own exchange
 * because they may have to wait for the server before sending a literal. Connect comes first, and
 * the fetch, store and expunge commands need a mailbox opened by SelectMailBox. State,
 * capabilities and the last reply are shared by all commands, so one command must finish before
 * the next starts.
 */
#include "IdIMAP5.h"

#include <algorithm>

namespace {

// A UID is a 32-bit number, at most 4294967295, hence ten places. Accepting digits only keeps sets
// such as "1:*" out of a fetch meant for one message.
bool isUid(const QString &uid)
{
    if (uid.isEmpty() || uid.size() > 10)
        return false;
    for (const QChar c : uid)
        if (!c.isDigit())
            return false;
    return true;
}

// The name is encoded before it is quoted, since imapQuoted gives an empty result for text it
// cannot quote, such as 8-bit text.
QByteArray mailboxArgument(const QString &name)
{
    return imapQuoted(encodeMailboxName(name));
}

} // namespace

// Closes without a LOGOUT; Disconnect is the way to take leave of the server.
TIdIMAP5::~TIdIMAP5()
{
    CloseConnection();
}

// Only stores the settings for the next Connect. Port 993 is the one where TLS starts with the
// first byte, so TlsFromMode is told whether it is used.
void TIdIMAP5::SetupConnection(const QString &host, const QString &user, const QString &password, quint16 port, bool tls,
                               const QString &tlsMode)
{
    Host = host;
    Port = port;
    Username = user;
    Password = password;
    UseTLS = TlsFromMode(tls, tlsMode, port == 993);
}

// Gives A0001, A0002 and so on; the padding does not cut, so A9999 is followed by A10000. Connect
// starts the count again.
QByteArray TIdIMAP5::nextTag()
{
    return "A" + QByteArray::number(++FTag).rightJustified(4, '0');
}

// Literals are read into buffers of their own and put into the parsed tokens afterwards, so a
// message body is copied once from the socket buffer and never through the line parser.
bool TIdIMAP5::readResponse(TImapResponse &r)
{
    QByteArray line;
    if (!readLine(line, false))
        return false;
    QByteArray wire;
    QList<QByteArray> literals;
    QList<QByteArray> heads; // the lines as sent, for the protocol log
    qint64 total = 0;        // bytes of the response with its literals
    // A line ending in "{n}" announces n raw bytes, after which the same response goes on. For "*
    // 1 FETCH (BODY[] {5}", five bytes and ")", the loop runs once and line ends as ")".
    for (qsizetype n = imapLiteralLength(line); n >= 0; n = imapLiteralLength(line)) {
        // The limits are checked on the announced size, before anything is read, so a huge number
        // in the line never leads to a huge buffer.
        if (n > Limits.MaxLiteral)
            return limitError(QStringLiteral("Der IMAP-Server %1 kündigt einen zu großen Datenblock an (%2 Bytes).").arg(Host).arg(n));
        if (literals.size() >= ImapMaxLiterals)
            return limitError(QStringLiteral("Die Antwort des IMAP-Servers %1 enthält zu viele Datenblöcke.").arg(Host));
        if (total + line.size() + n > Limits.MaxResponse)
            return limitError(QStringLiteral("Die Antwort des IMAP-Servers %1 ist zu groß (über %2 MB).").arg(Host).arg(Limits.MaxResponse >> 20));
        // The parser gets an empty literal in the place of each real one, so the token keeps its
        // position and the bytes are filled in later.
        wire += line.left(line.lastIndexOf('{')) + "{0}\r\n";
        total += line.size() + n;
        heads.append(line);
        QByteArray literal;
        if (!readExact(n, literal) || !readLine(line, false))
            return false;
        literals.append(std::move(literal));
    }
    wire += line;
    // The line after the last literal, or the only line, has not been counted in the loop.
    if (total + line.size() > Limits.MaxResponse)
        return limitError(QStringLiteral("Die Antwort des IMAP-Servers %1 ist zu groß (über %2 MB).").arg(Host).arg(Limits.MaxResponse >> 20));
    if (TProtocolLog *log = Intercept(); log && log->Active()) {
        // The log shows the response as it came; only then is a body copied.
        QByteArray whole;
        for (qsizetype i = 0; i < heads.size(); ++i)
            whole += heads[i] + "\r\n" + literals[i];
        log->Received(whole + line + "\r\n");
    }
    QString error;
    // After a response that cannot be parsed, later answers could no longer be matched to commands
    // with certainty, so the connection is given up.
    if (!parseImapResponse(wire, r, &error)) {
        setError(QStringLiteral("Unverständliche Antwort des IMAP-Servers: %1").arg(error));
        CloseConnection();
        return false;
    }
    if (r.kind == TImapResponse::Untagged && ++FUntagged > Limits.MaxUntagged)
        return limitError(QStringLiteral("Der IMAP-Server %1 sendet zu viele Antworten auf einen Befehl.").arg(Host));
    if (!literals.isEmpty()) {
        qsizetype next = 0;
        // Walks the tokens depth first, which is the order on the wire, so the nth literal token
        // receives the nth buffer. A std::function is used because the lambda calls itself for
        // nested lists.
        std::function<void(QList<TImapToken> &)> fill = [&](QList<TImapToken> &tokens) {
            for (TImapToken &t : tokens) {
                if (t.kind == TImapToken::Literal && next < literals.size())
                    t.text = std::move(literals[next++]);
                else if (t.kind == TImapToken::List)
                    fill(t.items);
            }
        };
        fill(r.tokens);
    }
    return true;
}

// Replaces the list. The word CAPABILITY itself is skipped, so both a CAPABILITY response and a
// response code fit: "CAPABILITY IMAP4rev1 UIDPLUS" leaves two names.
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
            // The tokens are joined into one blank-separated text again, the form takeCapabilities
            // expects.
            QByteArray all;
            for (const TImapToken &t : r.tokens)
                all += t.text + ' ';
            takeCapabilities(all.trimmed());
        }
    return true;
}

// Adds to the memory one command has collected. Handlers return nothing, so FKeptTooMuch is what
// tells readTagged to stop once the limit is passed.
bool TIdIMAP5::Keep(qint64 &kept, qint64 more)
{
    kept += more;
    if (kept <= Limits.MaxKept)
        return true;
    FKeptTooMuch = true;
    return limitError(QStringLiteral("Die Antworten des IMAP-Servers %1 auf einen Befehl sind zu groß (über %2 MB).")
                          .arg(Host)
                          .arg(Limits.MaxKept >> 20));
}

// Without a list the untagged responses are dropped and not counted. The handler may refer to the
// local count because SendCmdStream returns only when the command is over.
bool TIdIMAP5::SendCmd(const QByteArray &command, QList<TImapResponse> *untagged, const QByteArray &masked)
{
    qint64 kept = 0;
    return SendCmdStream(command, [this, untagged, &kept](TImapResponse &r) {
        // The list's own block counts three times: while it grows, its old block and one of twice the
        // size are held side by side.
        if (untagged && Keep(kept, imapResponseBytes(r) + 3 * qint64(sizeof(TImapResponse))))
            untagged->append(std::move(r));
    }, masked);
}

// The handler sees each response once, as it arrives, and may move data out of it; nothing is kept
// for it afterwards. A masked text gets the same tag as the real command.
bool TIdIMAP5::SendCmdStream(const QByteArray &command, const ResponseHandler &handler, const QByteArray &masked)
{
    if (!Connected())
        return setError(QStringLiteral("Keine Verbindung zum IMAP-Server."));
    const QByteArray tag = nextTag();
    if (!writeLine(tag + ' ' + command, masked.isEmpty() ? QByteArray() : tag + ' ' + masked))
        return false;
    return readTagged(tag, handler);
}

// Returns true only for a tagged OK. A tagged NO or BAD sets the error but leaves the connection
// usable, while a broken exchange ends it.
bool TIdIMAP5::readTagged(const QByteArray &tag, const ResponseHandler &handler)
{
    FKeptTooMuch = false;
    for (;;) {
        TImapResponse r;
        if (!readResponse(r))
            return false;
        if (r.kind == TImapResponse::Tagged && r.tag == tag) {
            LastResponse = r;
            // The code goes back into its brackets, for example "NO [TRYCREATE] No such mailbox".
            FLastReply = r.status + ' ' + (r.code.isEmpty() ? QByteArray() : '[' + r.code + "] ") + r.text;
            if (r.status == "OK")
                return true;
            return setError(QStringLiteral("Der IMAP-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
        }
        // Everything has been sent by the time this loop runs, so the server would wait for data
        // that never comes.
        if (r.kind == TImapResponse::Continuation) {
            setError(QStringLiteral("Unerwartete Fortsetzungsanforderung des IMAP-Servers."));
            CloseConnection();
            return false;
        }
        // A BYE is the normal answer to LOGOUT; at any other time it means the server is ending
        // the connection.
        if (r.status == "BYE" && !FLoggingOut) {
            FLastReply = r.status + ' ' + r.text;
            setError(QStringLiteral("Der IMAP-Server hat die Verbindung beendet. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(r.text)));
            CloseConnection();
            FEndedByServer = true;
            return false;
        }
        if (handler) {
            handler(r);
            if (FKeptTooMuch) // the handler ended the command: the error is said, the connection dropped
                return false;
        }
    }
}

// Runs greeting, capabilities, STARTTLS and login in that order, each step only if the one before
// succeeded. On failure the connection is closed again, so a false result never leaves a half-open
// session.
bool TIdIMAP5::Connect(bool autoLogin)
{
    FCapabilities.clear();
    FTag = 0;
    FEndedByServer = false;
    if (!openStream())
        return false;
    TImapResponse greeting;
    bool ok = readResponse(greeting);
    if (ok && greeting.status != "OK" && greeting.status != "PREAUTH") {
        FLastReply = greeting.status + ' ' + greeting.text;
        ok = setError(QStringLiteral("Der IMAP-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
    }
    // PREAUTH means that the server already regards the client as logged in, so the state starts
    // at 2 and Login is skipped below.
    FState = greeting.status == "PREAUTH" ? 2 : 1;
    if (ok && greeting.code.startsWith("CAPABILITY "))
        takeCapabilities(greeting.code);
    // Many servers put their capabilities into the greeting; the extra command is sent only when
    // they did not.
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
        // The reason of the failure is kept aside, so that it outlives whatever closing the
        // connection does to these fields.
        const QString error = FError;
        const QByteArray reply = FLastReply;
        CloseConnection();
        FError = error;
        FLastReply = reply;
    }
    return ok;
}

// Each argument goes out quoted if possible, else as a literal. For "user" and the password "pä"
// the first line ends in LOGIN "user" {3}, since "ä" takes two bytes in UTF-8; the three bytes
// follow once the server has agreed.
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
        // Anything but a continuation is taken as a refusal, and the argument itself is then not
        // sent.
        if (r.kind != TImapResponse::Continuation) {
            FLastReply = r.status + ' ' + r.text;
            return setError(QStringLiteral("Der IMAP-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
        }
        // The literal's bytes begin the next line, so a second argument is appended right behind
        // them; after the last one, the write below also supplies the line end that closes the
        // command.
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
                return setError(QStringLiteral("Die Anmeldung am IMAP-Server ist fehlgeschlagen. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
            // Servers may offer other capabilities after login, so a list sent along with the OK
            // replaces the earlier one.
            if (r.code.startsWith("CAPABILITY "))
                takeCapabilities(r.code);
            FState = 2;
            return true;
        }
    }
}

// FLoggingOut lets the server's BYE pass as an ordinary response, so the tagged OK can still be
// read. The connection is closed whether or not LOGOUT succeeds.
void TIdIMAP5::Disconnect()
{
    if (Connected()) {
        FLoggingOut = true;
        SendCmd("LOGOUT");
        FLoggingOut = false;
    }
    CloseConnection();
}

// FState may still hold its old value after a dropped connection, so the connection itself is
// asked first.
int TIdIMAP5::ConnectionState() const
{
    return Connected() ? FState : 0;
}

QString TIdIMAP5::ConnectionStateText(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("nicht angemeldet");
    case 2:
        return QStringLiteral("angemeldet");
    case 3:
        return QStringLiteral("Ordner geöffnet");
    default:
        return QStringLiteral("nicht verbunden");
    }
}

// Expects responses such as * LIST (\HasNoChildren) "/" "INBOX": keyword, flag list, delimiter,
// name; others are skipped. The name is kept as sent and decoded. A failed command leaves the list
// empty, not half filled.
bool TIdIMAP5::ListMailBoxes(QList<TImapListEntry> &boxes, const QString &reference, const QString &pattern)
{
    boxes.clear();
    qint64 kept = 0;
    const bool ok = SendCmdStream("LIST " + mailboxArgument(reference) + ' ' + mailboxArgument(pattern), [&](TImapResponse &r) {
        if (r.tokens.size() < 4 || !r.tokens[0].isAtom("LIST") || r.tokens[1].kind != TImapToken::List)
            return;
        TImapListEntry e;
        for (const TImapToken &f : r.tokens[1].items)
            e.Flags << QString::fromLatin1(f.text);
        e.Delimiter = QString::fromLatin1(r.tokens[2].string());
        e.RawName = r.tokens[3].string();
        e.Name = decodeMailboxName(e.RawName);
        // Texts in UTF-16 and each in a block of its own, the entry thrice as in SendCmd.
        qint64 bytes = 3 * qint64(sizeof(TImapListEntry)) + 64 * (4 + e.Flags.size()) + e.RawName.size()
                     + 2 * (e.Name.size() + e.Delimiter.size());
        for (const QString &f : std::as_const(e.Flags))
            bytes += 2 * f.size();
        if (Keep(kept, bytes))
            boxes << e;
    });
    if (!ok)
        boxes.clear();
    return ok;
}

bool TIdIMAP5::SelectMailBox(const QString &name)
{
    QList<TImapResponse> untagged;
    MailBox = TImapMailBox();
    // Sending SELECT gives up the mailbox open so far, even if the new one cannot be opened, so
    // the state falls back before the command goes out.
    if (FState == 3)
        FState = 2;
    if (!SendCmd("SELECT " + mailboxArgument(name), &untagged))
        return false;
    FState = 3;
    MailBox.Name = name;
    for (const TImapResponse &r : untagged) {
        // Counts come number first, as in "* 23 EXISTS", while FLAGS stands in front of its list.
        // The other values are in response codes: "UIDVALIDITY " is 12 characters long, so mid(12)
        // of "UIDVALIDITY 3857" gives 3857.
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
    // LastResponse is the tagged OK of the SELECT just sent, the response that carries READ-ONLY
    // or READ-WRITE.
    MailBox.ReadOnly = LastResponse.code == "READ-ONLY";
    return true;
}

bool TIdIMAP5::UIDRetrieveRaw(const QString &uid, QByteArray &raw)
{
    raw.clear();
    if (!isUid(uid))
        return setError(QStringLiteral("Ungültige UID \"%1\".").arg(uid));
    bool found = false;
    const QByteArray want = uid.toLatin1();
    // PEEK reads the message without setting its \Seen flag; the server names the data "BODY[]" in
    // both cases.
    if (!UIDFetch(want, UseBodyPeek ? "BODY.PEEK[]" : "BODY[]", [&](TImapFetch &f) {
            TImapToken *body = f.item("BODY[]");
            // A server may send FETCH data for other messages unasked, so the UID is compared too.
            // The body is moved out, not copied.
            if (body && f.uid() == want) {
                raw = std::move(body->text);
                found = true;
            }
        }))
        return false;
    // A UID that does not exist is no error in IMAP: the server says OK and sends nothing, which
    // only found reveals.
    return found || setError(QStringLiteral("Die Nachricht mit der UID %1 gibt es auf dem Server nicht.").arg(uid));
}

// Gives the message as lines and, if msg is set, also as a raw message with its UID. On failure
// neither is touched.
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

// Items alternates names and values: in (UID 7 FLAGS (\Seen)) the name at 0 has its value at 1.
// The result points into the response being handled, so it must not be kept beyond the handler.
TImapToken *TImapFetch::item(const char *name) const
{
    if (!Items)
        return nullptr;
    for (qsizetype i = 0; i + 1 < Items->size(); i += 2)
        if ((*Items)[i].isAtom(name))
            return &(*Items)[i + 1];
    return nullptr;
}

QByteArray TImapFetch::uid() const
{
    const TImapToken *t = item("UID");
    return t ? t->text : QByteArray();
}

// Asks about a mailbox without opening it, so MailBox and the state stay as they are. Values the
// server leaves out keep their defaults, and an OK without any STATUS response counts as a
// failure.
bool TIdIMAP5::StatusMailBox(const QString &name, TImapMailBox &status)
{
    status = TImapMailBox();
    status.Name = name;
    bool seen = false;
    const bool ok = SendCmdStream("STATUS " + mailboxArgument(name) + " (MESSAGES RECENT UIDNEXT UIDVALIDITY UNSEEN)",
                                  [&](TImapResponse &r) {
        if (r.tokens.size() < 3 || !r.tokens[0].isAtom("STATUS") || r.tokens.last().kind != TImapToken::List)
            return;
        seen = true;
        const QList<TImapToken> &items = r.tokens.last().items;
        for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
            const QByteArray &v = items[i + 1].text;
            if (items[i].isAtom("MESSAGES"))
                status.TotalMsgs = v.toLongLong();
            else if (items[i].isAtom("RECENT"))
                status.RecentMsgs = v.toLongLong();
            else if (items[i].isAtom("UIDNEXT"))
                status.UIDNext = v.toUInt();
            else if (items[i].isAtom("UIDVALIDITY"))
                status.UIDValidity = v.toUInt();
            else if (items[i].isAtom("UNSEEN"))
                status.UnseenMsgs = v.toLongLong();
        }
    });
    return ok && (seen || setError(QStringLiteral("Der IMAP-Server gibt keinen Status für %1.").arg(name)));
}

bool TIdIMAP5::CreateMailBox(const QString &name)
{
    return SendCmd("CREATE " + mailboxArgument(name));
}

bool TIdIMAP5::RenameMailBox(const QString &oldName, const QString &newName)
{
    return SendCmd("RENAME " + mailboxArgument(oldName) + ' ' + mailboxArgument(newName));
}

bool TIdIMAP5::DeleteMailBox(const QString &name)
{
    return SendCmd("DELETE " + mailboxArgument(name));
}

// Announces the size and sends the message only after the server agrees. The flags are inserted as
// given, so the caller supplies the parentheses.
bool TIdIMAP5::AppendMsg(const QString &mailbox, const QByteArray &message, const QByteArray &flags)
{
    if (!Connected())
        return setError(QStringLiteral("Keine Verbindung zum IMAP-Server."));
    const QByteArray tag = nextTag();
    QByteArray line = tag + " APPEND " + mailboxArgument(mailbox);
    if (!flags.isEmpty())
        line += ' ' + flags;
    line += " {" + QByteArray::number(message.size()) + '}';
    if (!writeLine(line))
        return false;
    TImapResponse r;
    if (!readResponse(r))
        return false;
    if (r.kind != TImapResponse::Continuation) {
        LastResponse = r;
        FLastReply = r.status + ' ' + r.text;
        return setError(QStringLiteral("Der IMAP-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
    }
    // The added line break ends the command and is not part of the announced size: a message of
    // 310 bytes is announced as {310} and sent as 312.
    if (!writeRaw(message + "\r\n"))
        return false;
    return readTagged(tag, nullptr);
}

// The op is the IMAP item name, so "4:6", "+FLAGS" and "\Deleted" become UID STORE 4:6 +FLAGS
// (\Deleted). The parentheses are added here, unlike in AppendMsg.
bool TIdIMAP5::UIDStoreFlags(const QByteArray &uidSet, const QByteArray &op, const QByteArray &flags)
{
    return SendCmd("UID STORE " + uidSet + ' ' + op + " (" + flags + ')');
}

// Removes every message marked \Deleted in the open mailbox, including those another client has
// marked; UIDExpunge confines this to a given set.
bool TIdIMAP5::Expunge()
{
    return SendCmd("EXPUNGE");
}

// Does not fall back to a plain EXPUNGE, which could remove more than the given messages.
bool TIdIMAP5::UIDExpunge(const QByteArray &uidSet)
{
    if (!HasCapability(QStringLiteral("UIDPLUS")))
        return setError(QStringLiteral("Der IMAP-Server kennt UID EXPUNGE nicht."));
    return SendCmd("UID EXPUNGE " + uidSet);
}

// Passes on only responses of the form "* 12 FETCH (...)", where 12 is the sequence number. The
// items stay in the response and are gone after the handler returns, so it has to move or copy
// what it wants to keep.
bool TIdIMAP5::fetchCommand(const QByteArray &command, const FetchHandler &handler)
{
    return SendCmdStream(command, [&handler](TImapResponse &r) {
        if (r.tokens.size() < 3 || !r.tokens[1].isAtom("FETCH") || r.tokens[2].kind != TImapToken::List || !handler)
            return;
        TImapFetch f;
        f.Seq = r.tokens[0].text.toLongLong();
        f.Items = &r.tokens[2].items;
        handler(f);
    });
}

bool TIdIMAP5::UIDFetch(const QByteArray &uidSet, const QByteArray &items, const FetchHandler &handler)
{
    return fetchCommand("UID FETCH " + uidSet + " (" + items + ')', handler);
}

// Sequence numbers shift when messages are expunged, so they fit only the present state of the
// open mailbox; UIDs do not shift.
bool TIdIMAP5::Fetch(const QByteArray &seqSet, const QByteArray &items, const FetchHandler &handler)
{
    return fetchCommand("FETCH " + seqSet + " (" + items + ')', handler);
}

// Sorts its own copy and joins neighbours into ranges: 5, 3, 4, 4, 9 becomes "3:5,9". An empty
// list gives an empty text, which is not a valid set in a command.
QByteArray imapSequenceSet(QList<quint32> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    QByteArray out;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        // With "<=" a duplicate stays in the run instead of starting a new one.
        while (j + 1 < numbers.size() && numbers[j + 1] <= numbers[j] + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(numbers[i]);
        // Compares values, not positions, so 4, 4 gives "4" and not "4:4".
        if (numbers[j] != numbers[i])
            out += ':' + QByteArray::number(numbers[j]);
        i = j + 1;
    }
    return out;
}
