/*
 * Reads and writes the IMAP options kept in an XML store, per account and per mailbox, and finds
 * and names the mailbox nodes of the folder tree. Mailbox values are addressed by account name and
 * display name, account options by an empty group. Values travel between the store and the node's
 * TOrdnerData or the account's TIMAPConnection, so the node's original text doubles as the key to
 * its settings. Without a store, reads give their defaults and writes do nothing.
 */
#include "IMAPSettings.h"

#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "transport/imap/IMAPConnection.h"

#include <stdexcept>

// Not created here, and may be null: every access below has to check it first.
TXMLConfig *IMAPXMLConfig = nullptr;

// The name is appended without a separator, so the root folder has to end with one.
QString IMAPOptionsFileName()
{
    return GetMailRootFolder() + QStringLiteral("IMAPOpt.xml");
}

namespace {

// A stored value that is no number must not stop the IMAP code: the default stands then.
template <class F, class T> T guarded(F f, T def)
{
    // Only exceptions derived from std::exception are turned into the default; others pass through
    // to the caller.
    try {
        return f();
    } catch (const std::exception &) {
        return def;
    }
}

QString readStr(const QString &account, const QString &group, const QString &def, const QString &attr, const QString &element)
{
    return IMAPXMLConfig ? IMAPXMLConfig->ReadString(account, group, def, attr, element) : def;
}

bool readBool(const QString &account, const QString &group, bool def, const QString &attr, const QString &element)
{
    return IMAPXMLConfig ? guarded([&] { return IMAPXMLConfig->ReadBool(account, group, def, attr, element); }, def) : def;
}

qint64 readInt(const QString &account, const QString &group, qint64 def, const QString &attr, const QString &element)
{
    return IMAPXMLConfig ? guarded([&] { return IMAPXMLConfig->ReadInteger(account, group, def, attr, element); }, def)
                         : def;
}

// Every change the user makes reaches the disk at once; a crash must not lose it.
void flush()
{
    if (IMAPXMLConfig)
        IMAPXMLConfig->Flush();
}

// Attribute names as they stand in the stored file: with a changed name, values saved earlier are
// no longer found and the defaults apply.
const QString kMailbox = QStringLiteral("Mailbox");
const QString kActive = QStringLiteral("Active");
const QString kSyncStatus = QStringLiteral("SyncStatus");
const QString kLast = QStringLiteral("Last");
const QString kFirstSync = QStringLiteral("FirstSync");
const QString kGetSize = QStringLiteral("GetSize");
const QString kUidValidity = QStringLiteral("UIDValidity");

} // namespace

// Exact, case-sensitive match. The result points into list itself, so it must not be kept across a
// change of the list.
TMBOXProperty *FindMailboxProperty(TMBoxesProperties &list, const QString &displayName)
{
    for (TMBOXProperty &p : list)
        if (p.DisplayName == displayName)
            return &p;
    return nullptr;
}

int IndexOfMailboxProperty(const TMBoxesProperties &list, const QString &serverName)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].ServerName == serverName)
            return i;
    return -1;
}

// Climbs until a node has no parent, so it works at any nesting depth; null gives null.
TTreeNode *GetRootNode(TTreeNode *node)
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

// Uses sOrgText of the top node, not its visible text, because that is the name the settings are
// stored under.
QString GetAccountNameOfNode(TTreeNode *node)
{
    TTreeNode *root = GetRootNode(node);
    TOrdnerData *data = OrdnerDataOf(root);
    return data ? data->sOrgText : QString();
}

// Overwrites the node's fields with the stored ones. IMAPEnsureConnection calls this for mailbox
// nodes, so a field changed in memory is lost unless IMAPWriteMailboxSettings has saved it before.
void IMAPReadMailboxSettings(TTreeNode *node)
{
    TOrdnerData *d = OrdnerDataOf(node);
    if (!d || node->level() < 1)
        return;
    const QString account = GetAccountNameOfNode(node);
    const QString name = d->sOrgText;
    // Without a stored server name the display name stands in for it.
    d->Mailbox = readStr(account, kMailboxesGroup, name, kMailbox, name);
    d->Active = readBool(account, kMailboxesGroup, true, kActive, name);
    // Brought to 0 or 1: a stored 5 becomes 1, a stored -3 becomes 0.
    d->SyncStatus = readInt(account, kMailboxesGroup, 0, kSyncStatus, name) >= 1 ? 1 : 0;
    d->FirstSync = readBool(account, kMailboxesGroup, false, kFirstSync, name);
    d->GetSize = readBool(account, kMailboxesGroup, false, kGetSize, name);
}

