// IMAP transfers of the companion library: local message files appended to another account's mailbox,
// and messages copied or moved on the server (also into the account's archive mailbox). Before it
// returns, the library tells the reply window what it did (copy-data with the file's reply code):
// sub-code 2 with the UIDs that really left the source (";"-joined), sub-code 3 with the files
// that were stored, 12 with an error text.
#include "platform/CodePage.h"
#include "transport/IdIMAP5.h"
#include "transport/ImapParser.h"
#include "transport/SharpHandOver.h"
#include "VistHost.h"

#include <QFile>
#include <QSet>

namespace {

using Vist::host;
using Vist::isTrue;
using Vist::reply;
using Vist::text;

// A run that gets as far as the transfer sends its done list first and then, if something failed,
// an error as well. A run that fails earlier sends the error alone.
constexpr quintptr kSubUidsDone = 2;
constexpr quintptr kSubFilesDone = 3;
constexpr quintptr kSubError = 12;

// Both callers take this text before they call Disconnect, so it describes the step that failed
// and not the logout.
QString errorOf(TIdIMAP5 &client, const QString &fallback)
{
    return client.ErrorText().isEmpty() ? fallback : client.ErrorText();
}

// The name goes out as a LIST pattern, which may match more than one mailbox, so the answers are
// compared exactly. A failed LIST also gives false; copyOrMove then tries to create the mailbox
// and reports that error.
bool mailboxExists(TIdIMAP5 &client, const QString &name)
{
    QList<TImapListEntry> boxes;
    if (!client.ListMailBoxes(boxes, QString(), name))
        return false;
    for (const TImapListEntry &b : boxes)
        if (b.Name == name)
            return true;
    return false;
}

// The archive mailbox's name on this server: below the personal namespace's prefix where the server
// keeps personal mailboxes there ("INBOX.Archive"), else at the top. NAMESPACE where offered; else a
// LIST that shows every mailbox below INBOX counts as that prefix.
QString archiveMailboxName(TIdIMAP5 &client, const QString &name)
{
    // An empty prefix means the top level, and the name is then returned unchanged. That is also
    // the outcome when the NAMESPACE command fails: the LIST way is not tried after it.
    QString prefix;
    QString delimiter;
    if (client.HasCapability(QStringLiteral("NAMESPACE"))) {
        QList<TImapResponse> untagged;
        if (client.SendCmd("NAMESPACE", &untagged)) {
            for (const TImapResponse &r : untagged) {
                // NAMESPACE (("prefix" "delimiter") ...) <other users> <shared>: the first personal one.
                if (r.tokens.size() < 2 || !r.tokens[0].isAtom("NAMESPACE") || r.tokens[1].kind != TImapToken::List
                    || r.tokens[1].items.isEmpty())
                    continue;
                // For (("INBOX." ".")) NIL NIL this is the inner pair, giving prefix "INBOX." and
                // delimiter ".".
                const TImapToken &first = r.tokens[1].items[0];
                if (first.kind == TImapToken::List && first.items.size() >= 2) {
                    prefix = decodeMailboxName(first.items[0].string());
                    delimiter = QString::fromUtf8(first.items[1].string());
                }
            }
        }
    } else {
        // A LIST with an empty pattern asks for the hierarchy delimiter, not for mailboxes.
        QList<TImapListEntry> root, all;
        if (client.ListMailBoxes(root, QString(), QString()) && !root.isEmpty())
            delimiter = root[0].Delimiter;
        const QString below = QStringLiteral("INBOX") + delimiter;
        // Without a delimiter allBelow starts false, because the bare prefix "INBOX" would also
        // match an unrelated "INBOX2".
        bool anyBelow = false, allBelow = !delimiter.isEmpty();
        if (allBelow && client.ListMailBoxes(all, QString(), QStringLiteral("*"))) {
            for (const TImapListEntry &b : all) {
                // INBOX does not lie below itself and would turn allBelow false on every server.
                if (b.Name.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0)
                    continue;
                const bool under = b.Name.startsWith(below, Qt::CaseInsensitive);
                anyBelow = anyBelow || under;
                allBelow = allBelow && under;
            }
        }
        // Both flags are needed: an account holding INBOX alone leaves allBelow true but proves
        // nothing. INBOX and INBOX.Sent give "INBOX."; one more mailbox "Work" at the top gives no
        // prefix.
        if (anyBelow && allBelow)
            prefix = below;
    }
    if (prefix.isEmpty())
        return name;
    // A prefix "INBOX" with delimiter "." becomes "INBOX.", while "INBOX." stays, so "Archive"
    // ends up as "INBOX.Archive" either way.
    if (!delimiter.isEmpty() && !prefix.endsWith(delimiter))
        prefix += delimiter;
    return prefix + name;
}

// The UIDs of the set that the selected mailbox holds.
bool existingUids(TIdIMAP5 &client, const QByteArray &set, QSet<quint32> &out)
{
    // A mailbox must be selected first, as UIDs count only within it. False means the command
    // failed; true with nothing added to the set means that none of the messages exist.
    QList<TImapResponse> untagged;
    if (!client.SendCmd("UID SEARCH UID " + set, &untagged))
        return false;
    // Token 0 is the word SEARCH itself, so the numbers start at 1. Text that is no number
    // converts to 0, which is never a valid UID and is dropped.
    for (const TImapResponse &r : untagged)
        if (!r.tokens.isEmpty() && r.tokens[0].isAtom("SEARCH"))
            for (qsizetype i = 1; i < r.tokens.size(); ++i)
                if (const quint32 uid = r.tokens[i].text.toUInt())
                    out.insert(uid);
    return true;
}

// Returns the mailbox name finally used, which for an archive may differ from the one handed over,
// or an empty string when nothing was transferred.
QString copyOrMove(const QString &connectionFile, const QString &mailboxFile)
{
    const QMap<QString, QString> c = ReadHandOverFile(connectionFile);
    const QMap<QString, QString> m = ReadHandOverFile(mailboxFile);
    // The reply's destination comes from this file too, so without it nobody can be told.
    if (c.isEmpty())
        return QString();
    const QString source = m.value(QStringLiteral("imboxsource"));
    QString target = m.value(QStringLiteral("imboxdest"));
    const bool archive = isTrue(m.value(QStringLiteral("iisArchivefolder")));
    const bool move = isTrue(m.value(QStringLiteral("imove")));
    QList<quint32> uids;
    // Entries that are not positive numbers are skipped: "12;x;0; 15" gives 12 and 15.
    for (const QString &part : m.value(QStringLiteral("iisuidorfile")).split(u';', Qt::SkipEmptyParts))
        if (const quint32 uid = part.trimmed().toUInt())
            uids << uid;
    if (source.isEmpty() || target.isEmpty() || uids.isEmpty()) {
        reply(c, kSubError, QStringLiteral("Der Auftrag nennt kein Quell- oder Zielpostfach."));
        return QString();
    }
    TIdIMAP5 client;
    QString error;
    QSet<quint32> before, after;
    const QByteArray set = imapSequenceSet(uids);
    if (!Vist::connectImap(client, c)) {
        reply(c, kSubError, errorOf(client, QStringLiteral("Keine Verbindung zu %1.").arg(c.value(QStringLiteral("ihost")))));
        return QString();
    }
    // This needs the logged-in session, and must come before the name is encoded, checked and
    // created below.
    if (archive)
        target = archiveMailboxName(client, target);
    // The chain below stops at its first failure. The source is selected only after the target
    // exists, and the UID search needs that selection.
    const QByteArray targetArg = imapQuoted(encodeMailboxName(target));
    if (targetArg.isEmpty())
        error = QStringLiteral("Ungültiger Postfachname: %1").arg(target);
    else if (!mailboxExists(client, target) && !client.CreateMailBox(target))
        error = errorOf(client, QStringLiteral("Postfach %1 kann nicht angelegt werden.").arg(target));
    else if (!client.SelectMailBox(source) || !existingUids(client, set, before))
        error = errorOf(client, QStringLiteral("Postfach %1 kann nicht geöffnet werden.").arg(source));
    else if (before.isEmpty())
        error = QStringLiteral("Die Nachrichten sind nicht mehr auf dem Server.");
    if (!error.isEmpty()) {
        client.Disconnect();
        reply(c, kSubError, error);
        return QString();
    }
    // Only messages still there are named in the commands: with 5, 7 and 9 requested and 7 gone,
    // the set holds 5 and 9.
    QList<quint32> present(before.begin(), before.end());
    const QByteArray presentSet = imapSequenceSet(present);
    bool ok = false;
    if (move && client.HasCapability(QStringLiteral("MOVE"))) {
        ok = client.SendCmd("UID MOVE " + presentSet + ' ' + targetArg);
    } else {
        ok = client.SendCmd("UID COPY " + presentSet + ' ' + targetArg);
        // Only what was copied is marked; UID EXPUNGE where offered, as a plain EXPUNGE also takes what
        // another client marked.
        if (ok && move)
            ok = client.UIDStoreFlags(presentSet, "+FLAGS.SILENT", "\\Deleted")
              && (client.HasCapability(QStringLiteral("UIDPLUS")) ? client.UIDExpunge(presentSet) : client.Expunge());
    }
    // What left the source: for a move, what the mailbox no longer holds; for a copy, all that was there.
    QSet<quint32> done;
    // The source is searched even after a failed move, since part of it may have happened: before
    // {5, 9} and after {9} reports 5. If this search fails, no UID is reported.
    if (move) {
        if (existingUids(client, set, after))
            done = before - after;
    } else if (ok) {
        done = before;
    }
    if (!ok)
        error = errorOf(client, QStringLiteral("Die Nachrichten konnten nicht übertragen werden."));
    client.Disconnect();
    QList<quint32> doneList(done.begin(), done.end());
    // A QSet has no defined order; sorting makes the reply ascending.
    std::sort(doneList.begin(), doneList.end());
    QStringList doneTexts;
    for (const quint32 uid : doneList)
        doneTexts << QString::number(uid);
    reply(c, kSubUidsDone, doneTexts.join(u';'));
    if (!error.isEmpty())
        reply(c, kSubError, error);
    // A partly successful move still returns the target, although an error was also sent.
    return ok || !done.isEmpty() ? target : QString();
}

int appendFiles(const QString &connectionFile, const QString &mailboxFile)
{
    const QMap<QString, QString> c = ReadHandOverFile(connectionFile);
    const QMap<QString, QString> m = ReadHandOverFile(mailboxFile);
    if (c.isEmpty())
        return 0;
    const QString target = m.value(QStringLiteral("imboxdest"));
    const QStringList files = m.value(QStringLiteral("iisuidorfile")).split(u';', Qt::SkipEmptyParts);
    if (target.isEmpty() || files.isEmpty()) {
        reply(c, kSubError, QStringLiteral("Der Auftrag nennt kein Zielpostfach oder keine Nachricht."));
        return 0;
    }
    TIdIMAP5 client;
    if (!Vist::connectImap(client, c)) {
        reply(c, kSubError, errorOf(client, QStringLiteral("Keine Verbindung zu %1.").arg(c.value(QStringLiteral("ihost")))));
        return 0;
    }
    QStringList stored;
    QString error;
    // One bad file does not stop the others. Only the last error is kept, so the list of stored
    // files is what tells which ones failed.
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Die Nachricht %1 kann nicht gelesen werden.").arg(file);
            continue;
        }
        if (!client.AppendMsg(target, f.readAll())) {
            error = errorOf(client, QStringLiteral("Die Nachricht %1 konnte nicht gespeichert werden.").arg(file));
            // A refused message leaves the session usable; a lost connection would fail every
            // remaining file.
            if (!client.Connected())
                break;
            continue;
        }
        stored << file;
    }
    client.Disconnect();
    // The paths go back exactly as they were handed over, and the list is sent even when empty.
    reply(c, kSubFilesDone, stored.join(u';'));
    if (!error.isEmpty())
        reply(c, kSubError, error);
    // Two of three files stored gives 0, though the reply names both.
    return stored.size() == files.size() ? 1 : 0;
}

} // namespace

TOLVAR_EXPORT int LocalToOtherAccount9(const char16_t *connectionFile, const char16_t *mailboxFile)
{
    // No exception may cross the C interface into the host, so each one becomes the ordinary
    // failure value.
    try {
        Vist::prepare();
        return appendFiles(text(connectionFile), text(mailboxFile));
    } catch (...) {
        return 0;
    }
}

TOLVAR_EXPORT const char16_t *ImapCopyOrMoveMessage9(const char16_t *connectionFile, const char16_t *mailboxFile)
{
    try {
        Vist::prepare();
        return Vist::result(copyOrMove(text(connectionFile), text(mailboxFile)));
    } catch (...) {
        // The caller sees the same empty text as for a transfer that failed, but no reply is sent
        // from here.
        return Vist::result(QString());
    }
}
