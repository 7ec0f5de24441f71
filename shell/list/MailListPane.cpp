/*
 * Fills, sorts, groups and paints the message list of the selected folder and keeps its selection,
 * counts and status text in step. Rows run from the folder's index into the list's own model, then
 * through a grouping proxy that adds headers, fonts, pictures and check boxes, to the tree view
 * with its two-line delegate. Row numbers passed between methods are those of the list's model;
 * the view's indexes are mapped on the way in and out. Larger changes run under a counted guard
 * that detaches the proxy, and a flag holds back selection syncing until they are done. The view
 * gets the proxy at the first fill, so methods reached earlier check for that. Sort direction and
 * the unread filter are shared globals, while sort kind and period are stored with the folder.
 */
#include "shell/list/MailListPane.h"
#include "core/Translation.h"
#include "shell/base/TfmDataModule.h"
#include "shell/base/TimingLog.h"

#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "shell/list/ListLayout.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/OrdnerFile.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSync.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// The position in this list is the sort kind itself: SetColumnsHeader looks a kind up here, and
// the column menu passes the position on to SetSortKind. The order must therefore stay that of
// TSortKind.
const QStringList &sortKindCaptions()
{
    static const QStringList c = {QStringLiteral("Datum"), QStringLiteral("Betreff"), QStringLiteral("Von"),
                                  QStringLiteral("An"), QStringLiteral("Konto")};
    return c;
}

// Indexed by the folder's period number, as PeriodDays is. The two must keep the same order and
// length, since periodOf checks a number against PeriodDays and SetColumnsHeader then uses it
// here.
const QStringList &periodCaptions()
{
    static const QStringList c = {QStringLiteral("Alle"),   QStringLiteral("Heute"),  QStringLiteral("1 Tag"),
                                  QStringLiteral("3 Tage"), QStringLiteral("1 Woche"), QStringLiteral("4 Wochen")};
    return c;
}

// Decides whether the sender and recipient columns change places. SetColumnsHeader and
// SortByColumn both ask here, so a caption and the sort behind it stay in agreement. A null node
// counts as an ordinary folder.
bool isRecipientFolder(const TTreeNode *node)
{
    return node && (node == NodeOutbox || node == NodeSent || node == NodeDrafts || (node->data() && node->data()->SentMark));
}

// The folder's period as an index that is valid for PeriodDays. A missing folder, a negative
// number or one past the table gives 0, the entry captioned "Alle", so a damaged setting shows
// every message instead of reading outside the table.
int periodOf(const TOrdnerData *data)
{
    return data && data->iIPeriod >= 0 && data->iIPeriod < int(PeriodDays.size()) ? data->iIPeriod : 0;
}

// The compact layout's details line: the subject under the sender.
class TMailItemDelegate : public QStyledItemDelegate
{
public:
    explicit TMailItemDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view)
    {
        readLayout();
        // The layout's values are read once and again when the layout changes, not per row: after rows
        // are removed the view asks for the height of every row it passes.
        view->installEventFilter(this);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Rows of a set height need no measuring of their texts.
        if (m_itemHeight > 0 && !isGroupHeader(index))
            return QSize(option.rect.width(), m_itemHeight);
        // Group headers keep their natural height even when rows have a set one, which is why a
        // grouped list cannot use uniform row heights (see ensureModel).
        return QStyledItemDelegate::sizeHint(option, index);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends this event after setProperty on a dynamic property. Which property changed is
        // not checked, since reading both values again costs little. The event is passed on, so
        // the view handles it too.
        if (watched == m_view && event->type() == QEvent::DynamicPropertyChange)
            readLayout();
        return QStyledItemDelegate::eventFilter(watched, event);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QAbstractItemView *view = m_view;
        const bool details = m_detailLine && !isGroupHeader(index);
        if (!details) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row is split by integer division: at a height of 41 the top line gets 20 pixels and
        // the subject starts 20 pixels down and has the remaining 21.
        QStyleOptionViewItem top = option;
        top.rect.setHeight(option.rect.height() / 2);
        // The background of the whole row first, then the two lines.
        QStyleOptionViewItem back = option;
        back.text.clear();
        initStyleOption(&back, index);
        // initStyleOption has just filled in text, icon and check box from the index. They have to
        // go again after it, or the style would draw them centred over the full height, behind the
        // two lines painted next.
        back.text.clear();
        back.icon = QIcon();
        back.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration);
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &back, painter, view);
        QStyledItemDelegate::paint(painter, top, index);
        if (index.column() == 0) {
            // The role number must equal Proxy::SubjectRole, which is declared further down. The
            // proxy shows two columns in the compact layout, so the subject in the third source
            // column is reached through this role.
            const QString subject = index.data(Qt::UserRole + 0x4800).toString();
            QRect r = option.rect.adjusted(6, option.rect.height() / 2, -4, 0);
            painter->save();
            // The subject line takes over italics, underline and strike-out from the row's font
            // but not bold, so a new message stands out by its first line alone.
            QFont f = index.data(Qt::FontRole).value<QFont>();
            f.setBold(false);
            painter->setFont(f);
            painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                                  : option.palette.text().color());
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(subject, Qt::ElideRight, r.width()));
            painter->restore();
        }
    }

private:
    void readLayout()
    {
        m_itemHeight = m_view->property("itemHeight").toInt();
        m_detailLine = m_view->property("detailLine").toBool();
    }
    static bool isGroupHeader(const QModelIndex &index)
    {
        // Only the grouping proxy's top rows are headers; a message row always has a parent then.
        return !index.parent().isValid() && index.data(TGroupedListModel::GroupHeaderRole).toBool();
    }

    QAbstractItemView *m_view;
    int m_itemHeight = 0;
    bool m_detailLine = false;
};

} // namespace

// The grouping proxy with the list's captions and the item fonts and colours.
class TMailListPane::Proxy : public TGroupedListModel
{
public:
    using TGroupedListModel::TGroupedListModel;
    // Filled by SetColumnsHeader; while empty, headerData falls back to the layout's names.
    QStringList captions;

    enum { SubjectRole = Qt::UserRole + 0x4800 }; // the compact layout's details line

