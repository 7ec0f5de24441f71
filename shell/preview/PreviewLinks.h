#pragma once
// What the preview does with a link: the program's own notice pages and their marker links, the test of
// a web link against the sender's domain with the user's white list of addresses, and the mail links the
// preview hands to the editor. No widgets here.
#include <QString>
#include <QStringList>
#include <QUrl>

// The built-in notice pages of the preview.
enum class PreviewNotice { None, Encrypted, MissingOnServer, Offline, FetchFailed };

// A marker link acts only while its own notice page is shown, and carries a token made once per run, so
// the same address in a mail does nothing.
QString NoticeMarkerUrl(PreviewNotice kind);
// The notice whose marker the address carries (None for every other address).
PreviewNotice NoticeOfMarkerUrl(const QUrl &url);
// The whole page; English when the interface language is not German.
// detail: the reason shown with FetchFailed (escaped here).
QString NoticePage(PreviewNotice kind, bool english = false, const QString &detail = {});

// The text after the at sign of an address, without a closing ">".
QString LinkSenderDomain(const QString &senderAddress);
// Scheme and host in lower case, a default port and a lone trailing "/" dropped.
QString NormalizeLinkUrl(const QUrl &url);
// True when the link's host is the domain or lies below it ("a.b" for "b", never "b.evil" for "b").
bool LinkHostMatchesDomain(const QUrl &url, const QString &domain);

// "WhiteList Domain.txt" of the mail folder: one normalised address a line; an entry matches a whole
// line (case-insensitive). A missing file counts as empty.
class TLinkWhiteList
{
public:
    explicit TLinkWhiteList(const QString &file) : m_file(file) {}
    bool contains(const QString &normalizedUrl) const;
    bool add(const QString &normalizedUrl);

private:
    QString m_file;
};

enum class LinkDecision { Refuse, Open, Ask };
// http and https only: open when the host belongs to the sender's domain or the address is white-listed,
// else ask; every other scheme is refused.
LinkDecision DecideWebLink(const QUrl &url, const QString &senderAddress, const TLinkWhiteList &whiteList);
// The detail text of the question for a link of another domain.
QString LinkQuestionDetail(const QString &senderAddress, const QUrl &url);

// A mail link of the message as the editor gets it: "mailto:" with the addresses and only the subject,
// body, cc and bcc fields (nothing that names a file). Empty when it is no mail link.
QString SafeMailtoText(const QUrl &url);
// A header address as a mail link of that address alone.
QString MailtoForAddress(const QString &address);

// A text (decrypted or decoded from a mail) as a page: every character escaped, lines joined by <BR>.
QString EscapedTextPage(const QString &text);

// Zoom of the previews in percent, within what the browser takes (25 to 500).
inline constexpr int kMinZoom = 25;
inline constexpr int kMaxZoom = 500;
int BoundedZoom(int percent);
// The zoom button: +25, back to 100 outside 100 to 150.
int NextButtonZoom(int percent);