void IMAPWriteMailboxSettings(TTreeNode *node)
{
    TOrdnerData *d = OrdnerDataOf(node);
    if (!d || !IMAPXMLConfig || node->level() < 1)
        return;
    const QString account = GetAccountNameOfNode(node);
    const QString name = d->sOrgText;
    IMAPXMLConfig->WriteString(account, kMailboxesGroup, d->Mailbox, kMailbox, name);
    IMAPXMLConfig->WriteBool(account, kMailboxesGroup, d->Active, kActive, name);
    IMAPXMLConfig->WriteInteger(account, kMailboxesGroup, d->SyncStatus, kSyncStatus, name);
    IMAPXMLConfig->WriteBool(account, kMailboxesGroup, d->FirstSync, kFirstSync, name);
    IMAPXMLConfig->WriteBool(account, kMailboxesGroup, d->GetSize, kGetSize, name);
    flush();
}

// Changes the stored value only; Active in a node's data keeps its old value until the settings
// are read again.
void IMAPSetMailboxActive(const QString &account, const QString &displayName, bool active)
{
    if (IMAPXMLConfig && IMAPXMLConfig->WriteBool(account, kMailboxesGroup, active, kActive, displayName))
        flush();
}

int IMAPReadSyncStatus(const QString &account, const QString &displayName)
{
    return readInt(account, kMailboxesGroup, 0, kSyncStatus, displayName) >= 1 ? 1 : 0;
}

// Stores value as given; the readers bring it to 0 or 1.
void IMAPWriteSyncStatus(const QString &account, const QString &displayName, int value)
{
    if (IMAPXMLConfig && IMAPXMLConfig->WriteInteger(account, kMailboxesGroup, value, kSyncStatus, displayName))
        flush();
}

QDateTime IMAPReadLastSync(const QString &account, const QString &displayName)
{
    if (!IMAPXMLConfig)
        return {};
    const double days = guarded([&] { return IMAPXMLConfig->ReadFloat(account, kMailboxesGroup, 0, kLast, displayName); }, 0.0);
    // 0 stands for "no synchronisation yet", which the caller sees as an invalid QDateTime.
    if (days == 0)
        return {};
    // The value counts days, with the time as fraction, from 30 December 1899. 1.5 gives 129600000
    // ms, which is noon on 31 December; the added 0.5 rounds to the nearest millisecond instead of
    // cutting off.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0 + 0.5));
}

void IMAPSetLastSync(const QString &account, const QString &displayName, const QDateTime &time)
{
    if (!IMAPXMLConfig)
        return;
    // Must use the same base as IMAPReadLastSync. An invalid time gives a distance of 0 and so
    // reads back as no synchronisation.
    const double days = double(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(time)) / 86400000.0;
    IMAPXMLConfig->WriteFloat(account, kMailboxesGroup, days, kLast, displayName);
}

void IMAPWriteMailboxName(const QString &account, const QString &displayName, const QString &serverName)
{
    if (IMAPXMLConfig && IMAPXMLConfig->WriteString(account, kMailboxesGroup, serverName, kMailbox, displayName))
        flush();
}

// 0 means that none is stored. The value passes through a qint64, which has room for the upper
// half of the quint32 range.
quint32 IMAPReadUidValidity(const QString &account, const QString &displayName)
{
    return quint32(readInt(account, kMailboxesGroup, 0, kUidValidity, displayName));
}

void IMAPWriteUidValidity(const QString &account, const QString &displayName, quint32 value)
{
    if (IMAPXMLConfig && IMAPXMLConfig->WriteInteger(account, kMailboxesGroup, value, kUidValidity, displayName))
        flush();
}

