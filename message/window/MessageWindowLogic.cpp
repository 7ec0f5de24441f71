/*
 * Supplies the message windows with logic that needs no widgets: references to stored messages,
 * header lines with links, address lists, subject search texts and the plain text page. A
 * reference made by MakeMessageRef is checked again by ResolveMessageRef before use, since the
 * folder may have changed in between. The header functions write links such as "#to1", and
 * AddressOfHeaderLink turns them back into an address, so both sides must agree on the kinds and
 * the counting from 0.
 */
#include "message/window/MessageWindowLogic.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "store/MailFolder.h"

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The name, or the address when there is none, is escaped because it comes from the message; the
// token goes in as it is, so callers must pass one that is fit for an attribute.
QString linkOf(const MailAddress &a, const QString &token)
{
    const QString shown = a.name.isEmpty() ? a.address : a.name;
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(token, escaped(shown));
}

} // namespace

TMessageRef MakeMessageRef(TTreeNode *node, qint32 position, const QString &account)
{
    TMessageRef ref;
    ref.account = account;
    TOrdnerData *data = OrdnerDataOf(node);
    // Without folder data or with a negative position the reference carries the account alone.
    if (!data || position < 0)
        return ref;
    ref.folderFile = data->sFileName;
    ref.position = position;
    // Records the folder's state at this moment; the position is trusted later only while this
    // number is unchanged.
    ref.generation = FolderGeneration(data);
    return ref;
}

// Returns the folder's node only if the reference still holds: the folder is found by its file
// name, its generation is the recorded one, and a record that is not empty can be read at the
// position. Otherwise the result is null.
TTreeNode *ResolveMessageRef(const TMessageRef &ref)
{
    if (!ref.isStored() || !FolderTree)
        return nullptr;
    TTreeNode *node = FindNodeByFileName(FolderTree, ref.folderFile, false);
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || FolderGeneration(data) != ref.generation)
        return nullptr;
    const auto record = ReadMailToStream(data, ref.position, false);
    if (!record || record->isEmpty())
        return nullptr;
    return node;
}

QString HeaderLinkList(const MailAddressList &list, const QString &kind)
{
    QStringList parts;
    // The position in the list becomes part of the link: the second recipient gets "#to1".
    for (qsizetype i = 0; i < list.size(); ++i)
        parts << linkOf(list.at(i), QStringLiteral("#%1%2").arg(kind).arg(i));
    return parts.join(QStringLiteral(", "));
}

QString HeaderFromText(const MailAddressList &from)
{
    // Shows the first sender only, so its link is "#from0"; mid keeps that position valid for the
    // full list too.
    return from.isEmpty() ? QString() : HeaderLinkList(from.mid(0, 1), QStringLiteral("from"));
}

QString HeaderDateLabel(bool accountFolder, bool selectedIsSentLike)
{
    return (!accountFolder || selectedIsSentLike) ? QStringLiteral("     Datum: ") : QStringLiteral("     Gesendet: ");
}

QString HeaderRecipientsLine(const MailAddressList &to, const QString &dateText, const QString &anchor)
{
    QString date = escaped(dateText);
    // Done after the escaping, which would otherwise turn the "&" of "&nbsp;" into text. The date
    // then does not break across lines.
    date.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    if (to.isEmpty())
        return date;
    return QStringLiteral("<a href=\"%1\">Empfänger</a> : ").arg(escaped(anchor)) + HeaderLinkList(to, QStringLiteral("to"))
        + date;
}

QString HeaderCopyLine(const MailAddressList &cc)
{
    return QStringLiteral("Kopie: ") + HeaderLinkList(cc, QStringLiteral("cc"));
}

// Takes "#to1" apart into the prefix "#to" and the number 1 and returns the second recipient. A
// link of another kind, without a number or beyond the list's end gives an empty address, so the
// lists must be the ones the header was built from.
MailAddress AddressOfHeaderLink(const QString &link, const MailAddressList &from, const MailAddressList &to,
                                const MailAddressList &cc)
{
    const struct {
        const char *kind;
        const MailAddressList *list;
    } kinds[] = {{"#from", &from}, {"#to", &to}, {"#cc", &cc}};
    for (const auto &k : kinds) {
        const QString prefix = QLatin1String(k.kind);
        if (!link.startsWith(prefix))
            continue;
        bool ok = false;
        const int index = link.mid(prefix.size()).toInt(&ok);
        if (ok && index >= 0 && index < k.list->size())
            return k.list->at(index);
    }
    return {};
}

QStringList ReceiversMenuCaptions(const MailAddressList &to)
{
    QStringList captions;
    for (const MailAddress &a : to) {
        // Stops at 26 entries; further recipients get no caption.
        if (captions.size() == 26)
            break;
        captions << (a.name.isEmpty() ? a.address : a.name + QStringLiteral(" <") + a.address + QLatin1Char('>'));
    }
    return captions;
}

QString ReceiverMailto(const QString &caption)
{
    QString text = caption;
    // Menu texts use "&" to mark the shortcut letter, so it is taken out before the caption
    // becomes an address.
    text.remove(QLatin1Char('&'));
    return QStringLiteral("mailto:") + text;
}

QStringList ActionAddresses(const QString &text)
{
    QStringList out;
    for (const MailAddress &a : ParseAddressList(text))
        if (!a.address.trimmed().isEmpty())
            out << a.address.trimmed();
    return out;
}

QStringList JunkDomains(const QString &text)
{
    QStringList out;
    for (const QString &address : ActionAddresses(text)) {
        const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
        // An address without "@", or with nothing after it, has no domain and is skipped.
        if (at < 0 || at + 1 >= address.size())
            continue;
        // The "@" stays in front and the case is dropped: "x@Firma" gives "@firma".
        out << address.mid(at).toLower();
    }
    return out;
}

QString RemoveSubjectPrefix(const QString &prefix, const QString &subject)
{
    // An empty prefix is found at position 0 every time, so the loop below would not end.
    if (prefix.isEmpty())
        return subject;
    QString s = subject;
    qsizetype at;
    // Searches again from the start after each removal, in any case and at any place in the
    // subject. With the prefix "Re:", "Re: RE: Plan" loses both and keeps the blanks around them.
    while ((at = s.toLower().indexOf(prefix.toLower())) >= 0)
        s.remove(at, prefix.size());
    return s;
}

QString SubjectSearchText(const QString &subject)
{
    QString s = subject;
    for (QStringView prefix : ReplyPrefixes)
        s = RemoveSubjectPrefix(prefix.toString(), s);
    // Trimmed last, because the removed prefixes leave their blanks behind.
    return s.trimmed();
}

QString PlainTextPage(const QString &text)
{
    // Escaping comes first, or the inserted tags would be escaped as well. CRLF is reduced to LF
    // before the breaks are made, so one line end gives one "<BR>" and no stray carriage return.
    QString body = escaped(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + body + QStringLiteral("</body></html>");
}

// Replaces the whole set in place; code that holds the reference from MessageWindowServices sees
// the new one.
void SetMessageWindowServices(TMessageWindowServices services)
{
    MessageWindowServices() = std::move(services);
}

// Created at first use, so it can be called before any services were set and then returns a
// default set.
TMessageWindowServices &MessageWindowServices()
{
    static TMessageWindowServices services;
    return services;
}
