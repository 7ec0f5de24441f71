#pragma once
// The hand-over files of the companion libraries: small UTF-8 XML files, one root element, one child
// element per field holding its value as text, written just before a library call. The library answers
// by copy-data to the window the file names (ihwnd, iclassname) with the file's reply code (idwdata).
//
// Beyond the fields every file has, a send connection file also carries what sending needs and the
// account record holds apart from the receive login: the SMTP TLS flag, whether and how to log in, and
// the protocol file of the send.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TKonto;
class TTreeNode;

// Reply codes (idwdata) of the companion libraries.
inline constexpr int kReplyWriteSend = 100; // CD_WRITESENDRESULT, editor send
inline constexpr int kReplyOutbox = 101;    // CD_OUTBOXRESULT, outbox send
inline constexpr int kReplyArchive = 104;
inline constexpr int kReplySmime = 105;     // CD_SMIMERESULT
inline constexpr int kReplyOtherAccount = 111;
inline constexpr int kReplyIdle = 121;      // CD_IMAPIDLE

// One hand-over file as the writer fills it: root name and the fields in their order.
struct THandOverFile
{
    QString root;
    QList<QPair<QString, QString>> fields;
    void add(const QString &name, const QString &value) { fields.append({name, value}); }
    void add(const QString &name, bool value) { add(name, QString::fromLatin1(value ? "true" : "false")); }
};

// Writes the file (UTF-8, XML 1.0); the file keeps the owner-only mode it was created with. Throws
// std::runtime_error when it cannot be written, so the caller does not call the library.
void WriteHandOverFile(const QString &path, const THandOverFile &file);
// Reads a hand-over file: field name -> text; the root's name under "" . Empty when unreadable.
QMap<QString, QString> ReadHandOverFile(const QString &path);

// "Tolvar " + the program version.
QString SharpVersionText();

// The connection file ("SourceConnect" for a send, "DestConnect" for an IMAP transfer).
THandOverFile SharpConnectionXml(const QString &root, const TKonto &account, quintptr window,
                                 const QString &windowClass, const QString &host, const QString &port, int replyCode);
void SharpWriteConnectionXml(const QString &path, const QString &root, const TKonto &account, quintptr window,
                             const QString &windowClass, const QString &host, const QString &port, int replyCode);

// The message file of the editor (root "SourceMessage").
struct TSharpEditorMessage
{
    QString subject, from, to, cc, bcc, bodyPlain, bodyHtml, attachments;
    int priority = 3;
    QString replyTo, dispoNotify;
    bool sign = false, encrypt = false;
    QString mboxSent, imapHost, imapPort, messageFile;
};
void SharpWriteMessageXml(const QString &path, const TSharpEditorMessage &message);

// The message file of a stored message (root "SourceMessage"): priority, reply-to, read receipt, sign,
// encrypt, the sent mailbox, the stored copy and the record position in the outbox.
struct TSharpStoredMessage
{
    int priority = 1;
    QString replyTo, dispoNotify;
    bool sign = false, encrypt = false;
    QString mboxSent, imapHost, imapPort, messageFile;
    qint32 filePos = -1;
};
void SMIMEWriteStoredMessageXml(const QString &path, const TSharpStoredMessage &message);

// The mailbox file (root "SourceImap"): sourceName/targetName are server mailbox names (empty: none).
void SharpWriteMailboxXml(const QString &path, const QString &sourceName, const QString &targetName, bool archive,
                          bool move, bool parseUid, const QString &uidsOrFiles);

// The IDLE file (root "SourceIdle").
void SharpWriteIdleXml(const QString &path, const TKonto &account, quintptr window, const QString &windowClass);