    // The compact layout shows two columns; its subject is the details line of the first.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A message row has no children and so no columns. The root and the group headers must
        // report the same number, or the rows under a header would lose cells.
        return parent.isValid() && !isGroupHeader(parent) ? 0 : (States.DetailView ? 2 : 6);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // Before a folder is shown the columns carry the layout's names.
            const QStringList names = captions.isEmpty() ? layoutCaptions() : captions;
            return section >= 0 && section < names.size() ? ShownText(names.at(section)) : QString();
        }
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return rightAligned(section) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        return TGroupedListModel::headerData(section, orientation, role);
    }
    static bool rightAligned(int section)
    {
        const TListLayout layout = ListLayout(States.DetailView);
        return section >= 0 && section < layout.columns.size() && layout.columns.at(section).rightAligned;
    }
    static QStringList layoutCaptions()
    {
        QStringList names;
        for (const TListColumn &column : ListLayout(States.DetailView).columns)
            names << column.caption;
        return names;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // This role is answered before the others and for whichever column is asked, as sourceText
        // goes to the source row itself.
        if (role == SubjectRole)
            return sourceText(index, 2);
        // An empty value means no check box at all. That is the case for headers, for the other
        // columns, and until ensureModel has handed over the selection model.
        if (role == Qt::CheckStateRole)
            return index.column() == 0 && !isGroupHeader(index) && selection
                       ? QVariant(isSourceRowSelected(mapToSource(index).row()) ? Qt::Checked : Qt::Unchecked)
                       : QVariant();
        if (role == Qt::FontRole && !isGroupHeader(index)) {
            const int status = TGroupedListModel::data(index, TMailListModel::StatusRole).toInt();
            const int mark = TGroupedListModel::data(index, TMailListModel::MarkRole).toInt();
            QFont font = QApplication::font();
            // Only the low byte of the status is compared; higher bits carry something else and
            // must be masked off first, as the counting methods below do too.
            if (IsMailNew(status & 0xFF))
                font.setBold(true);
            if (TGroupedListModel::data(index, TMailListModel::ImageRole).toInt() == kImapDeletedImage)
                font.setStrikeOut(true);
            if (mark > 0 && index.column() <= 2) {
                if (States.StyleIndex == 1)
                    font.setUnderline(true);
                else
                    font.setItalic(true);
            }
            return font;
        }
        if (role == Qt::DecorationRole)
            return isGroupHeader(index) ? QVariant() : picture(index);
        // From the fourth column on, the text keeps the view's own colour; the first three columns
        // take the one the base class gives.
        if (role == Qt::ForegroundRole && index.column() > 2)
            return {};
        if (role == Qt::TextAlignmentRole && !isGroupHeader(index) && rightAligned(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return TGroupedListModel::data(index, role);
    }
    // The row's status picture stands before the first column's text; the reminder mark (or, in the
    // compact layout, the mark or attachment picture) before the second's.
    QVariant picture(const QModelIndex &index) const
    {
        if (!fmDataModule || index.column() > 1)
            return {};
        int image = -1;
        if (index.column() == 0) {
            image = TGroupedListModel::data(index, TMailListModel::ImageRole).toInt();
        } else {
            // The reminder mark wins. Only when there is none, shown by a negative number, is the
            // other picture looked up, as the cell has room for one.
            image = TGroupedListModel::data(index, TMailListModel::FollowUpImageRole).toInt();
            if (image < 0)
                image = TGroupedListModel::data(index, TMailListModel::FirstColumnImageRole).toInt();
        }
        if (image < 0 || !fmDataModule->MailListImages.has(image))
            return {};
        return fmDataModule->MailListImages.icon(image);
    }
    // Each row's check box shows whether the row is selected; checking it selects the row.
    QItemSelectionModel *selection = nullptr;
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = TGroupedListModel::flags(index);
        if (index.column() == 0 && !isGroupHeader(index))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Checking does not store a value in the model. It changes the selection, and the view's
        // selection signal then comes back through selectionChanged and repaints the box.
        // Returning true tells the view that the click was accepted.
        if (role != Qt::CheckStateRole || !selection || index.column() != 0 || isGroupHeader(index))
            return TGroupedListModel::setData(index, value, role);
        selection->select(index, (value.toInt() == Qt::Checked ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::Deselect)
                                     | QItemSelectionModel::Rows);
        return true;
    }
    // Whether the source row is selected in the view, from one flag a row made again after a change:
    // asking the selection model passes over all its ranges, for each row painted or measured.
    bool isSourceRowSelected(int sourceRow) const
    {
        // Built on the first question after a change, by one pass over the selected ranges, and
        // then answered by a lookup. The flags are indexed by source row, so they fit regardless
        // of how the proxy groups the rows. Header rows map to no source row and are skipped. With
        // rows 2 and 5 of 6 selected, the flags read 0 0 1 0 0 1.
        if (m_selectedDirty) {
            m_selected.assign(size_t(sourceModel() ? std::max(0, sourceModel()->rowCount()) : 0), 0);
            if (selection)
                for (const QItemSelectionRange &range : selection->selection())
                    for (int row = range.top(); row <= range.bottom(); ++row)
                        if (const QModelIndex s = mapToSource(index(row, 0, range.parent()));
                            s.isValid() && size_t(s.row()) < m_selected.size())
                            m_selected[size_t(s.row())] = 1;
            m_selectedDirty = false;
        }
        return sourceRow >= 0 && size_t(sourceRow) < m_selected.size() && m_selected[size_t(sourceRow)];
    }
    // Has to follow every insert, removal, reset or new layout of the proxy, because the flags are
    // kept by row number and would otherwise describe the rows that stood there before. The
    // constructor connects it to those signals.
    void forgetSelected() { m_selectedDirty = true; }
    // The rows are gone anyway: a selection of thousands would otherwise be carried through the change.
    void rowsAboutToBeReplaced() override
    {
        // reset() drops the selection without sending signals. No selectionChanged will arrive to
        // mark the flags as stale, so that is done by hand below.
        if (selection)
            selection->reset();
        m_selectedDirty = true;
    }
    // The check boxes follow a selection change; true when the view must repaint them all instead
    // (a signal per range makes the tree view find each range's place, row by row).
    bool selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
    {
        // Marked stale before any dataChanged goes out, since the view may ask for the new check
        // states at once. The limit counts the ranges of both lists together: 20 selected and 13
        // deselected make 33, and the caller repaints everything.
        m_selectedDirty = true;
        if (selected.size() + deselected.size() > 32)
            return true;
        for (const QItemSelection *s : {&selected, &deselected})
            for (const QItemSelectionRange &r : *s)
                emit dataChanged(index(r.top(), 0, r.parent()), index(r.bottom(), 0, r.parent()), {Qt::CheckStateRole});
        return false;
    }

private:
    mutable std::vector<char> m_selected;
    mutable bool m_selectedDirty = true;

public:
    // Display text of any source column for a proxy row, also of columns the compact layout hides.
    // A header has no source row and yields an empty string.
    QString sourceText(const QModelIndex &index, int column) const
    {
        const QModelIndex s = mapToSource(index.siblingAtColumn(0));
        return s.isValid() ? s.sibling(s.row(), column).data().toString() : QString();
    }
};

