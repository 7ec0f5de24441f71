#pragma once
// The IMAP account page (the server's mailboxes of an account with their status, which of them are
// synchronised and how; create, rename, delete), its two property dialogs, the name dialog and the
// check at closing that waits for an account still at work.
//
// The page is a window "TfmIMAPAccount" that takes WM_IMAPDIALOG: 200 rename, 201 delete, 210
// properties (LParam 0 account, 1 mailbox), 212 new mailbox, 214 refresh (LParam 1 forces a new server
// list), 216 fill the list from the connection of the account node in LParam. Main thread only.
#include "platform/WindowMessages.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TTreeNode;
struct TMBOXProperty;

// Columns of LV_IMAP.
enum TImapPageColumn {
    kColMailbox, kColNew, kColUnseen, kColTotal, kColSettings, kColUidValidity, kColUidNext, kColSize,
    kColServerName, kColIdle, kColCount
};

class TfmXEDialogIMAPMain8 : public QWidget
{
    Q_OBJECT
public:
    explicit TfmXEDialogIMAPMain8(QWidget *panel);
    ~TfmXEDialogIMAPMain8() override;

    Platform::WindowHandle handle() const { return m_handle; }
    TTreeNode *accountNode() const { return m_accountNode; }
    void setAccountNode(TTreeNode *node);

    // Lists the account of the current node: from the server when forced (or nothing is known yet),
    // else from the connection's list at once.
    void ShowAccount(bool forced);
    void FillMailboxList();
    // The actions' enabled and checked states.
    void UpdateActions();

    void Properties(int kind);
    void NewMailbox();
    void RenameMailbox();
    void DeleteMailbox();

    QLabel *LHeading;
    QLabel *LInfo;
    QLabel *LLastUpdate;
    QTreeWidget *LV_IMAP;
    QPushButton *BtnAccount;
    QPushButton *BtnMailbox;
    QMenu *PMImap;
    QAction *aPropertiesAccount;
    QAction *aPropertiesMailbox;
    QAction *aSyncAccount;
    QAction *aActivate;
    QAction *aHeadersOnly;
    QAction *aComplete;
    QAction *aNewMailbox;
    QAction *aRenameMailbox;
    QAction *aDeleteMailbox;
    QAction *aDisconnect;

private:
    Platform::MessageResult handleMessage(const Platform::Message &m);
    QTreeWidgetItem *selectedRow() const;
    TTreeNode *nodeOfRow(QTreeWidgetItem *row) const;
    QString accountName() const;
    void rowChecked(QTreeWidgetItem *row);
    void setSyncMode(int mode);
    void toggleActive();
    void showLastUpdate();

    Platform::WindowHandle m_handle = 0;
    TTreeNode *m_accountNode = nullptr;
    bool m_filling = false;
    bool m_columnsLoaded = false;
    bool m_loadingColumns = false;
    QTimer *m_idle;
};

// The page the main window made; null before and after.
extern TfmXEDialogIMAPMain8 *fmXEDialogIMAPMain8;
// The sync-mode text of a SyncStatus (0 "Kopfzeile", 1 "komplette Nachricht").
QString IMAPSyncModeText(int status);
// The sent-mailbox names of the account dialog, in the order they are preferred.
QStringList IMAPSentNames();

class TfmXEAdvNodeName : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEAdvNodeName(QWidget *owner = nullptr);
    QLineEdit *eOrdner;
    QPushButton *aOk;
    QPushButton *aCancel;
    void accept() override;
};

// Asks a mailbox name; the text cleaned of what may not stand in a file name, or empty when cancelled.
QString AskFolderName(const QString &preset);

// A sent-mailbox candidate of the account dialog.
struct TIMAPSentCandidate
{
    QString DisplayName;
    QString ServerName;
};

class TfmXEDialogPropertiesMainEdit9 : public QDialog
{
    Q_OBJECT
public:
    TfmXEDialogPropertiesMainEdit9(TTreeNode *accountNode, const QList<TIMAPSentCandidate> &candidates,
                                   QWidget *owner = nullptr);

    QCheckBox *cbRename;
    QLineEdit *eLngInbox;
    QLineEdit *eLngSent;
    QLineEdit *eLngDraft;
    QLineEdit *eLngTrash;
    QCheckBox *cbCopySent;
    QComboBox *cbMBoxSent;
    QCheckBox *cbLocalSent;
    QCheckBox *cbLocalTrash;
    QCheckBox *cbCopyTrash;
    QCheckBox *cbProtocol;
    QPushButton *aShowProtocol;
    QLabel *LFolderPath;
    QLabel *LLastAccess;
    QLabel *LSize;
    QPushButton *aOk;
    QPushButton *aApply;
    QPushButton *aCancel;
    QPushButton *aHelp;

    // Stores the settings; false when the user chose to go back to the dialog.
    bool Save();

private:
    void load();
    void changed();
    TTreeNode *m_node;
    QList<TIMAPSentCandidate> m_candidates;
    bool m_loading = false;
};

class TfmXEDialogPropertiesMBoxEdit9 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogPropertiesMBoxEdit9(TTreeNode *mailboxNode, QWidget *owner = nullptr);

    QCheckBox *cbActive;
    QComboBox *cbSyncStatus;
    QCheckBox *cbFirstSync;
    QCheckBox *cbGetSize;
    QLabel *LLastUpdate;
    QPushButton *aOk;
    QPushButton *aApply;
    QPushButton *aCancel;
    QPushButton *aHelp;

    void Save();

private:
    TTreeNode *m_node;
};

// The wait window at closing while an account still works.
class TfmXEDialogImapCanClose : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogImapCanClose(QWidget *owner = nullptr);
    ~TfmXEDialogImapCanClose() override;
    QPlainTextEdit *MInfo;
    QPushButton *aHide;
    QPushButton *aCancel;
    bool KeepCancel = false; // "Abbrechen" stays after the cut
    TTreeNode *AccountNode = nullptr;

private:
    void cancelExecute();
};

// The wait window of the last check; null when none is open.
TfmXEDialogImapCanClose *ImapCanCloseWindow();
// The main window's close guard asks this: false (and the wait window shown) while an account works;
// the idle connected accounts are disconnected.
bool ImapCanClose();
