#pragma once
// The parsed message: a message's header lines, its raw body and the text and attachment parts taken
// out of its MIME tree. Header values are kept as they stand in the mail (not decoded); a message
// loaded from stored lines keeps its body as the raw bytes that followed the header.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

class TIdMessagePart
{
public:
    enum class Kind { Text, Attachment };

    explicit TIdMessagePart(Kind kind) : m_kind(kind) {}
    virtual ~TIdMessagePart() = default;
    TIdMessagePart(const TIdMessagePart &) = delete;
    TIdMessagePart &operator=(const TIdMessagePart &) = delete;

    Kind kind() const { return m_kind; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isAttachment() const { return m_kind == Kind::Attachment; }

    QString ContentType;
    QString ContentTransfer;
    QString ContentDisposition;
    QString ContentID;
    QString CharSet;
    int ParentPart = -1; // index of the container part, -1 = top level

private:
    Kind m_kind;
};

// A text part: its decoded bytes, still in the part's own charset.
class TIdText : public TIdMessagePart
{
public:
    TIdText() : TIdMessagePart(Kind::Text) {}
    QByteArray Body;
    // The body as text, read in the part's charset.
    QString bodyText() const;
};

// An attachment part: its data lie in a file of the private temp folder. FileName is the name the
// mail gives, reduced to a plain base name.
class TIdAttachment : public TIdMessagePart
{
public:
    TIdAttachment() : TIdMessagePart(Kind::Attachment) {}
    ~TIdAttachment() override;
    QString FileName;
    QString StoredPathName;
    // Whether the stored file is ours to delete when the part goes.
    bool FileIsTempFile = false;
};

class TIdMessage
{
public:
    using Header = QPair<QString, QString>;

    TIdMessage() = default;
    TIdMessage(const TIdMessage &) = delete;
    TIdMessage &operator=(const TIdMessage &) = delete;

    void Clear();

    // Header lines in their order; names compared without regard to case.
    QList<Header> Headers;
    QString header(const QString &name) const;
    void setHeader(const QString &name, const QString &value); // replaces the first, else appends
    void removeHeader(const QString &name);

    QString Subject() const { return header(QStringLiteral("Subject")); }
    QString From() const { return header(QStringLiteral("From")); }
    QString Recipients() const { return header(QStringLiteral("To")); }
    QString CCList() const { return header(QStringLiteral("Cc")); }
    QString Date() const { return header(QStringLiteral("Date")); }
    QString MsgId() const { return header(QStringLiteral("Message-ID")); }
    QString ContentType() const { return header(QStringLiteral("Content-Type")); }
    QString ContentTransferEncoding() const { return header(QStringLiteral("Content-Transfer-Encoding")); }

    QByteArray Body;
    // The body is still transfer-encoded as it came (loaded without decoding).
    bool IsEncoded = false;
    QString UID;
    // IMAP flags of the message as the server reported them.
    bool FlagSeen = false;
    bool FlagAnswered = false;
    bool FlagDeleted = false;
    bool FlagForwarded = false; // "$Forwarded"
    bool FlagFlagged = false;

    std::vector<std::unique_ptr<TIdMessagePart>> MessageParts;
    void removeAttachmentParts();
    int textPartCount() const;
    int attachmentPartCount() const;
};