// While the list changes in several steps (fill, sort, groups) the proxy is taken off its source, so
// the view lays out its rows once at the end instead of after every step.
class TMailListPane::Quiet
{
public:
    // Guards may be nested, and only the outermost one detaches the proxy. ReadMailsInFolder holds
    // one while SortMailList takes another: the counter goes 1, 2, 1, 0, and the view sees a
    // single change. While detached, proxy indexes map to nothing, so sorting and grouping work on
    // the list's model directly.
    explicit Quiet(TMailListPane *pane) : m_pane(pane)
    {
        if (m_pane->m_quiet++ == 0)
            m_pane->m_proxy->setSourceModel(nullptr);
    }
    ~Quiet()
    {
        // Attaching the source again makes the view start over with its rows. Whoever wants to
        // keep selection, current row or scroll position must note them before the guard is made
        // and restore them after it has gone, as appendNewRows does.
        if (--m_pane->m_quiet == 0)
            m_pane->m_proxy->setSourceModel(&m_pane->m_list->model());
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    TMailListPane *m_pane;
};

// The base class reads host.window before the host is moved into m_host; from then on the window
// has to be taken from m_host. The view keeps its old model for now: ensureModel switches it at
// the first fill.
TMailListPane::TMailListPane(TMailListHost host, QTreeView *view)
    : QObject(host.window), m_host(std::move(host)), m_window(m_host.window), m_view(view), m_list(std::make_unique<TMailList>()),
      m_proxy(new Proxy(this)), m_appendTimer(new QTimer(this))
{
    MailList = m_list.get();
    m_proxy->setSourceModel(&m_list->model());
    m_view->header()->setSectionsClickable(true);
    m_view->installEventFilter(this);
    m_viewport = m_view->viewport(); // compared by address: it can be half destroyed when its events come
    m_viewport->installEventFilter(this);
    m_viewport->setMouseTracking(true);
    connect(m_view, &QAbstractItemView::clicked, this, [this] { announceCurrent(); });
    connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int column) { MailsColumnClick(column); });
    // New messages arrive in bursts: one pass adds all that came since the last event-loop turn.
    m_appendTimer->setSingleShot(true);
    // An interval of 0 fires once the waiting events are handled. Starting it again while it is
    // pending does not add a second run, so a burst of messages ends in one pass.
    m_appendTimer->setInterval(0);
    connect(m_appendTimer, &QTimer::timeout, this, [this] { appendNewRows(); });
    // "n/m" in the status bar follows every change of the rows, whoever took them out or added them.
    auto *countTimer = new QTimer(this);
    countTimer->setSingleShot(true);
    countTimer->setInterval(0);
    connect(countTimer, &QTimer::timeout, this, [this] { UpdateStatusBarCountMails(); });
    // Starting a running timer merely restarts it, so removing many rows one by one leads to one
    // update of the field.
    const auto recount = [countTimer] { countTimer->start(); };
    TMailListModel *rows = &m_list->model();
    connect(rows, &QAbstractItemModel::rowsRemoved, countTimer, recount);
    connect(rows, &QAbstractItemModel::rowsInserted, countTimer, recount);
    connect(rows, &QAbstractItemModel::modelReset, countTimer, recount);
    const auto forget = [this] { m_proxy->forgetSelected(); };
    connect(m_proxy, &QAbstractItemModel::modelReset, this, forget);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, forget);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, forget);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, forget);
    // The guard is kept in a member because the removal begins in one signal and ends in another.
    // The closing signal must follow, or the proxy would stay detached and the list look empty.
    connect(rows, &TMailListModel::manyRowsAboutToBeRemoved, this, [this] { m_removing = std::make_unique<Quiet>(this); });
    connect(rows, &TMailListModel::manyRowsRemoved, this, [this] { m_removing.reset(); });
    // Flags of many rows changed: what the view shows is painted again, nothing is measured.
    connect(rows, &TMailListModel::rowsRestyled, this, [this] {
        // While the proxy is detached there is nothing to restyle, and the view fetches everything
        // anew once it is attached again.
        if (m_quiet)
            return;
        m_proxy->sourceRowsRestyled();
        m_view->viewport()->update();
    });
    m_cacheTimer = new QTimer(this);
    m_cacheTimer->setSingleShot(true);
    m_cacheTimer->setInterval(100);
    connect(m_cacheTimer, &QTimer::timeout, this, [this] { tryHeaderCache(); });

    // Makes a checkable action owned by the window. The object name matters: SetShowAll and
    // ResetFolderListState find the actions by it later, so a name changed here has to be changed
    // there too.
    auto filter = [this](const QString &name, const QString &caption, bool checked) {
        auto *a = new QAction(caption, m_window);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(checked);
        m_window->addAction(a);
        return a;
    };
    QAction *all = filter(QStringLiteral("cViewAllMails"), QStringLiteral("Alle Nachrichten anzeigen"), true);
    QAction *unread = filter(QStringLiteral("cViewUnRead"), QStringLiteral("Ungelesene Nachrichten"), false);
    auto *quick = new QAction(QStringLiteral("Ungelesene"), m_window);
    quick->setObjectName(QStringLiteral("cViewUnReadLF"));
    m_window->addAction(quick);
    // triggered comes from the user and not from setChecked, so SetShowAll can set the check marks
    // of these actions without calling itself again.
    connect(all, &QAction::triggered, this, [this] { SetShowAll(true); });
    connect(unread, &QAction::triggered, this, [this] { SetShowAll(false); });
    connect(quick, &QAction::triggered, this, [this] { SetShowAll(!ShowAll); });
}

void TMailListPane::ensureModel()
{
    // Everything below is done once, at the first fill. Running it again would connect the signals
    // a second time and make another delegate.
    if (m_view->model() == m_proxy)
        return;
    {
        // The list takes over the view at its first fill; the columns it brings are no resize by the user.
        const QSignalBlocker quiet(m_view->header());
        // The view does not delete a model when it gets another one. The old one is removed here
        // only if the view is its parent, and later rather than now, as events for it may still be
        // waiting.
        QAbstractItemModel *before = m_view->model();
        m_view->setModel(m_proxy);
        if (before && before->parent() == m_view)
            before->deleteLater();
    }
    ShowGroupedList(m_view, m_proxy);
    m_view->setItemDelegate(new TMailItemDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without group headers every row has the layout's height (the delegate gives it): the view then
    // places a row without asking the height of each one above it, as it does after rows went away.
    const auto uniform = [this] {
        m_view->setUniformRowHeights(!m_proxy->isGrouped() && m_view->property("itemHeight").toInt() > 0);
    };
    uniform();
    connect(m_proxy, &QAbstractItemModel::modelReset, this, uniform);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, uniform);
    // setModel gives the view a new selection model, so this connection and the pointer handed to
    // the proxy can only be made after it. Inside, the proxy comes first to mark its flags stale,
    // then the list's own selection is brought up to date.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                if (m_proxy->selectionChanged(selected, deselected))
                    m_view->viewport()->update();
                syncSelection();
                // "Auswahl aufheben" and a click beside the rows leave no message chosen: "n/m" says so.
                if (!m_view->selectionModel()->hasSelection())
                    UpdateStatusBarCountMails();
            });
    m_proxy->selection = m_view->selectionModel();
    m_host.setupColumns();
}

TMailListPane::~TMailListPane()
{
    if (MailList == m_list.get())
        MailList = nullptr;
}

TMailListModel &TMailListPane::model()
{
    return m_list->model();
}

TGroupedListModel *TMailListPane::proxy() const
{
    return m_proxy;
}

TTreeNode *TMailListPane::folder() const
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

// The stored sort kind, limited to the known ones: no folder, a folder without data or a number
// outside 0 to 4 gives the date. Callers may therefore use the result as an index without checking
// it.
int TMailListPane::sortKind() const
{
    const TOrdnerData *data = OrdnerDataOf(folder());
    return data && data->iISort >= 0 && data->iISort <= skAccount ? data->iISort : skDate;
}