// An account option: the group is empty and the key serves as both attribute and element. def is
// returned when there is no store or the value cannot be read.
bool IMAPReadCanIdle(const QString &account, bool def)
{
    return readBool(account, QString(), def, QStringLiteral("CanIdle"), QStringLiteral("CanIdle"));
}

void IMAPWriteCanIdle(const QString &account, bool value)
{
    if (IMAPXMLConfig && IMAPXMLConfig->WriteBool(account, QString(), value, QStringLiteral("CanIdle"), QStringLiteral("CanIdle")))
        flush();
}

// Counterpart of TIMAPConnection::ReadOptions: the keys must be the same in both. A node without a
// connection has nothing to save.
void IMAPWriteAccountOptions(TTreeNode *node)
{
    TOrdnerData *d = OrdnerDataOf(node);
    if (!d || !d->Connection || !IMAPXMLConfig)
        return;
    const TIMAPConnection *c = d->Connection;
    const QString account = GetAccountNameOfNode(node);
    auto b = [&](const char *key, bool v) { IMAPXMLConfig->WriteBool(account, QString(), v, QLatin1String(key), QLatin1String(key)); };
    auto s = [&](const char *key, const QString &v) { IMAPXMLConfig->WriteString(account, QString(), v, QLatin1String(key), QLatin1String(key)); };
    b("Protocol", c->Protocol);
    b("LocalSent", c->LocalSent);
    b("LocalTrash", c->LocalTrash);
    s("MBoxSent", c->MBoxSent);
    s("MBoxTrash", c->MBoxTrash);
    flush();
}

QString IMAPSentMailboxOfAccount(const QString &accountName)
{
    for (int i = 0; FolderTree && i < FolderTree->topCount(); ++i) {
        const TOrdnerData *d = OrdnerDataOf(FolderTree->topItem(i));
        // The match ignores case, so the read below uses the node's own spelling as the key, not
        // accountName.
        if (!d || !d->bImap || d->sOrgText.compare(accountName, Qt::CaseInsensitive) != 0)
            continue;
        // The connection holds the option as the account dialog left it; before its first use, the file.
        return d->Connection ? d->Connection->MBoxSent
                             : readStr(d->sOrgText, QString(), QString(), QStringLiteral("MBoxSent"), QStringLiteral("MBoxSent"));
    }
    return {};
}

// Takes the account's mailbox settings along with its options, as both are stored under the
// account name. It needs the node's data still in place to get that name.
void IMAPEraseAccountConfig(TTreeNode *node)
{
    if (!IMAPXMLConfig)
        return;
    IMAPXMLConfig->EraseSection(GetAccountNameOfNode(node));
    flush();
}

// Called by the constructor, which has to set AccountName first.
void TIMAPConnection::ReadOptions()
{
    const QString a = AccountName;
    Protocol = readBool(a, QString(), false, QStringLiteral("Protocol"), QStringLiteral("Protocol"));
    LocalSent = readBool(a, QString(), true, QStringLiteral("LocalSent"), QStringLiteral("LocalSent"));
    LocalTrash = readBool(a, QString(), true, QStringLiteral("LocalTrash"), QStringLiteral("LocalTrash"));
    MBoxSent = readStr(a, QString(), QString(), QStringLiteral("MBoxSent"), QStringLiteral("MBoxSent"));
    MBoxTrash = readStr(a, QString(), QString(), QStringLiteral("MBoxTrash"), QStringLiteral("MBoxTrash"));
}

namespace {
// Goes through the nodes after start in tree order, nested ones included, and stops at the next
// top-level node, which belongs to another account. start itself is not tested.
template <class Pred> TTreeNode *walkMailboxes(TTreeNode *start, Pred pred)
{
    for (TTreeNode *n = start ? start->getNext() : nullptr; n && n->level() >= 1; n = n->getNext())
        if (OrdnerDataOf(n) && pred(OrdnerDataOf(n)))
            return n;
    return nullptr;
}
} // namespace

TTreeNode *FindMailboxNodeByText(TTreeNode *start, const QString &text)
{
    return walkMailboxes(start, [&](TOrdnerData *d) { return d->sOrgText == text; });
}

