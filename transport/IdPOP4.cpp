#include "IdPOP4.h"

#include <cstring>

namespace {

// Room for more bytes of one answer. A growing array doubles its block, and may for a moment hold the
// old block beside the new one: an answer near the bound would take twice the bound. Past a few
// megabytes the answer gets its room up to the bound at once; what it leaves unused is never touched,
// so it costs address space, not memory.
void roomForAnswer(QByteArray &data, qsizetype more, qsizetype bound)
{
    constexpr qsizetype kGrowFreely = 16 << 20;
    const qsizetype need = data.size() + more;
    if (need <= data.capacity() || need <= kGrowFreely)
        return;
    data.reserve(qMax(need, bound));
}

// An answer held in a block of its bound gives the rest back.
void fitAnswer(QByteArray &data)
{
    if (data.capacity() - data.size() > (16 << 20))
        data.squeeze();
}

} // namespace

TIdPOP4::~TIdPOP4()
{
    CloseConnection();
}

void TIdPOP4::SetupConnection(const QString &host, const QString &user, const QString &password, quint16 port,
                              bool apop, TProtocolLog *log)
{
    Host = host;
    Port = port;
    Username = user;
    Password = password;
    AuthType = patUserPass;
    if (port <= 110) {
        if (apop)
            AuthType = patAPOP;
        UseTLS = utNoTLSSupport;
    } else {
        // Above 110 the port alone decides: implicit TLS, APOP not used.
        UseTLS = utUseImplicitTLS;
    }
    SetIntercept(log);
}

void TIdPOP4::SetupFromAccount(int accountIndex, TProtocolLog *log)
{
    if (accountIndex >= 0 && size_t(accountIndex) < Konten.size())
        SetupFromAccount(Konten[size_t(accountIndex)], log);
}

void TIdPOP4::SetupFromAccount(const TKonto &account, TProtocolLog *log)
{
    bool ok = false;
    const uint port = account.HostPop3Port.trimmed().toUInt(&ok);
    SetupConnection(account.HostPop3, account.Username,
                    account.SessionPassword.isEmpty() ? account.Password : account.SessionPassword,
                    ok && port > 0 && port <= 65535 ? quint16(port) : quint16(110), account.DoAPOP, log);
    TrustedCertificates = account.TrustedCertificates.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!account.TLSModeIn.isEmpty()) {
        // The account's own kind of TLS, whatever the port.
        UseTLS = TlsFromMode(account.DoTLS_POP, account.TLSModeIn, false);
        AuthType = account.DoAPOP && UseTLS != utUseImplicitTLS ? patAPOP : patUserPass;
    } else if (account.DoTLS_POP && UseTLS == utNoTLSSupport) {
        // An account that asks for TLS on a plain port gets STLS, required: its password never goes
        // out in clear.
        UseTLS = utUseRequireTLS;
    }
}