// ---- filling ----

int TMailListPane::ReadMailsInFolder()
{
    TTreeNode *node = folder();
    // An override cursor is the sign of a screen lock (see ToggleLock). While one is set the fill
    // is refused, with the same -1 that stands for a folder that could not be read.
    if (!node || QApplication::overrideCursor())
        return -1;
    TOrdnerData *data = OrdnerDataOf(node);
    ensureModel();
    // Locking comes before the rows are touched, as it also announces that no message is selected.
    // Listeners let go of the old message while the list still holds it.
    ToggleLock(true);
    SetColumnsHeader(node);
    m_filledLayout = States.DetailView ? 1 : 0;
    // Clearing the view's selection would otherwise run syncSelection for rows about to go. The
    // list's own selection is cleared directly after it instead.
    m_filling = true;
    m_view->selectionModel()->clear();
    m_filling = false;
    m_list->selection().clear();
    int count = -1;
    {
        const Quiet quiet(this);
        count = data ? LoadOrdnerMailList(node, ShowAll, PeriodDays[size_t(periodOf(data))]) : -1;
        TimingLog::mark("list-loaded");
        // The keys are found by the address of an entry. This must come before the sort: with
        // another index, an address could belong to a new entry and bring back the key of an old
        // one.
        m_keys.useIndex(data ? data->MailIndex : nullptr);
        if (count < 0)
            m_list->model().clear();
        m_list->setFolder(node);
        if (count > 0)
            SortMailList();
        else
            m_proxy->removeAllGroups();
        TimingLog::mark("list-sorted");
    }
    // The nodes that only hold restored or archived folders have no file of their own: they stay shown.
    const bool holder = node && (node == NodeBackupFolders || node == NodeArchivedFolders);
    // A folder whose messages are all deleted, not yet compacted, stays too: only while it is selected
    // can "Gelöschte Mails wiederherstellen" bring them back.
    bool allDeleted = false;
    if (count == 0 && data && data->MailIndex && data->MailIndex->count() > 0) {
        // Starts as true and is turned off by the first entry not marked deleted: three deleted
        // entries leave it true, two deleted and one merely filtered out make it false. An index
        // without entries never gets here and counts as empty.
        allDeleted = true;
        data->MailIndex->forEachEntry([&allDeleted](const TMIdx &e) { allDeleted = allDeleted && e.Deleted != 0; });
    }
    if (count <= 0 && (!data || !data->bImap) && !holder && !m_keepWhenEmpty && !allDeleted) {
        // An empty folder gives way to "Ablage", unless it is "Ablage" (which would ask for itself again).
        if (NodeAblage && NodeAblage != node && m_tree) {
            // This way out passes by the release at the end of the method, so the lock is lifted
            // here. Counts and the pending first message are not set for the folder being left.
            ToggleLock(false);
            m_tree->selectNode(NodeAblage);
            return count;
        }
    }
    // Counts the rows now in the model, so it has to come after the fill.
    OrdnerSetSelectedBold(node);
    ActivateFirstPending = node != NodeDeleted && States.ActivateFirstMail;
    ToggleLock(false);
    UpdateStatusBarCountMails();
    return count;
}

void TMailListPane::SetColumnsHeader(TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    QStringList captions;
    if (States.DetailView) {
        const int kind = sortKind();
        const int period = periodOf(data);
        const QString filter = ShowAll ? QString() : ShownText(QStringLiteral("Ungelesene Nachrichten - "));
        // With the unread filter on, sort kind 1 and period 4 this reads "Ungelesene Nachrichten -
        // Betreff (1 Woche)". The parts are translated one by one, so the assembled text needs no
        // entry of its own.
        captions << filter + ShownText(sortKindCaptions().at(kind)) + QStringLiteral(" (")
                        + ShownText(periodCaptions().at(period)) + QStringLiteral(")");
        if (kind == skDate)
            captions << ShownText(DirectionFlag ? QStringLiteral("Neu -> Alt") : QStringLiteral("Alt -> Neu"));
        else // the descending comparison runs from Z to A: the caption names that order
            captions << (DirectionFlag ? QStringLiteral("Z-A") : QStringLiteral("A-Z"));
        captions << QString();
    } else {
        // Folders of outgoing mail put the recipient second, where the sender stands elsewhere.
        // SortByColumn makes the same exchange for its keys.
        const bool swap = isRecipientFolder(node);
        captions << QStringLiteral("Konto") << (swap ? QStringLiteral("An") : QStringLiteral("Von"))
                 << (swap ? QStringLiteral("Von") : QStringLiteral("An")) << QStringLiteral("Betreff")
                 << QStringLiteral("Gesendet") << QStringLiteral("Grösse");
    }
    m_captions = captions;
    m_proxy->captions = captions;
    emit m_proxy->headerDataChanged(Qt::Horizontal, 0, int(captions.size()) - 1);
}

void TMailListPane::SortMailList()
{
    const Quiet quiet(this);
    if (States.DetailView) {
        const int kind = sortKind();
        m_list->model().reorder([&](std::vector<TMIdx *> &rows) { m_keys.sort(rows, kind, DirectionFlag); });
        // Must follow the sort directly: for text kinds the groups ask letterAt, which reads the
        // letters the last sort left in row order.
        GroupCompactList();
    } else {
        // No column chosen yet means -1 and falls back to column 4, the date sent. SortByColumn
        // stores what it is given, so the next call finds 4 there.
        SortByColumn(m_sortColumn >= 0 ? m_sortColumn : 4);
        GroupByColumn(m_sortColumn >= 0 ? m_sortColumn : 4);
    }
}

void TMailListPane::SortByColumn(int column)
{
    // Remembered so that later refills and appended messages keep the order the user chose;
    // ResetFolderListState sets it back to -1.
    m_sortColumn = column;
    const bool swap = isRecipientFolder(folder());
    m_list->model().reorder([&](std::vector<TMIdx *> &rows) {
        switch (column) {
        case 4: m_keys.sort(rows, skDate, DirectionFlag); break;
        case 5: // sizes: the larger first
            // With the flag off, sizes 10 and 500 come out as 500, 10; with it on, as 10, 500.
            // Both comparisons are strict, as a stable sort needs, so messages of equal size keep
            // their order.
            std::stable_sort(rows.begin(), rows.end(), [&](const TMIdx *a, const TMIdx *b) {
                return DirectionFlag ? a->Size < b->Size : a->Size > b->Size;
            });
            break;
        case 0: m_keys.sort(rows, skAccount, DirectionFlag); break;
        case 1: m_keys.sort(rows, swap ? skRecipients : skSender, DirectionFlag); break;
        case 2: m_keys.sort(rows, swap ? skSender : skRecipients, DirectionFlag); break;
        default: m_keys.sort(rows, skSubject, DirectionFlag); break;
        }
    });
}

