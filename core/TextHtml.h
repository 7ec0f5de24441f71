#pragma once
// Text, HTML and address routines shared by the viewer, the editor, the main window, the address
// book and the account dialogs. None keeps state; each returns new text or fills the caller's list.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

typedef struct _GMimeMessage GMimeMessage;

// ---- HTML text ----

// The replacement of one character in HTML pages made from plain text; the character itself
// when it has none.
QString EntityOf(QChar ch);
// '"', '&', '<', '>' as named entities, every other character below 32 or above 126 as "&#n;".
QString HTMLEncode(const QString &text);
// Quoted-printable bytes for a vCard or vCalendar value: "=", controls and 8-bit bytes as "=XX", no soft breaks.
QByteArray QuotedPrintableBytes(const QByteArray &bytes);
// "#RRGGBB" in upper-case hex.
QString ColorToHTML(const QColor &colour);
bool IsURL(const QString &text);
// The last two labels of the url's host ("https://www.mail.example.org/x" → "example.org").
QString UrlBaseDomain(const QString &url);
// Escapes every line of plain text for HTML and turns http:, https:, mailto: and ftp: words into links.
void TextToHTMLLinks(QStringList &lines);

// The editor's default font (option record, section "Font").
struct EditorFontData {
    QString name;
    int pointSize = 12;
    std::optional<QColor> colour; // none when "FontColorNew" is -1
};
EditorFontData EditorFont();
// A font family as a setting holds it: the name without the " [foundry]" that Qt's font lists add
// when two foundries offer the same family.
QString FontFamilyName(const QString &listed);
// "0.0em", "0.5em" or "1.0em" after "EMMarginTop"; an out-of-range value is reset to 0.
QString ParagraphSpacing();

QString BuildHTMLPage(const QString &body, const QString &unused = QString());
QString BuildHTMLPageCharset(const QString &body, const QString &unused = QString());
QString BuildHTMLPageFixed(const QString &body, const QString &charset);
// labels and values: subject, date, to, from, cc (the last line only when its value is not empty).
QString BuildHTMLReplyHeader(const QStringList &labels, const QStringList &values, bool rule);

// ---- addresses ----

// One address of an address list: display name and address.
struct MailAddress {
    QString name;
    QString address;
    // '"name" <address>' with a name, else the address.
    QString text() const;
};
using MailAddressList = QList<MailAddress>;

// Parses an address list (RFC 5322, encoded words decoded) into its mailboxes; groups are flattened.
MailAddressList ParseAddressList(const QString &text);
// The one writer of address lists (recipient lines, distribution lists): a mailbox as "name <address>",
// the name in double quotes (with \ and " escaped) when it holds a character a bare name may not; the
// mailboxes joined by ", ". ParseAddressList reads the text back into the same list.
QString FormatMailbox(const MailAddress &item);
QString FormatAddressList(const MailAddressList &list);
// Two addresses are the same when their whole texts match, ignoring case.
bool SameMailAddress(const QString &a, const QString &b);

QString StripAngleBrackets(const QString &text);
QString AddressNamePart(const QString &text);
QString JoinNameAddress(const QString &name, const QString &address);
QString AddressLocalPart(const QString &text);
QString AddressUserName(const QString &text);
QString AddressDomain(const QString &text);
QString AddressAtDomain(const QString &text);
QString FormatAddressItem(const MailAddress &item);
QString FormatAddressText(const QString &text);
QString JoinAddressList(const QStringList &lines);
QString NormalizeAddressList(const QStringList &lines);
QString DisplayNameDecoded(const QString &text, bool nameOnly);
// Decodes the MIME encoded words of a header value; the charset comes from the value itself. Words
// labelled Latin-1 or ASCII are read as Windows-1252, as bodies with those labels are.
QString DecodeHeaderValue(const QString &text);
// A header value as GMime decoded it (UTF-8, may be null), its Latin-1 words read as Windows-1252.
QString DecodedHeaderText(const char *utf8);
// A header value as the bytes of the mail: bytes that form valid UTF-8 are read as UTF-8, others in the
// system code page; then encoded words are decoded.
QString HeaderBytesToText(const QByteArray &raw);
// The bytes that stand for a header value held as text: the code page bytes when every character has
// one (a value read from a mail comes back byte for byte), else UTF-8.
QByteArray HeaderTextToBytes(const QString &text);
QString AddressToMailtoLink(const MailAddress &item);
QString AddressToMailtoLinkPlain(const QString &text);
QString AddressListToLinks(const MailAddressList &list);
QChar AddressSortChar(const MailAddress &item);
bool IsInvalidMailAddress(const QString &text);
// Splits a mailto: url into address, subject and body (percent-escapes decoded). Nothing is set
// when the url holds no "mailto:".
void ParseMailtoURL(const QString &url, QString &address, QString &subject, QString &body);
QString GuidText(bool strip);

// ---- reply text ----

// toTab: leading '>' become TAB, one for one; else leading TABs become '>'.
QString ConvertQuoteMarkers(const QString &text, bool toTab);
// Wraps every line at width except quoted lines and lines with an unbroken "http://" or "https://"
// link; every
// output line ends with CR LF.
QString WrapMessageText(const QString &text, int width);

// ---- raw message text ----

// Loads a message from raw text (8-bit code page). The caller owns the message (g_object_unref).
bool LoadMessageFromText(const QString &text, GMimeMessage *&message);
// Appends text to lines and reloads them prepared for a loader that ends at a lone "." line.
void PrepareMessageLines(const QString &text, QStringList &lines);
