/*
 * Turns what the user typed or a link carried into header and body text, and checks recipients
 * before sending. Link parts are split first, decoded once and then stripped of line breaks;
 * recipient text is read with ParseAddressList and written with FormatRecipient, so names that
 * need quotes get them. The charset is one value shared by all callers, and the hand-over
 * functions work on one subfolder of the private temp folder.
 */
#include "message/write/EditorText.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QString decodeOnce(const QString &text)
{
    // Percent-escapes only: "+" stays a plus (a mail link is no form), "%2540" becomes "%40".
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// Blank values add nothing, so an empty part of a link leaves no stray comma in the list.
void appendList(QString &target, const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    if (!target.isEmpty())
        target += QStringLiteral(", ");
    target += value.trimmed();
}

QString &editorCharset()
{
    static QString charset = QStringLiteral("utf-8");
    return charset;
}

} // namespace

TMailtoFields ParseMailtoLink(const QString &url)
{
    TMailtoFields out;
    const QString text = url.trimmed();
    if (!text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return out;
    out.valid = true;
    // 7 is the length of "mailto:". Only the first "?" ends the address part; a later one belongs
    // to a field.
    const QString rest = text.mid(7);
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    appendList(out.to, decodeOnce(q < 0 ? rest : rest.left(q)));
    if (q < 0)
        return out;
    // Splitting comes before decoding, so an escaped "&" (%26) stays inside its value and starts
    // no new field.
    const QStringList fields = rest.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &field : fields) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        const QString name = decodeOnce(eq < 0 ? field : field.left(eq)).toLower();
        const QString value = eq < 0 ? QString() : decodeOnce(field.mid(eq + 1));
        if (name == QLatin1String("to"))
            appendList(out.to, value);
        else if (name == QLatin1String("cc"))
            appendList(out.cc, value);
        else if (name == QLatin1String("bcc"))
            appendList(out.bcc, value);
        else if (name == QLatin1String("subject") && out.subject.isEmpty())
            out.subject = CleanHeaderLine(value);
        else if (name == QLatin1String("body") && out.body.isEmpty())
            out.body = value;
    }
    // A decoded %0D%0A would otherwise begin a new header line inside the address field.
    out.to = CleanHeaderLine(out.to);
    out.cc = CleanHeaderLine(out.cc);
    out.bcc = CleanHeaderLine(out.bcc);
    return out;
}

QString PlainTextToHtml(const QString &text)
{
    QString t = text;
    // CR LF goes first; replacing the single CR before it would turn one line break into two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Escaping must come before the "<BR>" tags go in, or they would be escaped as well and show
    // as text.
    QString out = t.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<BR>\r\n"));
    return out;
}

QString CleanHeaderLine(const QString &text)
{
    QString t = text;
    for (QChar &c : t)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    return t.trimmed();
}

QString FormatRecipient(const MailAddress &address)
{
    const QString name = CleanHeaderLine(address.name);
    const QString addr = CleanHeaderLine(address.address);
    if (name.isEmpty() || name == addr)
        return addr;
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool quote = false;
    for (QChar c : name)
        quote = quote || specials.contains(c);
    QString shown = name;
    if (quote) {
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // added for a quote would be doubled too. The name Max "M" becomes "Max \"M\"" with its
        // outer quotes.
        shown.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        shown.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        shown = QLatin1Char('"') + shown + QLatin1Char('"');
    }
    return shown + QStringLiteral(" <") + addr + QLatin1Char('>');
}

QString FormatRecipientList(const MailAddressList &list)
{
    QStringList parts;
    // An entry with a name but no address is dropped, since it could reach nobody.
    for (const MailAddress &a : list)
        if (!a.address.trimmed().isEmpty())
            parts << FormatRecipient(a);
    return parts.join(QStringLiteral(", "));
}