void TMailListPane::GroupByColumn(int column)
{
    // An empty list is treated like grouping switched off, so no headers stand without rows.
    if (!States.Grouped || m_list->count() == 0) {
        m_proxy->removeAllGroups();
        m_proxy->setGroupView(false);
        return;
    }
    TMailListModel &model = m_list->model();
    const TOrdnerData *data = OrdnerDataOf(folder());
    if (column == 4) {
        const bool inverted = data ? data->ViewSwitches[4] : DirectionFlag;
        GroupListViewByDate(*m_proxy, inverted, [&model](int row) { return model.entryAt(row)->Date; });
    } else if (column == 5) {
        const int m = States.GroupedSizeMultiplier;
        m_proxy->setGroups(SizeGroupNames(), false,
                           [&model, m](int row) { return SizeGroupOf(ParseSize(model.text(row, 5)), m); });
    } else {
        std::vector<TGroupedListModel::Group> groups;
        for (const QString &name : LetterGroupNames())
            groups.push_back({name == QLatin1String("Leer") ? int('L') : int(name.at(0).unicode()), name});
        m_proxy->setGroups(std::move(groups), !DirectionFlag,
                           [&model, column](int row) { return LetterGroupOf(model.text(row, column)); });
    }
}

void TMailListPane::GroupCompactList()
{
    m_proxy->setGroupView(false);
    if (!States.Grouped || m_list->count() == 0) {
        m_proxy->removeAllGroups();
        return;
    }
    TMailListModel &model = m_list->model();
    const int kind = sortKind();
    if (kind >= skSubject && kind <= skRecipients) {
        std::vector<TGroupedListModel::Group> groups;
        for (const QString &name : LetterGroupNames())
            groups.push_back({name == QLatin1String("Leer") ? int('L') : int(name.at(0).unicode()), name});
        // The groups run the way the rows do (Z first while the texts run from Z to A).
        m_proxy->setGroups(std::move(groups), !DirectionFlag,
                           [this, &model, kind](int row) { return m_keys.letterAt(size_t(row), model.entryAt(row), kind); });
    } else {
        GroupListViewByDate(*m_proxy, DirectionFlag, [&model](int row) { return model.entryAt(row)->Date; });
    }
}

void TMailListPane::MailsColumnClick(int column)
{
    TOrdnerData *data = OrdnerDataOf(folder());
    if (States.DetailView) {
        // The first header opens a menu of sort kinds and periods, the second turns the direction
        // round. The menu lives on the stack and exec waits, so the chosen entry runs before it is
        // destroyed.
        if (column == 0) {
            QMenu menu(m_view);
            for (int k = 0; k < sortKindCaptions().size(); ++k) {
                QAction *a = menu.addAction(sortKindCaptions().at(k), this, [this, k] { SetSortKind(k); });
                a->setCheckable(true);
                a->setChecked(k == sortKind());
            }
            menu.addSeparator();
            for (int p = 0; p < periodCaptions().size(); ++p) {
                QAction *a = menu.addAction(periodCaptions().at(p), this, [this, p] { SetPeriod(p); });
                a->setCheckable(true);
                a->setChecked(p == periodOf(data));
            }
            menu.exec(QCursor::pos() + QPoint(0, 14));
        } else if (column == 1) {
            // Turning the direction needs a new sort but no reading of the folder. The header is
            // renewed as well, because its second caption names the direction.
            DirectionFlag = !DirectionFlag;
            SortMailList();
            SetColumnsHeader(folder());
        }
        return;
    }
    // The flag is shared by all columns and flips at every click, also on a different column:
    // after a descending sort by date, a click on "Betreff" sorts ascending.
    DirectionFlag = !DirectionFlag;
    m_view->header()->setSortIndicatorShown(true);
    m_view->header()->setSortIndicator(column, DirectionFlag ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Covers sorting and grouping together, so the view lays out its rows once. It ends with the
    // method.
    const Quiet quiet(this);
    SortByColumn(column);
    GroupByColumn(column);
    if (data && column >= 0 && column < int(data->ViewSwitches.size()))
        data->ViewSwitches[size_t(column)] = !data->ViewSwitches[size_t(column)];
}

void TMailListPane::SetSortKind(int kind)
{
    // Numbers outside 1 to 4 become 0, the date. The kind is kept with the folder and read back by
    // sortKind during the fill that the tree is asked for below.
    if (TOrdnerData *data = OrdnerDataOf(folder()))
        data->iISort = kind >= 1 && kind <= 4 ? kind : 0;
    // A new kind starts descending: the newest first for dates, Z first for texts.
    DirectionFlag = true;
    if (m_tree)
        m_tree->OrdnerChange(folder());
}

void TMailListPane::SetPeriod(int period)
{
    // Numbers outside 1 to 5 become 0, all messages. The period decides which entries are loaded,
    // so sorting again would not do and the folder is read anew. The direction stays as it was.
    if (TOrdnerData *data = OrdnerDataOf(folder()))
        data->iIPeriod = period >= 1 && period <= 5 ? period : 0;
    if (m_tree)
        m_tree->OrdnerChange(folder());
}

void TMailListPane::SetShowAll(bool all)
{
    // Set before the tree is asked to reload, since the fill reads it to choose the entries. The
    // third action is a switch and names what a further click brings: "Ungelesene" while all are
    // shown, "Alle" while the filter is on.
    ShowAll = all;
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("cViewAllMails")))
        a->setChecked(all);
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("cViewUnRead")))
        a->setChecked(!all);
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("cViewUnReadLF")))
        a->setText(all ? QStringLiteral("Ungelesene") : QStringLiteral("Alle"));
    if (m_tree && folder())
        m_tree->OrdnerChange(folder());
}

// Puts view settings back to their start values without reloading. That is why it writes ShowAll
// and the actions itself: SetShowAll would ask the tree to read the folder again. A node without
// data skips its own settings, but the shared ones are still reset.
void TMailListPane::ResetFolderListState(TTreeNode *node)
{
    if (TOrdnerData *data = OrdnerDataOf(node)) {
        data->ViewSwitches.fill(false);
        if (!States.DetailView)
            data->ViewSwitches[4] = true;
        data->LastShownUid.clear();
    }
    DirectionFlag = true;
    ShowAll = true;
    m_sortColumn = -1;
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("cViewAllMails")))
        a->setChecked(true);
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("cViewUnRead")))
        a->setChecked(false);
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("cViewUnReadLF")))
        a->setText(QStringLiteral("Ungelesene"));
}

// ---- counts ----

void TMailListPane::OrdnerSetSelectedBold(TTreeNode *node)
{
    // Takes the numbers from the rows in the list, so it is right only for the folder the list
    // holds; for others there is RecountFolder. With 120 rows, 7 of them new, iCount is 120, iRead
    // 113, and the tree shows 7.
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || !m_tree)
        return;
    int fresh = 0;
    const auto &rows = m_list->model().rows();
    for (const TMIdx *e : rows)
        if (IsMailNew(e->Status & 0xFF))
            ++fresh;
    data->iCount = int(rows.size());
    data->iRead = int(rows.size()) - fresh;
    m_tree->ShowCount(node, fresh);
    m_tree->SetParentBold(node);
}

