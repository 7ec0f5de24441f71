#pragma once
// The flag actions of the main window ("Gelesen", "Ungelesen", "Beantwortet", "Weitergeleitet", "Alle als
// gelesen", "Alle als ungelesen", "Status"): local folders get the status bytes in their folder file at
// once, IMAP mailboxes on the server first and in their cache file when the server took them. The
// shown message is marked read after the options' delay.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class TfmBrisel;
class THeadersData;
class TMailList;
class TTreeNode;
struct TPIMAPStore;

// Flag kinds: 0 unread, 1 read, 2 answered, 3 forwarded, 4 follow-up mark (local only).
enum TFlagKind { FlagUnread = 0, FlagRead = 1, FlagAnswered = 2, FlagForwarded = 3, FlagFollowUp = 4 };

// The store operation and flag list that bring a server message into the state of the kind; false for
// kinds the server does not get.
bool ImapStoreOperation(int kind, QByteArray &operation, QByteArray &flags);

// The status word of a list item after a flag action: 0 unread, 1 read, 2 answered, 3 forwarded (the
// other bits kept), 4 toggles the follow-up bit.
int ApplyFlagKind(int flags, int kind);

class TFlagActions : public QObject
{
    Q_OBJECT
public:
    // Creates the flag actions and takes code 215 (the server's answer to a flag store) of the hub.
    explicit TFlagActions(TfmBrisel *window);

    // The kind applied to a row of MailList: status word, index entry and the row's images.
    void ApplyFlagToItem(THeadersData *item, int kind);
    // A local folder: the selected (or all) rows of the list get the kind, written to the folder file
    // in one go. Nothing for the view nodes of restored archives and backups.
    void SetFlag(TMailList *list, int kind, bool all);
    // Every row of the selected folder, the IMAP or the local way; the current row stays selected.
    void SetFlagAll(int kind);
    // An IMAP mailbox: the rows change at once, the server gets one flag store.
    void IMAP_SET_FLAG(int kind, bool all);
    // The server took a flag store (215): rows, counts and cache file follow.
    void FlagsStored(const TPIMAPStore &store);
    // One flag action on the selection of the selected folder.
    void SetFlagSelected(int kind);
    // "Gelesen" while the current message is not read, "Ungelesen" while it is not new.
    void UpdateActions();
    // The preview shows a message: the read mark is armed while it is still unread.
    void MailShown(TTreeNode *node, const THeadersData *item);
    // The shown message of the selected folder marked read (the timer's work); other selected
    // messages stay as they are.
    void MarkShownRead();
    // Marks one message read, once: a local one in its folder file, an IMAP one on the server (one flag
    // store; the cache file follows with the store's result). False when it needed no mark.
    bool MarkRead(TTreeNode *folder, THeadersData *item);

private:
    void install();
    // The kind applied without showing it yet: loops over many rows refresh the list once at the end.
    void applyFlag(THeadersData *item, int kind);
    // The server did not take a flag store: the rows and entries get their state back.
    void flagsRefused(const TPIMAPStore &store);
    // The rows a flag action works on, in list order.
    QList<int> rowsToFlag(bool all) const;
    void selectAll(bool on);
    // The read mark's timer stopped: a flag action decides the status itself.
    void stopReadMark();

    TfmBrisel *m_window;
    // The message shown last, by folder and record (list items may be gone by the time the mark comes).
    TTreeNode *m_shownNode = nullptr;
    qint32 m_shownPosition = -1;
    QString m_shownUid;
};