bool TIdPOP4::command(const QByteArray &cmd, const QByteArray &masked)
{
    if (!writeLine(cmd, masked) || !readLine(FLastReply))
        return false;
    if (FLastReply.startsWith("+OK"))
        return true;
    return setError(QStringLiteral("Der POP3-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
}

bool TIdPOP4::Connect(bool login)
{
    if (!openStream())
        return false;
    if (!readLine(FLastReply))
        return false;
    if (!FLastReply.startsWith("+OK")) {
        setError(QStringLiteral("Der POP3-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
        CloseConnection();
        return false;
    }
    const qsizetype from = FLastReply.indexOf('<');
    const qsizetype to = from >= 0 ? FLastReply.indexOf('>', from) : -1;
    FTimestamp = to > from ? FLastReply.mid(from, to - from + 1) : QByteArray();

    bool ok = true;
    if (UseTLS == utUseRequireTLS || UseTLS == utUseExplicitTLS) {
        ok = command("STLS");
        if (!ok)
            setError(QStringLiteral("Der POP3-Server bietet keine verschlüsselte Verbindung (STLS) an."));
        ok = ok && startTls();
    }
    if (ok && login && AuthType == patAPOP) {
        if (FTimestamp.isEmpty())
            ok = setError(QStringLiteral("Der POP3-Server unterstützt keine APOP-Anmeldung."));
        else
            ok = command("APOP " + Username.toUtf8() + ' ' + md5Hex(FTimestamp + Password.toUtf8()),
                         "APOP " + Username.toUtf8() + " XXX");
    } else if (ok && login) {
        ok = command("USER " + Username.toUtf8()) && command("PASS " + Password.toUtf8(), "PASS XXX");
    }
    if (!ok) {
        // The caller reads the refusal, not the goodbye.
        const QString error = FError;
        const QByteArray reply = FLastReply;
        Disconnect();
        FError = error;
        FLastReply = reply;
    }
    return ok;
}

void TIdPOP4::Disconnect()
{
    if (Connected() && writeLine("QUIT"))
        readLine(FLastReply);
    CloseConnection();
}

bool TIdPOP4::readMultiLine(QByteArray &data)
{
    data.clear();
    QByteArray line;
    for (;;) {
        if (!readLine(line))
            return false;
        if (line == ".") {
            fitAnswer(data);
            return true;
        }
        if (line.startsWith('.'))
            line.remove(0, 1);
        if (data.size() + line.size() + 2 > Limits.MaxResponse)
            return tooLarge(Limits.MaxResponse);
        roomForAnswer(data, line.size() + 2, Limits.MaxResponse);
        data += line;
        data += "\r\n";
    }
}

int TIdPOP4::CheckMessages()
{
    if (!command("STAT"))
        return -1;
    const QList<QByteArray> parts = FLastReply.split(' ');
    bool ok = false;
    const int n = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
    return ok ? n : -1;
}

bool TIdPOP4::tooLarge(qint64 bound)
{
    return limitError(QStringLiteral("Die Antwort des POP3-Servers %1 ist zu groß (über %2 MB).").arg(Host).arg(bound >> 20));
}

bool TIdPOP4::readListing(const std::function<qint64(const QByteArray &line)> &take)
{
    QByteArray line;
    qint64 wire = 0;
    qint64 kept = 0;
    for (;;) {
        if (!readLine(line))
            return false;
        if (line == ".")
            return true;
        if (line.startsWith('.'))
            line.remove(0, 1);
        wire += line.size() + 2;
        if (wire > Limits.MaxResponse)
            return tooLarge(Limits.MaxResponse);
        kept += take(line);
        if (kept > Limits.MaxKept)
            return tooLarge(Limits.MaxKept);
    }
}

namespace {

// What a hash entry takes beside its value's own block: its node (key and value), twice while the table
// grows into a larger one, and its share of the buckets.
template<typename T> constexpr qint64 kHashEntryBytes = 2 * qint64(8 + sizeof(T)) + 8;

// A number and the word after it ("3 1200"); false for any other line.
bool numberAndWord(const QByteArray &line, int &number, QByteArray &word)
{
    const qsizetype space = line.indexOf(' ');
    if (space <= 0)
        return false;
    number = line.left(space).toInt();
    const qsizetype end = line.indexOf(' ', space + 1);
    word = line.mid(space + 1, end < 0 ? -1 : end - space - 1);
    return true;
}

} // namespace

bool TIdPOP4::ListSizes(QHash<int, qint64> &sizes)
{
    sizes.clear();
    const bool ok = command("LIST") && readListing([&sizes](const QByteArray &l) -> qint64 {
        int number = 0;
        QByteArray size;
        if (!numberAndWord(l, number, size))
            return 0;
        sizes.insert(number, size.toLongLong());
        return kHashEntryBytes<qint64>;
    });
    if (!ok)
        sizes = {};
    return ok;
}

bool TIdPOP4::UIDL(QHash<int, QByteArray> &ids)
{
    ids.clear();
    const bool ok = command("UIDL") && readListing([&ids](const QByteArray &l) -> qint64 {
        int number = 0;
        QByteArray id;
        if (!numberAndWord(l, number, id))
            return 0;
        id.squeeze();
        // The id's block: its header, its bytes and the allocator's own words.
        const qint64 bytes = kHashEntryBytes<QByteArray> + 32 + id.capacity();
        ids.insert(number, std::move(id));
        return bytes;
    });
    if (!ok)
        ids = {};
    return ok;
}

bool TIdPOP4::RetrieveTop(int number, TRawMessage &msg, int lineCount)
{
    QByteArray data;
    if (!command("TOP " + QByteArray::number(number) + ' ' + QByteArray::number(lineCount)) || !readMultiLine(data))
        return false;
    msg.SetRaw(data);
    return true;
}

bool TIdPOP4::RetrieveRaw(int number, QByteArray &raw)
{
    return command("RETR " + QByteArray::number(number)) && readMessageBlock(raw);
}

bool TIdPOP4::readMessageBlock(QByteArray &data)
{
    // With a protocol log every line is logged as it comes.
    if (Intercept())
        return readMultiLine(data);
    data.clear();
    Platform::NetStream &net = stream();
    bool lineStart = true;
    for (;;) {
        const QByteArrayView view = net.buffered();
        const char *p = view.data();
        const qsizetype n = view.size();
        qsizetype i = 0;
        while (i < n) {
            if (lineStart && p[i] == '.') {
                if (i + 1 >= n || (p[i + 1] == '\r' && i + 2 >= n))
                    break; // the line's end decides: wait for it
                if (p[i + 1] == '\n' || (p[i + 1] == '\r' && p[i + 2] == '\n')) {
                    net.consume(i + (p[i + 1] == '\n' ? 2 : 3));
                    fitAnswer(data);
                    return true;
                }
                ++i; // a stuffed dot
            }
            const char *nl = static_cast<const char *>(memchr(p + i, '\n', size_t(n - i)));
            const qsizetype end = nl ? (nl - p) + 1 : n;
            if (data.size() + (end - i) > Limits.MaxResponse)
                return tooLarge(Limits.MaxResponse);
            roomForAnswer(data, end - i, Limits.MaxResponse);
            data.append(p + i, end - i);
            lineStart = nl != nullptr;
            i = end;
        }
        net.consume(i);
        if (!net.receiveMore())
            return streamError();
    }
}

bool TIdPOP4::RetrieveToList(int number, QList<QByteArray> &list)
{
    QByteArray raw;
    if (!RetrieveRaw(number, raw))
        return false;
    list = rawLines(raw);
    return true;
}

bool TIdPOP4::Delete(int number)
{
    return command("DELE " + QByteArray::number(number));
}

bool TIdPOP4::SendCommand(const QByteArray &cmd)
{
    return writeLine(cmd);
}

bool TIdPOP4::ReadMultiLineReply(QByteArray &data)
{
    data.clear();
    if (!readLine(FLastReply))
        return false;
    if (!FLastReply.startsWith("+OK"))
        return setError(QStringLiteral("Der POP3-Server meldet einen Fehler. Antwort des Servers: \"%1\"").arg(QString::fromUtf8(FLastReply)));
    return readMessageBlock(data);
}

bool TIdPOP4::Capabilities(QList<QByteArray> &caps)
{
    caps.clear();
    if (!command("CAPA"))
        return false;
    // A list of capabilities, bounded like an SMTP server's EHLO reply: it is kept with the account.
    qint64 bytes = 0;
    QByteArray line;
    for (;;) {
        if (!readLine(line)) {
            caps.clear();
            return false;
        }
        if (line == ".")
            return true;
        if (line.startsWith('.'))
            line.remove(0, 1);
        bytes += line.size() + 1;
        if (caps.size() >= Limits.MaxReplyLines || bytes > Limits.MaxReply) {
            caps.clear();
            return limitError(QStringLiteral("Die CAPA-Antwort des POP3-Servers %1 ist zu lang.").arg(Host));
        }
        caps.append(line);
    }
}

bool TIdPOP4::DeleteMany(const QList<int> &numbers, bool pipelined, QList<int> &refused)
{
    refused.clear();
    if (!pipelined) {
        for (const int number : numbers)
            if (!Delete(number)) {
                if (!Connected())
                    return false;
                refused << number;
            }
        return true;
    }
    QByteArray commands;
    for (const int number : numbers)
        commands += "DELE " + QByteArray::number(number) + "\r\n";
    if (!writeRaw(commands))
        return false;
    for (const int number : numbers) {
        if (!readLine(FLastReply))
            return false;
        if (!FLastReply.startsWith("+OK"))
            refused << number;
    }
    return true;
}
