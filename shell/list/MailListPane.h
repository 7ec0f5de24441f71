#pragma once
// The message list of the main window: the virtual list model over the shown folder's index in the
// grouping proxy, its filters (unread, period), sort kinds and groups, the unread counts it gives the
// tree, and the selection. New messages of the shown folder are added as rows, never by a refill.
//
// The message the user selects is announced by selectedMailChanged: the folder node, the row in
// MailList (MailList->item(row) is its item data) and its folder-file position; row -1 when none.
#include "shell/list/ListSorting.h"

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QTreeView;
class TFolderTreePane;
class TGroupedListModel;
class TMailList;
class TMailListModel;
class TTreeNode;
class THeadersData;
class QLabel;
class QWidget;
struct TMIdx;

// What the list pane needs of the window around it; the window fills it before it makes the pane.
struct TMailListHost
{
    QWidget *window = nullptr; // owns the pane and the list's view actions
    std::function<void()> setupColumns; // the columns of the layout shown
    std::function<void()> resetDeleteShortcuts;
    std::function<QLabel *()> positionField; // the status bar's field for "row/count"
};

class TMailListPane : public QObject
{
    Q_OBJECT
public:
    TMailListPane(TMailListHost host, QTreeView *view);
    ~TMailListPane() override;

    TMailList &list() { return *m_list; }
    TMailListModel &model();
    TGroupedListModel *proxy() const;
    QTreeView *view() const { return m_view; }
    void setTreePane(TFolderTreePane *tree) { m_tree = tree; }

    // List-wide state.
    bool DirectionFlag = true; // dates newest first, texts Z to A
    bool ShowAll = true;       // clear: unread only
    bool ActivateFirstPending = false;

    // Refills the list for the selected folder; the number of rows (-1: nothing could be listed).
    int ReadMailsInFolder();
    void SetColumnsHeader(TTreeNode *node);
    QStringList columnCaptions() const { return m_captions; }
    void SortMailList();
    void SortByColumn(int column);
    void GroupByColumn(int column);
    void GroupCompactList();
    void MailsColumnClick(int column);
    // Menu choices: sort kind ("Datum" … "Konto"), period ("Alle" … "4 Wochen"), filter.
    void SetSortKind(int kind);
    void SetPeriod(int period);
    void SetShowAll(bool all);
    void ResetFolderListState(TTreeNode *node);

    // Counts.
    void OrdnerSetSelectedBold(TTreeNode *node);
    void RecountFolder(TTreeNode *node); // 712
    void RecountSelected(TTreeNode *node); // 426
    // 129: new messages of the shown folder become rows (selection and scroll kept); otherwise the
    // folder is read again.
    // keepWhenEmpty: a message went away without the person's doing (a sent draft); an emptied folder
    // stays shown instead of giving way to "Ablage".
    void ReloadIfSelected(TTreeNode *node, bool keepWhenEmpty = false);
    void RefillListItem(THeadersData *item); // 669
    // 669 from the header cache: a row's entry got its local copy. False when it is no row of the list.
    bool RefillListEntry(const TMIdx *entry);
    // 669 from a synchronisation: a batch of the shown mailbox's entries got their local copies or the
    // server's flags.
    void RefillListEntries(const std::vector<const TMIdx *> &entries);
    // 668 (a synchronisation brought new mail): the shown mailbox's rows without a local copy, from the
    // first of them on, are fetched in the background. True when there was such a row.
    bool StartHeaderCache();
    // After a step with the arrow key (step +1 down, -1 up, see stepDirection): the next rows in that
    // direction (as shown) that have no local copy, up to count, fetched in the background while the
    // account's connection is free, so that the next step finds them on disk. False when nothing was
    // started (also while the connection is busy, or for step 0).
    bool FetchAheadOfCurrent(int step, int count);
    // +1 (down) or -1 (up) while the selection of an arrow-key step is announced, else 0 (a click).
    int stepDirection() const { return m_stepDirection; }

    // Finding and selecting rows (rows of MailList).
    int FindMailFromFilePos(const QString &folderFile, qint32 position);
    int FindNextUnselectedMail() const;
    void SelectMailItem(int row);
    void SelectNextMail(); // 705
    int currentRow() const;
    QList<int> selectedRows() const;
    void UpdateStatusBarCountMails();
    // The column captions and the date groups are shown again in the interface language.
    void RenewCaptions();
    // The rows as shown, top to bottom (group headers left out).
    QList<int> shownRows() const;

    void ToggleLock(bool on, bool screen = false);
    // The view shows the list's model (from the first fill on).
    void ensureModel();
    bool busy() const;

signals:
    void selectedMailChanged(TTreeNode *folder, int row, qint32 position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyGroups();
    void syncSelection();
    void announceCurrent();
    void appendNewRows();
    int sortKind() const;
    TTreeNode *folder() const;
    bool tryHeaderCache();

    TMailListHost m_host;
    QWidget *m_window;
    QTreeView *m_view;
    int m_stepDirection = 0;
    QWidget *m_viewport = nullptr;
    std::unique_ptr<TMailList> m_list;
    class Proxy;
    class Quiet;
    Proxy *m_proxy;
    int m_quiet = 0;
    std::unique_ptr<Quiet> m_removing; // while many scattered rows leave: the view lays out once
    TFolderTreePane *m_tree = nullptr;
    TListSortKeys m_keys;
    QStringList m_captions;
    int m_sortColumn = -1; // classic layout: the column sorted by
    QTimer *m_appendTimer;
    QTimer *m_cacheTimer = nullptr;
    static constexpr int kCacheTries = 300; // 30 seconds
    int m_cacheTries = 0;
    bool m_filling = false;
    bool m_keepWhenEmpty = false;
    int m_filledLayout = -1; // "DetailView" of the last fill: rows made in the other layout are refilled
    QPoint m_dragStart;
};
