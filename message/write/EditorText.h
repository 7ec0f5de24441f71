#pragma once
// Text rules of the mail editor that need no window: mail links, recipient lists, subject prefixes,
// font sizes, the charset table and the program's hand-over folder.
#include "core/TextHtml.h"

#include <QList>
#include <QString>
#include <QStringList>

// The fields of a "mailto:" link (RFC 6068), each percent-decoded exactly once.
struct TMailtoFields
{
    bool valid = false;
    QString to, cc, bcc, subject, body;
};
TMailtoFields ParseMailtoLink(const QString &url);

// Plain text as the inside of an HTML body: escaped, every line break a "<BR>".
QString PlainTextToHtml(const QString &text);
// A header value typed or decoded: CR, LF and NUL become blanks, ends trimmed.
QString CleanHeaderLine(const QString &text);

// One formatter for address lists: a name holding a special character (RFC 5322) is quoted with
// '"' and '\' escaped; umlauts stay as they are. Entries are joined with ", ".
QString FormatRecipient(const MailAddress &address);
QString FormatRecipientList(const MailAddressList &list);
// Appends the entry when no address of the list equals its address (whole addresses, case ignored).
QString AddRecipientToText(const QString &text, const MailAddress &entry);
// The list without the entries whose address equals one of the given ones (case ignored).
MailAddressList WithoutAddresses(const MailAddressList &list, const QStringList &addresses);

// "Re: " or "Fw: " in front unless the subject holds the prefix anywhere (case-sensitive).
// mode: 1 answer, 2 answer to all, 3 forward, 4 answer with a template.
QString ReplySubject(int mode, const QString &subject);

// The HTML font size of a typed or chosen size: 8→1, 10→2, 18→4, 24→5, 36→6, 48→7, else 3.
int HtmlFontSize(const QString &text);

struct TCharsetEntry
{
    QString display;
    QString mime;
    int group; // separators between groups
};
const QList<TCharsetEntry> &EditorCharsets();
// The charset of new bodies and built messages, shared by every editor.
QString EditorCharset();
void SetEditorCharset(const QString &mime);

// The folder other parts of the program put the files they hand to an editor in; such a file is the
// only kind the editor deletes after reading it.
QString HandOverFolder();
// Deletes the file only when it lies in the hand-over folder; true when deleted.
bool DeleteHandOverFile(const QString &path);

// The To text holds an entry whose address fails the syntax check, or whose display name holds a ","
// although the text has no double quote (the comma would split it).
bool HasBadAddress(const QString &text);
// An entry of the address list that cannot go out as typed, or empty: an address without its domain
// ("dave" for "dave@beispiel.de"), which a mail server takes as one of its own domain, a stranger's; or,
// when the list reads fewer addresses than the text has "@" outside quotes, the whole text, since an
// entry the parser cannot read ("Hans Muster hans@beispiel.de") would reach nobody.
QString FirstUnsendableEntry(const QString &text);
