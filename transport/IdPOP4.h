#pragma once
// The POP3 client of the receive run, the account test and the account dialogs.
#include "core/unitGlobal.h"
#include "transport/MailClient.h"
#include "transport/RawMessage.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <functional>

enum TIdPOP3AuthenticationType { patUserPass = 0, patAPOP = 1 };

class TIdPOP4 : public TMailClient
{
public:
    ~TIdPOP4() override;

    TIdPOP3AuthenticationType AuthType = patUserPass;

    // Turn the values into host, port, TLS mode and login type; neither connects.
    void SetupConnection(const QString &host, const QString &user, const QString &password, quint16 port,
                         bool apop, TProtocolLog *log);
    // From the account table (Konten); the port field empty or not a number means 110.
    void SetupFromAccount(int accountIndex, TProtocolLog *log);
    void SetupFromAccount(const TKonto &account, TProtocolLog *log);

    // Connects, reads the greeting, upgrades as the TLS mode says and, when asked, logs in.
    bool Connect(bool login = true);
    // QUIT and close.
    void Disconnect();

    int CheckMessages(); // STAT: number of messages, -1 on error
    // LIST and UIDL: message number to size or unique id. What the parsed answer keeps counts against
    // Limits.MaxKept; past it the answer is refused and the connection dropped, nothing kept.
    bool ListSizes(QHash<int, qint64> &sizes);
    bool UIDL(QHash<int, QByteArray> &ids);
    bool RetrieveTop(int number, TRawMessage &msg, int lineCount);
    // The message as lines, exactly as the server sent them (dot-unstuffed).
    bool RetrieveToList(int number, QList<QByteArray> &list);
    bool RetrieveRaw(int number, QByteArray &raw);
    bool Delete(int number);
    // Pipelining: commands (several joined by CR LF) go out without waiting, its multi-line answer (RETR, TOP) is read later,
    // in the order sent. False from the read when the server refused (the connection stays usable)
    // or the connection failed (Connected() tells which).
    bool SendCommand(const QByteArray &cmd);
    bool ReadMultiLineReply(QByteArray &data);
    // CAPA: the capability lines; false when the server has no CAPA.
    bool Capabilities(QList<QByteArray> &caps);
    // DELE for each number; with pipelined, all commands go out in one write before the replies are
    // read. The numbers the server refused go into refused. False when the connection failed.
    bool DeleteMany(const QList<int> &numbers, bool pipelined, QList<int> &refused);

private:
    bool command(const QByteArray &cmd, const QByteArray &masked = QByteArray());
    bool readMultiLine(QByteArray &data);
    // A multi-line answer line by line: take parses each line and gives the bytes it keeps in memory.
    bool readListing(const std::function<qint64(const QByteArray &line)> &take);
    bool tooLarge(qint64 bound);
    // The same for a message: the bytes as they came, dot-unstuffed, scanned in blocks.
    bool readMessageBlock(QByteArray &data);
    QByteArray FTimestamp;
};
