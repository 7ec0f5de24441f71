#pragma once
// One snapshot of what an editor holds, taken in one step from a finished load: the only thing the
// message assembly reads of an editor, so that every rule of building, storing and sending is tested
// without a window.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TMailAttachment
{
    QString file;        // full path of the file to attach
    QString displayName; // the name the recipient sees (RFC 2231 encoded when needed)
    bool inlinePart = false;
    QString contentId;   // for inline parts referenced by "cid:"
};

struct TMailDocument
{
    enum class Format { Html, Plain, Both };

    QString html;              // the whole HTML document (empty in plain-text mode)
    QString plainText;         // the plain text (made from the HTML where the format asks for both)
    QStringList placedPictures; // local files the editor itself placed (inserted, pasted, background,
                                // parts written from the source message): the only files that may be
                                // embedded as pictures
    QString charset = QStringLiteral("utf-8");
    Format format = Format::Html;

    // Header fields as the user typed them.
    QString from;    // "Name <address>"
    int accountIndex = -1;
    QString to, cc, bcc, replyTo, subject;
    // An answer's thread headers ("<id>" and the "<id> <id>" chain); empty for a new message.
    QString inReplyTo, references;
    // The Message-ID to send under (without "<>"); empty: a new one. An editor keeps one over its tries,
    // so that a message that reached some recipients only is known again when it is sent once more.
    QString messageId;
    int priority = 3;          // 1 high, 3 normal, 5 low
    bool requestReceipt = false;
    bool sign = false, encrypt = false; // S/MIME: only for "Senden"
    bool packAttachments = false;
    QList<TMailAttachment> attachments;

    // The body's background picture (a placed local file or an address), empty for none.
    QString background;
    // "Verschlüsseln": the body is enciphered with this password into the framed text block. The
    // message then goes out as that plain text alone, whatever the format (no HTML in the clear).
    bool encryptBody = false;
    QString bodyPassword;

    // False when the snapshot could not be taken: never store or send such a document.
    bool valid = true;
};
