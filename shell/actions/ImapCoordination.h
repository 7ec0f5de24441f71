#pragma once
// The main window's side of IMAP: when a mailbox is synchronised, the mailbox list put into the tree,
// disconnecting and freeing an account's connection, and the busy display.
#include "core/FolderNodes.h"

#include <QSet>
#include <QString>

#include <vector>

struct TImapTempRecord9;
class TMailListPane;

class THeadersData;
class TTreeNode;

// What the IMAP side asks of the preview pane; the pane lives in the browser library and registers
// itself (SetImapPreview), so the shell library never calls it directly.
class TImapPreview
{
public:
    virtual ~TImapPreview() = default;
    // The resource page that fits the interface language in the HTML view; false when it has no text.
    virtual bool ShowResourcePage(const QString &german, const QString &english, bool clearHeader) = 0;
    virtual void HideHeaderAndAttachments() = 0;
    // The visible view shows an empty page.
    virtual void BlankPreview() = 0;
    // The next request to show the selected message shows it again, even when it is the one shown.
    virtual void ForgetShownMail() = 0;
    virtual void ShowOfflinePage() = 0;
    virtual THeadersData *ShownItem() const = 0;
    virtual void ClearPreview() = 0;
};
void SetImapPreview(TImapPreview *preview);
TImapPreview *ImapPreview();

// The waiting page of a synchronisation and the offline page, by their resource names.
inline constexpr const char *kPageGetMessages = "rcgetmessages";
inline constexpr const char *kPageGetMessagesEn = "rcgetmessagesen";
inline constexpr const char *kPageOffline = "rcMsgOffInfo";
inline constexpr const char *kPageOfflineEn = "rcMsgOffInfo_en";

// The tree image of a server mailbox: 1 inbox, 3 sent, 5 drafts, 4 trash; -1 none of these.
int ImapMailboxImage(const QString &serverName);

// Selecting an IMAP node: a mailbox is synchronised once per run on selection (when "FirstSync",
// NeedsSync and "Active"), an account root always asks for its mailbox list. True when work was asked.
bool IMAP_FOLDER_CHANGE(TTreeNode *node);
// Synchronises one mailbox; false when nothing was started (offline, not a mailbox, a start for the
// account already under way, or the node gone during the wait).
bool IMAP_SYNC_FOLDER(TTreeNode *node, bool quick, bool showPage);
// The offline page in the HTML preview when a list item is selected.
void IMAP_MAKE_OFFLINE_MAIL();
// Puts the mailboxes of the account's list chosen on the account page (Selected) below its root that
// are not there yet; the nodes added.
int IMAP_SYNC_FOLDER_INSERT(TTreeNode *node);
// Cuts the account's connection of the node; its threads end by themselves.
void IMAP_DISCONNECT(TTreeNode *node);
// Replaces the account's connection by a fresh one once its threads have ended.
void IMAP_FREE_CONNECTION(const QString &accountName);
// Waits (messages flowing) until the operation threads of the node's account connection have ended;
// false when they are still running after the wait.
bool ImapThreadsEnded(TTreeNode *node, int waitMs = 30000);
// An IMAP mailbox node, below its account's root (the root itself is none).
bool IsImapMailboxNode(const TTreeNode *node);
// The selected rows of the list that have a server UID (taken from the index entry where the row has
// none yet), as the transfer records of an expunge or an archive move.
std::vector<TImapTempRecord9> SelectedImapRecords(TMailListPane *list);