void TMailListPane::RecountFolder(TTreeNode *node)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || !m_tree)
        return;
    // Works from the folder's index and not from the rows, so the folder need not be the one
    // shown. The total must be counted first, as the number of read messages is derived from it
    // below.
    TMailIndex *index = MailIndexOf(data);
    const int period = PeriodDays[size_t(periodOf(data))];
    CountVisibleEntries(index, data, ShowAll, period); // the folder's total
    // The caption counts the new messages among those listed, as selecting the folder does; with every
    // message listed the listed count would pass for the unread count after a delete or a move.
    int fresh = 0;
    if (index) {
        // The day is fixed once before the loop, so that all entries are measured against the same
        // date even if midnight passes meanwhile.
        const double today = std::floor(DateTimeToDays(QDateTime::currentDateTime()));
        index->forEachEntry([&](const TMIdx &e) {
            if (EntryIsShown(e, ShowAll, period, today) && IsMailNew(e.Status & 0xFF))
                ++fresh;
        });
    }
    data->iRead = data->iCount - fresh;
    m_tree->ShowCount(node, fresh);
}

void TMailListPane::RecountSelected(TTreeNode *node)
{
    if (node && node == folder())
        OrdnerSetSelectedBold(node);
}

void TMailListPane::ReloadIfSelected(TTreeNode *node, bool keepWhenEmpty)
{
    if (!node || node != folder())
        return;
    TOrdnerData *data = OrdnerDataOf(node);
    // Adding to the list is possible only if it already shows this folder, has rows and was filled
    // for the layout now in use. Anything else needs a refill.
    const bool sameList = m_list->folder() == node && data && data->MailIndex
                          && m_list->model().rowCount() > 0 && m_filledLayout == (States.DetailView ? 1 : 0);
    bool intact = sameList;
    if (intact) { // a row whose message went away (deleted, or expunged elsewhere) asks for a real refill
        // Collects the addresses of the entries the index holds now, so that each row costs one
        // lookup instead of a search through the index.
        QSet<const TMIdx *> live;
        data->MailIndex->withEntries([&live](const auto &entries) {
            live.reserve(qsizetype(entries.size()));
            for (const auto &e : entries)
                live.insert(e.get());
            return 0;
        });
        for (const TMIdx *e : m_list->model().rows())
            if (e->Deleted || !live.contains(e)) {
                intact = false;
                break;
            }
    }
    if (intact) {
        // Every row still stands, so at most new messages are missing. They are added by the
        // timer, and the user's selection and scroll position survive.
        m_appendTimer->start();
        return;
    }
    if (m_tree) {
        m_tree->ForcedReload = true;
        // The wish to stay on an emptied folder reaches ReadMailsInFolder through this member and
        // holds for this one click. The former value is put back rather than false, so a reload
        // inside another leaves the outer one's setting alone.
        const bool before = m_keepWhenEmpty;
        m_keepWhenEmpty = keepWhenEmpty;
        m_tree->OrdnerClick();
        m_keepWhenEmpty = before;
    }
}

void TMailListPane::appendNewRows()
{
    TTreeNode *node = folder();
    // The timer may fire after the user has gone to another folder; new entries are then left to
    // that folder's next fill.
    if (!node || m_list->folder() != node)
        return;
    TMailListModel &model = m_list->model();
    if (!model.hasNewEntries())
        return;
    // What the user sees stays: the selected rows, the current one and the row at the top.
    std::vector<const TMIdx *> selected;
    // Remembered by entry and not by row number, because the sort below moves the rows: a message
    // in row 0 may be in row 3 once three newer ones are added.
    for (int row : selectedRows())
        selected.push_back(model.entryAt(row));
    const TMIdx *current = model.entryAt(currentRow());
    // A list scrolled to its top stays there: new rows above the visible part come into view.
    const bool atTop = m_view->verticalScrollBar()->value() == m_view->verticalScrollBar()->minimum();
    const QModelIndex topIndex = m_proxy->mapToSource(m_view->indexAt(QPoint(2, 2)));
    const TMIdx *top = topIndex.isValid() && !atTop ? model.entryAt(topIndex.row()) : nullptr;

    // Held until the old selection is back, so syncSelection runs once at the end and not for the
    // passing states. Each way out from here has to clear it.
    m_filling = true;
    int added = 0;
    {
        const Quiet quiet(this);
        added = model.appendNewEntries();
        if (added > 0 && States.DetailView) {
            const int kind = sortKind();
            // The old rows are already in order, so only the added ones are sorted and then merged
            // in. The layout with columns sorts the whole list again.
            model.reorder(
                [&](std::vector<TMIdx *> &rows) { m_keys.mergeAdded(rows, size_t(added), kind, DirectionFlag); });
            GroupCompactList();
        } else if (added > 0) {
            SortByColumn(m_sortColumn >= 0 ? m_sortColumn : 4);
            GroupByColumn(m_sortColumn >= 0 ? m_sortColumn : 4);
        }
    }
    if (added <= 0) {
        m_filling = false;
        return;
    }
    // Made after the guard has gone, since mapFromSource needs the proxy attached. One pass notes
    // the row of each entry, which spares a search through the list for every selected message.
    std::unordered_map<const TMIdx *, int> rowOf;
    if (!selected.empty() || current || top) {
        rowOf.reserve(model.rows().size());
        for (size_t i = 0; i < model.rows().size(); ++i)
            rowOf.emplace(model.rows()[i], int(i));
    }
    auto proxyIndexOf = [&](const TMIdx *e) {
        const auto it = e ? rowOf.find(e) : rowOf.end();
        return it == rowOf.end() ? QModelIndex() : m_proxy->mapFromSource(model.index(it->second, 0));
    };
    QItemSelection selection;
    for (const TMIdx *e : selected)
        if (const QModelIndex idx = proxyIndexOf(e); idx.isValid())
            selection.select(idx, idx);
    // All rows are selected in one call, giving one selection signal. The current row follows with
    // NoUpdate, because setting it in the usual way would replace the selection just restored.
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (const QModelIndex idx = proxyIndexOf(current); idx.isValid())
        m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    if (const QModelIndex idx = proxyIndexOf(top); idx.isValid())
        m_view->scrollTo(idx, QAbstractItemView::PositionAtTop);
    else if (atTop)
        m_view->scrollToTop();
    m_filling = false;
    syncSelection();
    OrdnerSetSelectedBold(node);
    UpdateStatusBarCountMails();
}

void TMailListPane::RefillListItem(THeadersData *item)
{
    // The entry's texts may have changed, so its sort keys are dropped before the row is
    // refreshed. The row keeps its place until the next sort.
    if (item && item->IndexEntry) {
        m_keys.forget(item->IndexEntry);
        m_list->model().refreshEntry(item->IndexEntry);
    }
}

