#pragma once
// The IMAP options of the accounts and the settings of their mailboxes in IMAPOpt.xml, the mailbox
// list of a connection, the tree searches of the IMAP code and the special-folder naming of listed
// mailboxes.
//
// IMAPOpt.xml: root "Configuration"; one element per account (blank and "@" as "_") with the account
// options as element texts and an element "Mailboxes" holding one element per mailbox, named by its
// display name (mapped, see TXMLConfig), with the attributes Mailbox, Active, SyncStatus, Last,
// FirstSync, GetSize and UIDValidity.
//
// Threads: main thread, or a worker inside a call synchronised with it (the settings object has a
// lock of its own, the tree does not).
#include "transport/imap/XMLConfig.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TTreeNode;

// The user's settings object, created by the main window at start (the file in the mail root) and
// freed at shutdown; null before.
extern TXMLConfig *IMAPXMLConfig;
QString IMAPOptionsFileName();

struct TMBOXProperty
{
    QString ServerName;
    QString DisplayName;
    bool Selected = false;
    qint64 Recent = 0;
    qint64 Unseen = 0;
    qint64 Total = 0;
    QString UIDValidity;
    QString UIDNext;
    qint64 Size = 0; // -1 when the server refused the size fetch
};
using TMBoxesProperties = QList<TMBOXProperty>;

TMBOXProperty *FindMailboxProperty(TMBoxesProperties &list, const QString &displayName);
int IndexOfMailboxProperty(const TMBoxesProperties &list, const QString &serverName);

inline const QString kMailboxesGroup = QStringLiteral("Mailboxes");

// Mailbox settings of a node (its display name, its account's name).
void IMAPReadMailboxSettings(TTreeNode *node);
void IMAPWriteMailboxSettings(TTreeNode *node);
void IMAPSetMailboxActive(const QString &account, const QString &displayName, bool active);
int IMAPReadSyncStatus(const QString &account, const QString &displayName);
void IMAPWriteSyncStatus(const QString &account, const QString &displayName, int value);
QDateTime IMAPReadLastSync(const QString &account, const QString &displayName);
void IMAPSetLastSync(const QString &account, const QString &displayName, const QDateTime &time);
void IMAPWriteMailboxName(const QString &account, const QString &displayName, const QString &serverName);
// The UIDVALIDITY the local cache of the mailbox belongs to; 0 when none is known.
quint32 IMAPReadUidValidity(const QString &account, const QString &displayName);
void IMAPWriteUidValidity(const QString &account, const QString &displayName, quint32 value);
bool IMAPReadCanIdle(const QString &account, bool def);
void IMAPWriteCanIdle(const QString &account, bool value);
void IMAPWriteAccountOptions(TTreeNode *node);
void IMAPEraseAccountConfig(TTreeNode *node);
// The server name of the mailbox that gets a copy of the account's sent messages ("Kopie gesendete
// Nachricht in Mailbox:"); empty without one or when the account has no IMAP folder node. Main thread.
QString IMAPSentMailboxOfAccount(const QString &accountName);

// Tree searches below an account node (until the next top-level node).
TTreeNode *GetRootNode(TTreeNode *node);
QString GetAccountNameOfNode(TTreeNode *node);
TTreeNode *FindMailboxNodeByText(TTreeNode *start, const QString &text);
TTreeNode *FindMailboxNodeByMailbox(TTreeNode *start, const QString &serverName);
TTreeNode *IMAPRenameMailboxNode(TTreeNode *accountNode, const QString &serverName, const QString &newName);
bool IsSentFolderNode(TTreeNode *node);

// The store-file base name of a new mailbox node in the mail folder: the account's name, ".", its
// IMAP host, "_" and the display name, made a valid, unused file name that stays inside the folder.
QString IMAPMailboxStoreBase(const QString &accountName, const QString &host, const QString &displayName);

// Display name of a listed mailbox as the options name the special folders (when "Rename" is on).
// A special name already given to another mailbox of the account (in taken, or on one of its nodes)
// is not given again: the second "Sent" keeps its server name, so each keeps a folder and settings.
void IMAPApplySpecialFolderName(TTreeNode *accountNode, TMBOXProperty &entry, const QStringList &taken = {});
// The display name of a server name never seen before: modified UTF-7 decoded by the caller, the
// "[Gmail]/" and "[Google Mail]/" prefixes dropped, "/" as "." where it cannot stand in a file name.
QString IMAPDisplayNameOf(const QString &serverName);
