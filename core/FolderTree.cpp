/*
 * Keeps the folder nodes in nested lists of unique_ptr, so that freeing a node frees everything
 * below it. Nodes enter a list through insertNode or moveTo and leave it singly through detach,
 * with a signal before and after each step so that a model can follow; clear() announces the whole
 * tree at once. The tree also holds the selection as a plain pointer, which has to be dropped
 * before its node is freed. Folder data is freed under a mutex shared with LockFolderDataLife.
 */
#include "core/FolderTree.h"

#include "core/FolderLife.h"
#include "core/unitGlobal.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <functional>

TTreeNode::TTreeNode(TFolderTree *tree, TTreeNode *parent, const QString &text)
    : m_tree(tree), m_parent(parent), m_text(text)
{
}

namespace {
// Not recursive: a thread that holds it must not free folder data.
std::mutex s_folderDataLife;
} // namespace

std::unique_lock<std::mutex> LockFolderDataLife()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // The returned lock owns nothing here, so owns_lock() is false on the main thread. Without an
    // application object the mutex is taken on whichever thread asks.
    if (app && QThread::currentThread() == app->thread())
        return {};
    return std::unique_lock<std::mutex>(s_folderDataLife);
}

TTreeNode::~TTreeNode()
{
    // The data is freed by hand because members are destroyed only after this body, when the lock
    // would be gone. The lock ends before the children are destroyed, as each of them takes it
    // again for its own data.
    if (m_data) {
        const std::lock_guard life(s_folderDataLife);
        m_data.reset();
    }
}

void TTreeNode::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit m_tree->nodeChanged(this);
}

void TTreeNode::setImageIndex(qint32 index)
{
    m_imageIndex = index;
    emit m_tree->nodeChanged(this);
}

void TTreeNode::setSelectedIndex(qint32 index)
{
    m_selectedIndex = index;
    emit m_tree->nodeChanged(this);
}

void TTreeNode::setStateIndex(qint32 index)
{
    m_stateIndex = index;
    emit m_tree->nodeChanged(this);
}

void TTreeNode::setBold(bool bold)
{
    if (m_bold == bold)
        return;
    m_bold = bold;
    emit m_tree->nodeChanged(this);
}

void TTreeNode::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit m_tree->nodeChanged(this);
}

void TTreeNode::setData(TOrdnerData *data)
{
    const std::lock_guard life(s_folderDataLife);
    m_data.reset(data);
}

TOrdnerData *TTreeNode::takeData()
{
    // Nothing is freed, so no lock is needed; the caller owns the data from here on, and the node
    // has none.
    return m_data.release();
}

TTreeNode *TTreeNode::item(int index) const
{
    return index >= 0 && index < count() ? m_children[size_t(index)].get() : nullptr;
}

std::vector<std::unique_ptr<TTreeNode>> &TTreeNode::siblings() const
{
    // Top-level nodes have no parent; their list is the tree's own.
    return m_parent ? m_parent->m_children : m_tree->m_top;
}

int TTreeNode::index() const
{
    const auto &list = siblings();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this)
            return int(i);
    }
    return -1;
}

int TTreeNode::level() const
{
    int level = 0;
    for (const TTreeNode *p = m_parent; p; p = p->m_parent)
        ++level;
    return level;
}

TTreeNode *TTreeNode::getNextSibling() const
{
    const auto &list = siblings();
    const int i = index();
    return i + 1 < int(list.size()) ? list[size_t(i + 1)].get() : nullptr;
}

TTreeNode *TTreeNode::getPrevSibling() const
{
    const int i = index();
    return i > 0 ? siblings()[size_t(i - 1)].get() : nullptr;
}

TTreeNode *TTreeNode::getNext() const
{
    if (!m_children.empty())
        return m_children.front().get();
    // After a last child the walk climbs until an ancestor has a next sibling. With A holding B
    // and C, and D after A, the order is A, B, C, D; from C it climbs to A and finds D.
    for (const TTreeNode *node = this; node; node = node->m_parent) {
        if (TTreeNode *next = node->getNextSibling())
            return next;
    }
    return nullptr;
}

bool TTreeNode::isBelow(const TTreeNode *other) const
{
    for (const TTreeNode *node = this; node; node = node->m_parent) {
        if (node == other)
            return true;
    }
    return false;
}

void TTreeNode::makeVisible()
{
    // Only the ancestors are opened; the node's own expanded state stays.
    for (TTreeNode *p = m_parent; p; p = p->m_parent)
        p->setExpanded(true);
    emit m_tree->madeVisible(this);
}

TTreeNode *TTreeNode::addChild(const QString &text)
{
    return m_tree->insertNode(this, count(), text);
}

TTreeNode *TTreeNode::addChildFirst(const QString &text)
{
    return m_tree->insertNode(this, 0, text);
}