// Compares with the Mailbox field, so it finds only nodes whose settings have been read or whose
// field was set otherwise.
TTreeNode *FindMailboxNodeByMailbox(TTreeNode *start, const QString &serverName)
{
    return walkMailboxes(start, [&](TOrdnerData *d) { return d->Mailbox == serverName; });
}

// Text and sOrgText change together. The stored settings are keyed by sOrgText and are not moved
// to the new name here. Returns the node even when it already had the name, null when there is
// none.
TTreeNode *IMAPRenameMailboxNode(TTreeNode *accountNode, const QString &serverName, const QString &newName)
{
    TTreeNode *node = FindMailboxNodeByMailbox(accountNode, serverName);
    if (node && OrdnerDataOf(node)->sOrgText != newName) {
        node->setText(newName);
        OrdnerDataOf(node)->sOrgText = newName;
    }
    return node;
}

bool IsSentFolderNode(TTreeNode *node)
{
    if (node && node == NodeSent)
        return true;
    TOrdnerData *d = OrdnerDataOf(node);
    if (!d || !d->bImap)
        return false;
    // Has side effects: it can create the account's connection and reads the mailbox settings
    // anew.
    IMAPEnsureConnection(node);
    static const QStringList names = QStringLiteral("gesendete Mails\nGesendet\nGesendete\nINBOX.SENT\nSENT\nSENT ITEMS").split(QLatin1Char('\n'));
    return names.contains(d->sOrgText, Qt::CaseInsensitive);
}

void IMAPApplySpecialFolderName(TTreeNode *accountNode, TMBOXProperty &entry, const QStringList &taken)
{
    if (!States.ImapRename)
        return;
    // The order of the tests decides: "INBOX.Sent" takes the sent name, since that test comes
    // before the one for the prefix. "INBOX.Work" reaches the last test and becomes "Work", cut
    // from the original so that its case is kept.
    const QString upper = entry.DisplayName.toUpper();
    QString name;
    if (entry.ServerName.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0)
        name = States.ImapInbox;
    else if (upper.contains(QStringLiteral("SENT")))
        name = States.ImapSent;
    else if (upper.contains(QStringLiteral("DRAFT")))
        name = States.ImapDraft;
    else if (upper.contains(QStringLiteral("TRASH")))
        name = States.ImapTrash;
    else if (upper.contains(QStringLiteral("INBOX.")))
        name = entry.DisplayName.mid(upper.indexOf(QStringLiteral("INBOX.")) + 6);
    else
        return;
    // Two mailboxes must not share a display name, as it is the key of their settings; on a clash
    // the entry keeps its name.
    if (taken.contains(name, Qt::CaseInsensitive))
        return;
    // The mailbox's own node may already bear the name; only a node of another server mailbox
    // blocks it.
    if (accountNode && walkMailboxes(accountNode, [&](TOrdnerData *d) {
            return d->sOrgText.compare(name, Qt::CaseInsensitive) == 0 && d->Mailbox != entry.ServerName;
        }))
        return;
    entry.DisplayName = name;
    IMAPRenameMailboxNode(accountNode, entry.ServerName, name);
}

QString IMAPDisplayNameOf(const QString &serverName)
{
    // The cuts are the lengths of the prefixes, 8 and 14: "[Gmail]/Drafts" becomes "Drafts".
    QString name = serverName;
    if (name.contains(QStringLiteral("[Gmail]/")))
        name = name.mid(8);
    else if (name.contains(QStringLiteral("[Google Mail]/")))
        name = name.mid(14);
    // A slash stays when the name passes the check; otherwise "Work/Old" becomes "Work.Old".
    if (!FileNameCharsValid(name))
        name.replace(QLatin1Char('/'), QLatin1Char('.'));
    return name;
}

// Account "Home", host "server" and mailbox "Work" give "Home.server_Work" as the input, so equal
// mailbox names of different accounts stay apart.
QString IMAPMailboxStoreBase(const QString &accountName, const QString &host, const QString &displayName)
{
    return NewStoreFileBase(accountName + QLatin1Char('.') + host + QLatin1Char('_') + displayName);
}
