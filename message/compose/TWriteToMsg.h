#pragma once
// The MIME builder: one editor document becomes one message. Headless; the editor hands a snapshot.
//
// What leaves the disk: only the pictures the editor placed itself (TMailDocument::placedPictures) and
// the draft-pictures folder of the mail folder are embedded (MayEmbedLocalFile); any other local
// address in the HTML is dropped from an outgoing message, never read.
// Header values never carry CR, LF or NUL; Bcc is kept apart for the envelope and appears only as the
// first line of a stored copy. Text parts are converted to the document's charset here; characters the
// charset cannot hold become numeric references in HTML and a warning for plain text.
#include "message/compose/MailDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TBuildTarget {
    Outbox, // a later send: inline pictures, Message-ID, Bcc line first
    Drafts, // pictures stay local (copied into the draft-pictures folder), no Message-ID
    Send,   // "Senden": as Outbox; the file goes to the sending library, which takes Bcc out of the wire
};

struct TBuildResult
{
    bool ok = false;
    QString error;          // German text for the user when !ok
    QByteArray message;     // the whole message, CR LF; first line "Bcc: ..." (possibly empty); empty when
                            // built into a file
    QStringList to, cc, bcc; // bare addresses of the envelope (RCPT TO = to + cc + bcc)
    QStringList warnings;   // e.g. characters the plain-text charset cannot hold
    bool hasAttachments = false; // status bit 8 of the stored copy
    QStringList tempFiles;  // files made for this build (a packed ZIP): the caller registers them
    QString html;           // the HTML as built (cid: or draft-picture addresses), for the caller's view
    int inlineParts = 0;

    // The message without its Bcc line: what may go over the wire.
    QByteArray wire() const;
};

class TWriteToMsg
{
public:
    TWriteToMsg() = default;

    // Builds the message; ok false (and error) when it cannot be built, nothing half-built is kept.
    // Safe on a worker thread when the document names its sender (accountIndex -1, from set).
    TBuildResult BuildMessage(const TMailDocument &doc, TBuildTarget target) const;
    // The same written into the file (owner-only) instead of TBuildResult::message.
    TBuildResult BuildMessageToFile(const TMailDocument &doc, TBuildTarget target, const QString &path) const;

private:
    TBuildResult build(const TMailDocument &doc, TBuildTarget target, const QString &path) const;
};

// The one decision which local file may be embedded: a file the editor placed, or one inside the
// draft-pictures folder. Paths are compared after resolving links and "..".
bool MayEmbedLocalFile(const TMailDocument &doc, const QString &path);
// A new Message-ID (without "<>") in the sender's domain.
QString NewMessageId(const QString &senderAddress);
// The draft-pictures folder inside the current user's mail folder (created on request).
QString DraftPicturesFolder(bool create = false);

// Content type by file extension (with its dot), "application/octet-stream" for any other.
QString GetContentTypeByExt(const QString &extension);

// True when a line (split at CR/LF) is longer than 1000 characters.
bool HasLongLines(const QString &text);
// Wraps lines longer than 1000 characters after TAB, blank, "-" or "."; lines without such a
// character stay long.
QString WrapLongLines(const QString &text);

// Header value with CR, LF and NUL (and other C0 controls but TAB) turned into blanks.
QString CleanHeaderValue(const QString &value);

// The text converted to the MIME charset; characters it cannot hold become "&#N;" (html) or "?"
// with the character listed in unrepresentable. The charset name must be known to iconv.
QByteArray EncodeToCharset(const QString &text, const QString &charset, bool html, QStringList *unrepresentable = nullptr,
                           bool *known = nullptr);
