#pragma once
// The flag actions of the main window ("Gelesen", "Ungelesen", "Beantwortet", "Weitergeleitet", "Alle als
// gelesen", "Alle als ungelesen", "Status"): local folders get the status bytes in their folder file at
// once, IMAP mailboxes on the server first and in their cache file when the server took them.
#include <QByteArray>
#include <QList>
#include <QObject>

class TfmBrisel;
class THeadersData;
class TMailList;
class TMailRoad;
struct TPIMAPStore;

// Flag kinds: 0 unread, 1 read, 2 answered, 3 forwarded, 4 follow-up mark (local only).
enum TFlagKind { FlagUnread = 0, FlagRead = 1, FlagAnswered = 2, FlagForwarded = 3, FlagFollowUp = 4 };

// The store operation and flag list that bring a server message into the state of the kind; false for
// kinds the server does not get.
bool ImapStoreOperation(int kind, QByteArray &operation, QByteArray &flags);

class TFlagActions : public QObject
{
    Q_OBJECT
public:
    TFlagActions(TfmBrisel *window, TMailRoad *road);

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

private:
    void install();
    // The kind applied without showing it yet: loops over many rows refresh the list once at the end.
    void applyFlag(THeadersData *item, int kind);
    // The server did not take a flag store: the rows and entries get their state back.
    void flagsRefused(const TPIMAPStore &store);
    // The rows a flag action works on, in list order.
    QList<int> rowsToFlag(bool all) const;
    void selectAll(bool on);

    TfmBrisel *m_window;
    TMailRoad *m_road;
};