bool TMailListPane::RefillListEntry(const TMIdx *entry)
{
    TMailListModel &model = m_list->model();
    const auto &rows = model.rows();
    // Returns false when the entry is not in the list, for instance because a filter hides it, so
    // the caller can tell that no row was updated.
    const auto it = std::find(rows.begin(), rows.end(), entry);
    if (!entry || it == rows.end())
        return false;
    // The row's item data was made while the message had no local copy.
    if (THeadersData *item = model.headersData(int(it - rows.begin())); item && item->Position < 0 && entry->Position >= 0)
        item->Position = entry->Position;
    m_keys.forget(entry);
    model.refreshEntries({entry});
    return true;
}

void TMailListPane::RefillListEntries(const std::vector<const TMIdx *> &entries)
{
    // A copy or a flag changes no text a row is sorted by: the sort keys stay.
    m_list->model().refreshEntries(entries);
}

bool TMailListPane::StartHeaderCache()
{
    // Each start from outside gets the full number of tries. The timer calls tryHeaderCache
    // directly, so its repeats count on.
    m_cacheTries = 0;
    return tryHeaderCache();
}

bool TMailListPane::tryHeaderCache()
{
    TTreeNode *node = folder();
    TOrdnerData *data = OrdnerDataOf(node);
    // A mailbox synchronised with whole messages gets them from the synchronisation itself.
    if (!data || !data->bImap || !data->Connection || data->SyncStatus == 1 || m_list->folder() != node)
        return false;
    // New rows still waiting to be added count too.
    if (m_appendTimer->isActive()) {
        // The waiting pass is done now instead of by the timer, so that the newest messages are
        // among the rows looked at below.
        m_appendTimer->stop();
        appendNewRows();
    }
    // The cache thread must not read the list: it gets the UIDs of up to ten rows as shown, from the
    // first row without a local copy on.
    const QList<int> shown = shownRows();
    const TMailListModel &model = m_list->model();
    qsizetype first = -1;
    for (qsizetype i = 0; i < shown.size() && first < 0; ++i)
        if (const TMIdx *e = model.entryAt(shown[i]); e && e->Position < 0)
            first = i;
    if (first < 0)
        return false;
    QList<quint32> uids;
    // Looks at ten shown rows at most, counted from the first without a local copy: if that is the
    // fifth row, rows 5 to 14. Rows that already have a copy, or whose UID is no number, take up a
    // place without adding to the list, so fewer than ten UIDs may result.
    for (qsizetype i = first; i < shown.size() && i < first + 10; ++i) {
        const TMIdx *e = model.entryAt(shown[i]);
        bool ok = false;
        const quint32 uid = e ? e->Texts[TMIdx::Uid].toUInt(&ok) : 0;
        if (ok && e->Position == -1)
            uids << uid;
    }
    // The synchronisation that found the new mail may still be ending: starting now would wait for it
    // here, and cut it after a while. The cache follows once the account's connection is free.
    if (data->Connection->BusyCount > 0) {
        // Each repeat comes 100 ms later and goes through the whole method again. The folder is
        // checked and the UIDs are collected anew, so nothing gathered for an earlier state is
        // used. After kCacheTries repeats the timer is not started again.
        if (++m_cacheTries <= kCacheTries)
            m_cacheTimer->start();
        return true;
    }
    IMAPStartHeaderCache(data->Connection, node, uids);
    return true;
}

bool TMailListPane::FetchAheadOfCurrent(int step, int count)
{
    TTreeNode *node = folder();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || !data->bImap || !data->Connection || data->SyncStatus == 1 || m_list->folder() != node
        || data->Connection->BusyCount > 0)
        return false;
    // Without a direction the loop below would stay on one row and might never end.
    if (step == 0)
        return false;
    const QList<int> shown = shownRows();
    const qsizetype at = shown.indexOf(currentRow());
    if (at < 0)
        return false;
    const TMailListModel &model = m_list->model();
    QList<quint32> uids;
    // Walks from the current row in the order shown, passing over messages that have a copy, until
    // count UIDs are found or the list ends. From the sixth row with step -1 and count 3 it tries
    // the fifth, fourth and so on upwards. Unlike the header cache, it does not wait for a busy
    // connection.
    for (qsizetype i = at + step; i >= 0 && i < shown.size() && uids.size() < count; i += step) {
        const TMIdx *e = model.entryAt(shown[i]);
        bool ok = false;
        const quint32 uid = e ? e->Texts[TMIdx::Uid].toUInt(&ok) : 0;
        if (ok && e->Position == -1)
            uids << uid;
    }
    return !uids.isEmpty() && IMAPStartHeaderCache(data->Connection, node, uids);
}

// ---- rows and selection ----

int TMailListPane::currentRow() const
{
    // Before the first fill the view may still have another model, whose indexes must not be given
    // to the proxy for mapping.
    if (m_view->model() != m_proxy)
        return -1;
    const QModelIndex idx = m_proxy->mapToSource(m_view->currentIndex());
    return idx.isValid() ? idx.row() : -1;
}

QList<int> TMailListPane::selectedRows() const
{
    QList<int> rows;
    if (m_view->model() != m_proxy)
        return rows;
    // By the selection's ranges: selectedRows() asks every row against every range, which takes
    // seconds for 10,000 scattered rows.
    std::vector<char> seen(size_t(m_list->count()), 0);
    // The result follows the order of the ranges, not that of the rows on screen; shownRows gives
    // the latter. Group headers inside a range map to no source row and drop out, and the flags
    // keep a row from being listed twice.
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (const QModelIndex s = m_proxy->mapToSource(m_proxy->index(row, 0, range.parent()));
                s.isValid() && size_t(s.row()) < seen.size() && !seen[size_t(s.row())]) {
                seen[size_t(s.row())] = 1;
                rows << s.row();
            }
    return rows;
}

QList<int> TMailListPane::shownRows() const
{
    // The list's row numbers in the order the view shows them, headers left out. If the first
    // group holds rows 2 and 0 and the second row 1, the result is 2, 0, 1. Position display,
    // stepping and fetching ahead rely on this order. Rows of collapsed groups are included.
    QList<int> rows;
    for (int top = 0; top < m_proxy->rowCount(); ++top) {
        const QModelIndex t = m_proxy->index(top, 0);
        if (m_proxy->isGroupHeader(t)) {
            for (int r = 0; r < m_proxy->rowCount(t); ++r)
                rows << m_proxy->mapToSource(m_proxy->index(r, 0, t)).row();
        } else {
            rows << m_proxy->mapToSource(t).row();
        }
    }
    return rows;
}

