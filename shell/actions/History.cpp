/*
 * Records each newly viewed message and lets the user return to it with a back button, a forward
 * button and a menu the two share. A selection in the mail list arrives as a signal, becomes an
 * entry in the widget-free list, and the menu is rebuilt from that list. Going back, going forward
 * or picking from the menu first moves the list's current index, then selects the entry's folder
 * and row again. Menu items carry indexes into the list, so the menu must be rebuilt after each
 * change to the entries.
 */
#include "shell/actions/History.h"

#include "core/Translation.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/MessageRefs.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

// 57 characters and three dots make 60 again, so a caption never exceeds the limit. Lengths count
// UTF-16 units.
QString HistoryCaption(const QString &subject)
{
    return subject.size() <= 60 ? subject : subject.left(57) + QStringLiteral("...");
}

// Searches the older entries below m_first too, so a message that has left the menu still counts
// as seen.
int TWizardList::FindEntry(const QString &folderBase, quint64 generation, qint32 position) const
{
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const TWizardItem &e = m_entries[size_t(i)];
        if (e.position == position && e.generation == generation && e.folderBase == folderBase)
            return i;
    }
    return -1;
}

// A message already in the history changes nothing, not even the current index: with entry 8
// current, looking at entry 3's message again leaves 8 current, and a step back goes to 7.
bool TWizardList::Add(const TWizardItem &item)
{
    if (item.position < 0 || FindEntry(item.folderBase, item.generation, item.position) >= 0)
        return false;
    m_entries.push_back(item);
    // The menu shows the last entries only; older ones stay to be recognised, up to a bound.
    if (int(m_entries.size()) - m_first > kMenuEntries)
        ++m_first;
    // Erasing at the front shifts every index, so m_first moves along. With 200 entries and
    // m_first 189, the next one makes 201 and m_first 190; dropping one gives 200 and 189, again
    // 11 reachable.
    if (int(m_entries.size()) > kMaxEntries) {
        const int drop = int(m_entries.size()) - kMaxEntries;
        m_entries.erase(m_entries.begin(), m_entries.begin() + drop);
        m_first = std::max(0, m_first - drop);
    }
    m_current = int(m_entries.size()) - 1;
    return true;
}

// On a step past an end, m_current is left one outside the reachable range, so the caller must
// call settle() afterwards. With m_first 2 and current 2, a step back stores 1 and returns -1;
// settle(false) restores 2.
int TWizardList::Step(bool forward)
{
    if (m_entries.empty())
        return -1;
    m_current += forward ? 1 : -1;
    if (m_current < m_first || m_current >= int(m_entries.size()))
        return -1;
    return m_current;
}

void TWizardList::settle(bool forward)
{
    if (!forward && m_current < m_first)
        m_current = m_first;
    if (forward && m_current > int(m_entries.size()) - 1)
        m_current = int(m_entries.size()) - 1;
}

bool TWizardList::SetCurrent(int index)
{
    if (index < m_first || index >= int(m_entries.size()))
        return false;
    m_current = index;
    return true;
}

void TWizardList::Remove(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    m_entries.erase(m_entries.begin() + index);
    if (index < m_first)
        --m_first;
    // Keeps the index on the same message when an earlier entry goes: current 5 becomes 4 after
    // entry 3 is removed. Removing the current entry itself leaves the index on its successor, or
    // on the new last entry if it was the last.
    if (m_current > index || m_current >= int(m_entries.size()))
        --m_current;
    m_first = std::clamp(m_first, 0, std::max(0, int(m_entries.size()) - 1));
    if (m_entries.empty())
        m_current = -1;
    else
        m_current = std::clamp(m_current, m_first, int(m_entries.size()) - 1);
}

