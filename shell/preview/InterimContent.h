#pragma once
// What the light interim view shows of a message while the browser parts still load: the header lines
// as the preview's header has them, the names of the attachments and the page the preview would show
// (text or HTML), rich text of our own. Pictures come only from the message's own inline parts; a page
// too large to lay out quickly is reduced to its text.
#include <QString>
#include <QStringList>

class THeadersData;

struct TInterimContent {
    bool valid = false;      // false: nothing to show (no message, or no local copy yet)
    QString from;            // "Name <address>", comma-separated
    QString letterSource;    // the sender's name (or address) for the letter picture
    QString subject;
    QString recipients;      // "Empfänger: …", empty without recipients
    QString date;            // "Datum: …" / "Gesendet: …" for a mailbox message
    QString cc;              // "Kopie: …", empty without copies
    QStringList attachments; // display names
    QString html;            // the page as rich text; empty when plainText holds it
    QString plainText;
    QString pictureFolder;   // the message's folder of inline pictures, with a trailing "/"
};

// Pages larger than this (in characters) are shown as their text.
inline constexpr qsizetype kInterimRichLimit = 300 * 1024;

// Reads the message from its record when needed; imapFolder chooses the date's caption.
TInterimContent BuildInterimContent(THeadersData *item, bool imapFolder, bool firstShowPlain);

// The text of an HTML page: head, styles and scripts left out, block ends as line breaks, the common
// entities decoded.
QString InterimHtmlToText(const QString &html);
