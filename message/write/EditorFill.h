#pragma once
// What an editor is filled with from an existing message (answer, answer to all, forward, a stored
// message opened again, a handed-over message file, a read receipt), worked out without a window. Parts
// of the source are written into the editor's own folder, so two editors never share a file.
#include "core/TextHtml.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A folder of one editor inside the private temp folder. Names of written files are the part's
// last path component made safe and unique; nothing there is ever overwritten.
class TEditorFolder
{
public:
    TEditorFolder() = default;
    TEditorFolder(const TEditorFolder &) = delete;
    TEditorFolder &operator=(const TEditorFolder &) = delete;

    // Made on first use; empty when it cannot be made.
    QString path();
    // Writes bytes under a safe unique form of name; the path, or empty on failure.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Copies a file in under a unique name (dragged or pasted files, the user's pictures).
    QString copyFile(const QString &source, const QString &name = QString());
    bool contains(const QString &file) const;

private:
    QString m_path;
};

struct TFillAttachment
{
    QString path;
    QString name;      // the name the part carried (RFC 2231/2047 decoded)
    QString contentId; // without angle brackets; empty for an ordinary attachment
};

struct TEditorFill
{
    bool ok = false;           // false: the source held no message
    QString fromAddress;       // the sender address to choose in the sender list
    QString to, cc, bcc, subject;
    QString inReplyTo, references; // an answer's thread headers, or those a stored answer kept
    QString messageId;         // a stored copy's own Message-ID ("<id>"), sent under again
    QString body;              // HTML page, or the inside of one (bodyIsPage false)
    bool plain = false;        // the editor goes to plain mode
    bool bodyIsText = false;   // body is the stored plain text itself, never read as markup
    bool htmlOnly = false;
    bool receipt = false;      // "Disposition-Notification-To" present
    int priority = 1;          // as the editor counts it: 0 low, 1 normal, 2 high
    QList<TFillAttachment> attachments;
    QStringList pictures;      // files written for cid: pictures of the body
    // A long quote waits in <template id=quoteTemplate> at its place in body, so that the editor takes
    // keys before the engine has laid it out; the editor moves it into the page after the load.
    QString quoteTemplate;
};

// The size of a quote's markup from which it comes in after the load.
constexpr qsizetype kQuoteTemplateFrom = 64 * 1024;

struct TReplyOptions
{
    int mode = 1;              // 1 answer, 2 answer to all, 3 forward, 4 answer with a template
    bool htmlPage = true;      // the source was shown as HTML (else as text: plain mode)
    bool availReplyTo = true;
    QString ownAddress;        // the sender account's address, left out of an answer to all
    QString firstLine;         // a filled template put in front of the quote (empty: the quote header)
};

// A stored message as it goes into a new one (attached, forwarded): without its Bcc field and the lines
// of a partly sent copy that say who got it (they name the Bcc readers too), which the stored copy of
// one's own mail keeps for the sender alone. The rest of the bytes stay as they are.
QByteArray WithoutBccField(const QByteArray &raw);

// The answer family.
TEditorFill FillReply(const QByteArray &raw, const TReplyOptions &options, TEditorFolder &folder);
// A stored message opened again: recipients, Bcc, subject, body and attachments as stored.
TEditorFill FillForEdit(const QByteArray &raw, TEditorFolder &folder);
// A message file handed over by another program: the first text part is the body, whatever its
// transfer encoding.
TEditorFill FillFromMessageFile(const QByteArray &raw, TEditorFolder &folder);
// The read receipt of a received message.
TEditorFill FillReadReceipt(const QByteArray &raw, const QString &receiptText);

// The header block in front of a quote; every value is escaped.
QString QuoteHeader(int mode, const QString &subject, const QDateTime &date, const QString &to, const QString &from,
                    const QString &cc);
// The "<<< name >>>" line of an attachment of an answered message, escaped.
QString AttachmentQuoteLine(const QString &name);

// The text of a message's HTML part as its charset says; empty when it has none.
QString MessageHtmlText(const QByteArray &raw);