TTreeNode *TTreeNode::insertChild(int index, const QString &text)
{
    return m_tree->insertNode(this, std::clamp(index, 0, count()), text);
}

void TTreeNode::moveTo(TTreeNode *newParent)
{
    // isBelow is also true for the node itself, so moving a node into itself ends here too.
    if (newParent && newParent->isBelow(this))
        return; // a node cannot go below itself
    TFolderTree *tree = m_tree;
    std::unique_ptr<TTreeNode> self = tree->detach(this);
    auto &list = newParent ? newParent->m_children : tree->m_top;
    // The position is taken after detach: moving the first of three children to the same parent
    // finds two left and announces index 2. To a model this is a removal and an insertion, while
    // the selection stays untouched.
    emit tree->nodeAboutToBeInserted(newParent, int(list.size()));
    self->m_parent = newParent;
    list.push_back(std::move(self));
    emit tree->nodeInserted(list.back().get());
}

void TTreeNode::deleteNode()
{
    TFolderTree *tree = m_tree;
    // Must come before detach, while the parent links still show whether the selection lies in
    // this branch. The tree is held in a local since this object is gone at the end; callers must
    // not use the node afterwards.
    tree->forgetSelection(this);
    std::unique_ptr<TTreeNode> self = tree->detach(this);
    // freed here, with its children
}

void TTreeNode::deleteChildren()
{
    // Each deleteNode takes its node out of m_children, which ends the loop; going from the back,
    // no other child changes its index.
    while (!m_children.empty())
        m_children.back()->deleteNode();
}

// ---------------------------------------------------------------------------------------------------

TFolderTree::TFolderTree(QObject *parent) : QObject(parent) {}

TFolderTree::~TFolderTree() = default;

TTreeNode *TFolderTree::topItem(int index) const
{
    return index >= 0 && index < topCount() ? m_top[size_t(index)].get() : nullptr;
}

TTreeNode *TFolderTree::addTop(const QString &text)
{
    return insertNode(nullptr, topCount(), text);
}

TTreeNode *TFolderTree::insertTop(int index, const QString &text)
{
    return insertNode(nullptr, std::clamp(index, 0, topCount()), text);
}

void TFolderTree::clear()
{
    emit aboutToBeCleared();
    // Cleared directly, not by setSelected, so that nobody hears of it while the nodes are being
    // freed. Listeners get one selectionChanged(nullptr) at the end, even if nothing was selected.
    m_selected = nullptr;
    m_top.clear();
    emit cleared();
    emit selectionChanged(nullptr);
}

int TFolderTree::totalCount() const
{
    // By the child lists, not by getNext: finding a node's next sibling looks for it among its siblings,
    // which made a walk over many folders of one parent grow with their square.
    const std::function<int(const TTreeNode *)> below = [&](const TTreeNode *node) {
        // Each node counts itself and then its children's totals: A with B and C gives 3, and a
        // second top node D makes 4.
        int n = 1;
        for (int i = 0; i < node->count(); ++i)
            n += below(node->item(i));
        return n;
    };
    int n = 0;
    for (int i = 0; i < topCount(); ++i)
        n += below(topItem(i));
    return n;
}

void TFolderTree::setSelected(TTreeNode *node)
{
    if (m_selected == node)
        return;
    m_selected = node;
    emit selectionChanged(node);
}

TTreeNode *TFolderTree::insertNode(TTreeNode *parent, int index, const QString &text)
{
    auto &list = parent ? parent->m_children : m_top;
    emit nodeAboutToBeInserted(parent, index);
    // The constructor is private, which rules out std::make_unique. The index must lie between 0
    // and the list's size; insertTop and insertChild clamp theirs for this.
    auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, parent, text));
    TTreeNode *raw = node.get();
    list.insert(list.begin() + index, std::move(node));
    emit nodeInserted(raw);
    return raw;
}

std::unique_ptr<TTreeNode> TFolderTree::detach(TTreeNode *node)
{
    auto &list = node->siblings();
    // The index is read before the signal and used after it, so a slot of nodeAboutToBeRemoved
    // must not change this list.
    const int index = node->index();
    TTreeNode *parent = node->m_parent;
    emit nodeAboutToBeRemoved(node);
    std::unique_ptr<TTreeNode> owned = std::move(list[size_t(index)]);
    list.erase(list.begin() + index);
    // The node is out of the list by now, so parent and old index are passed instead. The caller
    // decides what becomes of it: moveTo links it in again, deleteNode lets it go.
    emit nodeRemoved(parent, index);
    return owned;
}

void TFolderTree::forgetSelection(TTreeNode *removed)
{
    // Also covers a selected node deeper in the removed branch, which would be freed along with
    // it.
    if (m_selected && m_selected->isBelow(removed))
        setSelected(nullptr);
}