THistory::THistory(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("History"));
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("PMWizardBackForward"));
    // The button shows no caption, only its arrow; the action carries its hint as its text, so that a
    // menu (the tool bar's overflow) names it.
    m_back = new QAction(QStringLiteral("vorherige Nachricht anzeigen"), window);
    m_back->setObjectName(QStringLiteral("aWizardBack"));
    m_back->setToolTip(QStringLiteral("vorherige Nachricht anzeigen"));
    m_back->setIcon(window->style()->standardIcon(QStyle::SP_ArrowBack));
    m_forward = new QAction(QStringLiteral("Vor"), window);
    m_forward->setObjectName(QStringLiteral("aWizardForward"));
    m_forward->setIcon(window->style()->standardIcon(QStyle::SP_ArrowForward));
    connect(m_back, &QAction::triggered, this, [this] { WizardBackExecute(); });
    connect(m_forward, &QAction::triggered, this, [this] { WizardForwardExecute(); });
    if (TToolbarPager *pager = window->MenuPager)
        if (QToolBar *start = pager->insertAfter(QStringLiteral("PageStart"), nullptr, {m_back, m_forward}))
            for (QAction *a : {m_back, m_forward})
                if (auto *button = qobject_cast<QToolButton *>(start->widgetForAction(a))) {
                    // One menu serves both buttons: a click on the button triggers its action, its
                    // arrow part opens the menu.
                    button->setMenu(m_menu);
                    button->setPopupMode(QToolButton::MenuButtonPopup);
                    if (a == m_back) {
                        // Stays a bare arrow whatever caption style the bar takes later.
                        QObject::disconnect(start, &QToolBar::toolButtonStyleChanged, button, nullptr);
                        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
                    }
                }
    if (TMailListPane *list = window->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this, list](TTreeNode *folder, int row, qint32 position) {
            // Nothing is recorded without a row, a folder and a loaded list, nor while
            // ActivateFirstPending is set.
            if (row < 0 || list->ActivateFirstPending || !OrdnerDataOf(folder) || !MailList)
                return;
            const TMIdx *e = MailList->model().entryAt(row);
            AddToHistory({OrdnerDataOf(folder)->sFileName, FolderGeneration(OrdnerDataOf(folder)), position,
                          e ? e->headerText(TMIdx::Subject) : QString()});
        });
    UpdateBackForwardActions();
}

void THistory::AddToHistory(const TWizardItem &item)
{
    // Ignores selections that showCurrent() makes itself.
    if (m_showing)
        return;
    if (m_list.Add(item))
        rebuildMenu();
    UpdateBackForwardActions();
}

// Lists the reachable entries from oldest to newest. Each action captures its index by value,
// which holds only until entries are added or removed.
void THistory::rebuildMenu()
{
    m_menu->clear();
    const auto &entries = m_list.entries();
    for (int i = m_list.first(); i < int(entries.size()); ++i) {
        QAction *a = m_menu->addAction(HistoryCaption(entries[size_t(i)].subject));
        KeepUntranslated(a); // a message's subject
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { MenuClick(i); });
    }
    UpdateBackForwardActions();
}

void THistory::UpdateBackForwardActions()
{
    m_back->setEnabled(m_list.canBack());
    m_forward->setEnabled(m_list.canForward());
}

void THistory::showCurrent()
{
    const int index = m_list.current();
    if (index < m_list.first() || index >= int(m_list.entries().size()))
        return;
    // A copy, so its values stay valid whatever happens to the vector while the folder is being
    // selected.
    const TWizardItem item = m_list.entries()[size_t(index)];
    TTreeNode *node = NodeOfFolderBase(item.folderBase);
    if (!node) {
        m_list.Remove(index); // the folder is gone
        rebuildMenu();
        return;
    }
    TFolderTreePane *tree = m_window->treePane();
    TMailListPane *list = m_window->listPane();
    if (!tree || !list)
        return;
    if (FolderTree->selected() != node && !tree->selectNode(node))
        return;
    // Compared only once the folder is selected, so a stale entry still leaves the user in its
    // folder.
    if (FolderGeneration(OrdnerDataOf(node)) != item.generation) {
        m_list.Remove(index); // rewritten: its position names another message now
        rebuildMenu();
        return;
    }
    // Rows are looked up only if the loaded list belongs to this folder. If no row is found, the
    // entry stays in the history, unlike the two cases above.
    const int row = MailList && MailList->folder() == node ? MailList->model().rowOfPosition(item.position) : -1;
    if (row < 0)
        return;
    // Covers only signals emitted during the SelectMailItem() call itself.
    m_showing = true;
    list->SelectMailItem(row);
    m_showing = false;
}

void THistory::WizardBackExecute()
{
    if (m_window->currentContentPage() != 0)
        m_window->SetContentPage(0);
    if (m_list.Step(false) >= 0)
        showCurrent();
    // Runs after showCurrent(), which may have removed entries, and before the buttons are updated
    // from the index.
    m_list.settle(false);
    UpdateBackForwardActions();
}

void THistory::WizardForwardExecute()
{
    if (m_window->currentContentPage() != 0)
        m_window->SetContentPage(0);
    if (m_list.Step(true) >= 0)
        showCurrent();
    m_list.settle(true);
    UpdateBackForwardActions();
}

void THistory::MenuClick(int index)
{
    if (m_window->currentContentPage() != 0)
        m_window->SetContentPage(0);
    // An index outside the reachable entries is refused and leaves the current entry as it was, so
    // no settle() is needed here.
    if (m_list.SetCurrent(index))
        showCurrent();
    UpdateBackForwardActions();
}