QString AddRecipientToText(const QString &text, const MailAddress &entry)
{
    const QString wanted = entry.address.trimmed();
    if (wanted.isEmpty())
        return text;
    for (const MailAddress &a : ParseAddressList(text))
        if (a.address.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return text;
    QString out = text.trimmed();
    while (out.endsWith(QLatin1Char(',')) || out.endsWith(QLatin1Char(';')))
        out.chop(1);
    if (!out.trimmed().isEmpty())
        out = out.trimmed() + QStringLiteral(", ");
    return out + FormatRecipient(entry);
}

MailAddressList WithoutAddresses(const MailAddressList &list, const QStringList &addresses)
{
    MailAddressList out;
    for (const MailAddress &a : list) {
        bool own = false;
        // An empty string in the drop list is skipped; it would otherwise remove entries that have
        // no address.
        for (const QString &drop : addresses)
            own = own || (!drop.isEmpty() && a.address.compare(drop, Qt::CaseInsensitive) == 0);
        if (!own)
            out << a;
    }
    return out;
}

QString ReplySubject(int mode, const QString &subject)
{
    const QString prefix = mode == 3 ? QStringLiteral("Fw: ") : QStringLiteral("Re: ");
    const QString clean = CleanHeaderLine(subject);
    // "AW: Re: Plan" stays as it is for an answer, while "RE: Plan" becomes "Re: RE: Plan".
    return clean.contains(prefix) ? clean : prefix + clean;
}

int HtmlFontSize(const QString &text)
{
    // Text that is no number converts to 0 and ends at the default 3, as does an unlisted size
    // such as 12.
    switch (text.trimmed().toInt()) {
    case 8: return 1;
    case 10: return 2;
    case 18: return 4;
    case 24: return 5;
    case 36: return 6;
    case 48: return 7;
    default: return 3;
    }
}

const QList<TCharsetEntry> &EditorCharsets()
{
    static const QList<TCharsetEntry> table = {
        {QStringLiteral("Unicode (UTF-8)"), QStringLiteral("UTF-8"), 0},
        {QStringLiteral("UniCode (UTF-7)"), QStringLiteral("UTF-7"), 0},
        {QStringLiteral("Westeuropa (ISO-8859-1)"), QStringLiteral("ISO-8859-1"), 1},
        {QStringLiteral("Mitteleuropa (ISO-8859-2)"), QStringLiteral("ISO-8859-2"), 1},
        {QStringLiteral("Latein 9 (ISO-8859-15)"), QStringLiteral("ISO-8859-15"), 1},
        {QStringLiteral("Kyrillisch (WINDOWS-1251)"), QStringLiteral("WINDOWS-1251"), 2},
        {QStringLiteral("Westeuropa (WINDOWS-1252)"), QStringLiteral("WINDOWS-1252"), 2},
        {QStringLiteral("Griechen (WINDOWS-1253)"), QStringLiteral("WINDOWS-1253"), 2},
        {QStringLiteral("Thailand (WINDOWS-874)"), QStringLiteral("WINDOWS-874"), 2},
        {QStringLiteral("Türkei (WINDOWS-1254)"), QStringLiteral("WINDOWS-1254"), 2},
        {QStringLiteral("Balten (WINDOWS-1257)"), QStringLiteral("WINDOWS-1257"), 2},
        {QStringLiteral("Vietnam (WINDOWS-1258)"), QStringLiteral("WINDOWS-1258"), 2},
        {QStringLiteral("US-ASC (US-ASC-II)"), QStringLiteral("US-ASCII"), 3},
        {QStringLiteral("Kyrillisch (KOI8-R)"), QStringLiteral("KOI8-R"), 3},
    };
    return table;
}

QString EditorCharset()
{
    return editorCharset();
}

void SetEditorCharset(const QString &mime)
{
    // An empty name restores utf-8, so readers of the charset do not get an empty one.
    editorCharset() = mime.isEmpty() ? QStringLiteral("utf-8") : mime;
}

// Empty when there is no private temp folder; callers must check for that. Otherwise each call
// creates the folder if needed and limits it to its owner again.
QString HandOverFolder()
{
    const QString root = Platform::privateTempFolder();
    if (root.isEmpty())
        return QString();
    const QString folder = root + QStringLiteral("/handover");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool DeleteHandOverFile(const QString &path)
{
    const QString folder = HandOverFolder();
    if (path.isEmpty() || folder.isEmpty() || !Platform::isInsideFolder(path, folder))
        return false;
    // isFile() follows a link to its target, so links are turned away by a test of their own;
    // directories fail the second test.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    return QFile::remove(path);
}

QString FirstUnsendableEntry(const QString &text)
{
    const MailAddressList list = ParseAddressList(text);
    qsizetype read = 0;
    for (const MailAddress &a : list) {
        const QString address = a.address.trimmed();
        // The last "@" must have text on both sides: "dave" gives -1, "@x.de" gives 0 and "dave@"
        // gives the last index. Each of them is returned as the faulty entry.
        const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
        if (at <= 0 || at == address.size() - 1)
            return address;
        // An "@" in a name the parser took ("bob@x.de <bob@x.de>", a comment) is read too.
        read += address.count(QLatin1Char('@')) + a.name.count(QLatin1Char('@'));
    }
    qsizetype typed = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('@') && !quoted)
            ++typed;
    }
    return typed > read ? text.trimmed() : QString();
}

bool HasBadAddress(const QString &text)
{
    const MailAddressList list = ParseAddressList(text);
    // Text from which no address can be read is bad, but a blank field is not; whether a recipient
    // is required is left to the caller.
    if (list.isEmpty())
        return !text.trimmed().isEmpty();
    for (const MailAddress &a : list) {
        if (IsInvalidMailAddress(a.address))
            return true;
        if (a.name.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
            return true;
    }
    return false;
}