void TMailListPane::syncSelection()
{
    // Copies the view's selection to the list's own selection model, which works on source rows
    // and is what m_list->isSelected asks. During a fill it stays out; whoever set the flag has to
    // bring both together afterwards.
    if (m_filling)
        return;
    QItemSelectionModel &mine = m_list->selection();
    mine.clearSelection();
    QItemSelection selection;
    for (int row : selectedRows()) {
        const QModelIndex idx = m_list->model().index(row, 0);
        selection.select(idx, idx);
    }
    mine.select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TMailListPane::announceCurrent()
{
    const int row = currentRow();
    const TMIdx *e = m_list->model().entryAt(row);
    UpdateStatusBarCountMails();
    // Without a valid entry both numbers are -1. The position can also be negative for a chosen
    // message that has no local copy yet, so a listener has to look at the row to tell the two
    // cases apart.
    emit selectedMailChanged(folder(), e ? row : -1, e ? e->Position : -1);
}

int TMailListPane::FindMailFromFilePos(const QString &folderFile, qint32 position)
{
    const TOrdnerData *data = OrdnerDataOf(folder());
    // A position means something only within one file, so the request is turned down unless the
    // selected folder uses that file. The names are compared without regard to case.
    if (!data || data->sFileName.compare(folderFile, Qt::CaseInsensitive) != 0)
        return -1;
    const int row = m_list->model().rowOfPosition(position);
    // The message asked for has been found, so the activation of the first one is called off; it
    // would move the selection away again.
    if (row >= 0)
        ActivateFirstPending = false;
    return row;
}

int TMailListPane::FindNextUnselectedMail() const
{
    // Finds the message to go to when the selected ones leave the list: the nearest below the last
    // selected, else the nearest above the first. With the second and fourth of five rows selected
    // it is the fifth; with the second and fifth it is the first. Unselected rows in between are
    // not considered.
    const QList<int> order = shownRows();
    int first = -1, last = -1;
    for (int i = 0; i < order.size(); ++i)
        if (m_list->isSelected(order[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return -1;
    for (int i = last + 1; i < order.size(); ++i)
        if (!m_list->isSelected(order[i]))
            return order[i];
    for (int i = first - 1; i >= 0; --i)
        if (!m_list->isSelected(order[i]))
            return order[i];
    return -1;
}

void TMailListPane::SelectMailItem(int row)
{
    const QModelIndex idx = m_proxy->mapFromSource(m_list->model().index(row, 0));
    if (!idx.isValid())
        return;
    // Scrolled there first: the selection change then finds the row's place among the shown rows,
    // not by the height of every row from the top down to it.
    m_view->scrollTo(idx);
    m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_host.resetDeleteShortcuts();
    // Override cursors are stacked, so all of them are taken off. One left behind would keep the
    // wait cursor and make ReadMailsInFolder refuse the next folder.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    announceCurrent();
}

void TMailListPane::SelectNextMail()
{
    const int row = FindNextUnselectedMail();
    // With no message left to go to, listeners are still told, so they do not hold on to one that
    // is gone.
    if (row >= 0)
        SelectMailItem(row);
    else
        emit selectedMailChanged(folder(), -1, -1);
}

void TMailListPane::RenewCaptions()
{
    if (FolderTree && FolderTree->selected())
        SetColumnsHeader(FolderTree->selected());
    // Announced for all columns a second time because SetColumnsHeader does not run without a
    // selected folder; the header then shows the layout's names, which need renewing as well.
    const int columns = m_proxy->columnCount();
    if (columns > 0)
        emit m_proxy->headerDataChanged(Qt::Horizontal, 0, columns - 1);
    // The model keeps texts it has made, so they are dropped before the repaint; otherwise the
    // rows would show the old wording.
    m_list->model().forgetTexts();
    m_view->viewport()->update();
}

void TMailListPane::UpdateStatusBarCountMails()
{
    QLabel *field = m_host.positionField();
    // The field speaks for the page shown: a list out of sight (another page, an account page in its
    // place) leaves it alone.
    if (!field || !m_view->isVisibleTo(m_view->window()))
        return;
    const int count = m_list->count();
    const int row = currentRow();
    if (count == 0) {
        field->setText(QStringLiteral(" "));
        return;
    }
    // The view can have a current row with nothing selected, so both are checked. The third of 120
    // shown messages gives "3/120", and with the selection lifted "0/120". The place is that on
    // screen, not the row number in the model.
    const bool chosen = m_view->selectionModel() && m_view->selectionModel()->hasSelection();
    const int position = row < 0 || !chosen ? 0 : int(shownRows().indexOf(row)) + 1;
    field->setText(QStringLiteral("%1/%2").arg(position).arg(count));
}

// Lock and release must come in pairs. Locking also announces that no message is selected. With
// screen set, an override cursor is added for the whole application, and the release takes off
// one, so both calls need the same value.
void TMailListPane::ToggleLock(bool on, bool screen)
{
    if (on) {
        emit selectedMailChanged(folder(), -1, -1);
        m_view->setCursor(Qt::WaitCursor);
        if (m_tree)
            m_tree->view()->setCursor(Qt::WaitCursor);
        if (screen)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        m_view->unsetCursor();
        if (m_tree)
            m_tree->view()->unsetCursor();
        if (screen && QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

bool TMailListPane::busy() const
{
    // The view's cursor is the only record of the lock; there is no flag beside it. Setting a wait
    // cursor on the view for another reason would make the list count as busy.
    return m_view->cursor().shape() == Qt::WaitCursor;
}

bool TMailListPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
            // Handled on release, when the press has already moved the current row. With Shift
            // held the user is extending the selection, so no message is announced.
            if (!(key->modifiers() & Qt::ShiftModifier) && currentRow() >= 0) {
                // The direction is valid only while announceCurrent runs: listeners called from
                // there can tell a step of one row down (1) or up (-1) from a jump (0).
                m_stepDirection = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
                announceCurrent();
                m_stepDirection = 0;
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == m_viewport && m_viewport) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick) {
            // A click on a row's check box adds the row to the selection or takes it out, leaving the others.
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex idx = m_view->indexAt(pos);
            const QRect rect = m_view->visualRect(idx);
            // The sensitive strip is wider than the box itself: with an indicator of 16 pixels, a
            // click up to 24 pixels from the row's left edge counts.
            const int box = m_view->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
            if (mouse->button() == Qt::LeftButton && idx.isValid() && idx.column() == 0
                && (idx.flags() & Qt::ItemIsUserCheckable) && pos.x() < rect.left() + box) {
                // Press toggles the row. Release and double click on the box are swallowed as
                // well, as the view would otherwise treat them as a plain click and could change
                // the selection of the other rows.
                if (event->type() == QEvent::MouseButtonPress) {
                    m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
                    announceCurrent();
                }
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonPress)
            m_dragStart = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (event->type() == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The list takes the focus when the mouse passes over it, so keys and wheel reach it
            // without a click. Not while a button is held, which would disturb a drag begun
            // elsewhere, and not in an inactive window.
            if (m_window->isActiveWindow() && !m_view->hasFocus() && mouse->buttons() == Qt::NoButton)
                m_view->setFocus();
            // Movement counts as a drag once the horizontal and vertical distance from the press
            // add up to the system's limit; a slight slip during a click does not.
            if ((mouse->buttons() & Qt::LeftButton) && !selectedRows().isEmpty()
                && (mouse->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                auto *drag = new QDrag(m_view);
                auto *mime = new QMimeData;
                // The data carries only the number of messages, "3" for three. Which ones they are
                // is not in it, so the receiver has to take them from the list's selection. The
                // drag object takes ownership of the data.
                mime->setData(QStringLiteral("application/x-tolvar-mails"), QByteArray::number(selectedRows().size()));
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
