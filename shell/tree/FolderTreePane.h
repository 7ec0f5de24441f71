#pragma once
// The folder tree pane of the main window: loading the tree and finding the seven special folders,
// the folder change, the unread counts in the captions, dragging messages and folders onto the tree,
// copying and moving messages between folders and the two view nodes of backups and archives.
#include "platform/WindowMessages.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QDateTime;
class QTreeView;
class TFolderTree;
class TFolderTreeModel;
class TMailListPane;
class TTreeNode;
class QWidget;

// What the tree pane needs of the window around it; the window fills it before it makes the pane.
struct TFolderTreeHost
{
    QWidget *window = nullptr; // owns the pane and the tree's popups; its title names the shown folder
    std::function<Platform::WindowHandle()> handle;
    std::function<bool()> startFailed;
    std::function<void(int field)> clearStatus; // the status bar's field 1 or 2
    // The mail page in front, its tab named after the folder.
    std::function<void(const QString &caption)> showMailPage;
    // Whether the mail page is the shown one (another page's name stands in the title meanwhile).
    std::function<bool()> mailPageShown;
    // The ribbon pages, actions and the list or account page of a server folder (imap) or a local one.
    std::function<void(TTreeNode *node, bool imap)> showFolderView;
    std::function<void()> refreshActions;       // the actions' states at the next idle time
    std::function<void()> resetDeleteShortcuts;
    // Selecting an IMAP node asks its synchronisation or its mailbox list; true when work was asked.
    std::function<bool(TTreeNode *node)> imapFolderChange;
    // The selected messages of a server mailbox moved into a local folder.
    std::function<bool(TTreeNode *source, TTreeNode *target)> moveImapToLocal;
    // The calendar page made, not shown: its tasks and reminders are there from the start.
    std::function<void()> createCalendarPage;
};

class TFolderTreePane : public QObject
{
    Q_OBJECT
public:
    TFolderTreePane(TFolderTreeHost host, QTreeView *view);
    ~TFolderTreePane() override;

    void setTree(TFolderTree *tree);
    TFolderTree *tree() const { return m_tree; }
    TFolderTreeModel *model() const { return m_model; }
    QTreeView *view() const { return m_view; }
    void setListPane(TMailListPane *list) { m_list = list; }

    // Loading (first idle call).
    void ReadOrdnerVersion4();
    void FindSpecialFolderNodes();
    void FixTreeNodes();
    void CreateDefaultFolderTree();
    void AttachLooseFolderFiles();
    void SetSpecialFolderNames();
    // "Tolvar - <folder> - <its top folder>" in the window's title bar (again after a language switch).
    void ShowWindowTitle(TTreeNode *node);
    // The folder's name without its count: the language name of a special folder, else its own name.
    QString displayName(const TTreeNode *node) const;

    // Selection. selectNode asks OrdnerChanging first; false when the change was refused.
    bool selectNode(TTreeNode *node);
    bool OrdnerChanging(TTreeNode *next);
    void OrdnerChange(TTreeNode *node);
    void OrdnerClick();
    // The window around the shown folder: tree popup, ribbon pages, IMAP actions, list or account area.
    void SetupImapFolderView(TTreeNode *node);
    void SetupLocalFolderView();
    // The object name of the tree popup for the folder shown.
    QString popupName() const { return m_popupName; }
    // A click on the tree re-reads the selected folder while this is set (129, "Alle synchronisieren").
    bool ForcedReload = false;
    // The tree shows the hourglass: no folder change.
    bool busy() const;

    // Unread counts in the captions.
    void OrdnerSetBold(TTreeNode *node, bool addOne);
    void SetParentBold(TTreeNode *node);
    void ShowCount(TTreeNode *node, int count);

    // Dragging onto the tree.
    enum class FolderDrop { Move, StandardFolder, SameFolder, IntoOwnChild, NameExists, Refused };
    static FolderDrop CheckFolderDrop(const TTreeNode *dragged, const TTreeNode *target);
    // Shows the drop's message, or moves the folder; true when it moved.
    bool DropFolder(TTreeNode *dragged, TTreeNode *target);
    // Messages of the list may go to that node.
    bool CanDropMails(const TTreeNode *target) const;

    // Copy and move of the selected messages (a copy job in a worker; sources marked only once their
    // copies are on disk). False when nothing was started.
    bool MoveMails(TTreeNode *source, TTreeNode *target, bool copy);
    bool CopyMoveMails(TTreeNode *source, TTreeNode *target, bool move);
    // To a server mailbox: the selected messages as files, handed to one transfer of the sending
    // library; a move marks only the messages the library reported stored, once it has returned.
    bool CopyMailsToImap(TTreeNode *source, TTreeNode *target, bool move);
    // Between two mailboxes of one account: UID COPY or MOVE on the server (the selected messages).
    bool CopyOnServer(TTreeNode *source, TTreeNode *target, bool move);
    // The selected messages of a server mailbox that have no local copy are fetched first (with the
    // events flowing); false when the mailbox went meanwhile.
    bool FetchSelectedFirst(TTreeNode *source);

    // View nodes (499, 501) and "Ordner entfernen".
    TTreeNode *ShowBackupFoldersNode();
    TTreeNode *ShowArchivedFoldersNode();
    bool RemoveArchiveFolder();

signals:
    // The shown folder changed (null: none); the list has been read for it.
    void folderChanged(TTreeNode *node);
    // Folders left the tree and their data is freed; told a turn of the event loop later.
    void foldersRemoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TTreeNode *showViewNode(TTreeNode *&global, const QString &name, bool archive);
    void syncExpansion(TTreeNode *from);
    void recountFoldersWrittenSince(const QDateTime &treeWritten);
    void onViewCurrentChanged();
    bool loadTreeFile();

    TFolderTreeHost m_host;
    QWidget *m_window;
    QTreeView *m_view;
    QWidget *m_viewport = nullptr;
    TFolderTreeModel *m_model;
    TFolderTree *m_tree = nullptr;
    TMailListPane *m_list = nullptr;
    bool m_syncing = false;
    bool m_markPending = false; // a look at the tree's mark is due
    TTreeNode *m_changingTo = nullptr; // the folder a change in progress goes to
    bool m_pressOnSelected = false; // the last press was on the selected node
    bool m_changing = false;
    QPoint m_dragStart;
    QString m_popupName;
};

// The captions of the seven special folders in the default tree (also their file base names) and the
// language names they show.
QString DefaultFolderName(int position);
QString SpecialFolderLanguageName(int position);
// The position (0 to 6) of a special node, else -1.
int SpecialFolderPosition(const TTreeNode *node);
