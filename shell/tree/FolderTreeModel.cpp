/*
 * Answers the view's questions directly from the tree's nodes: each index carries its node
 * pointer, so nodeOf and indexOf convert between the two without a lookup table. The tree's paired
 * signals before and after a change become the begin and end calls Qt requires around it. setTree
 * must therefore connect both halves of each pair.
 */
#include "shell/tree/FolderTreeModel.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "shell/base/TfmDataModule.h"

#include <QApplication>
#include <QFont>

TFolderTreeModel::TFolderTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

TFolderTreeModel::~TFolderTreeModel() = default;

// The old connections are cut inside the reset, so a former tree can no longer reach the model. A
// null tree is allowed and leaves the model empty.
void TFolderTreeModel::setTree(TFolderTree *tree)
{
    beginResetModel();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_tree = tree;
    if (tree) {
        m_connections = {
            connect(tree, &TFolderTree::nodeAboutToBeInserted, this,
                    [this](TTreeNode *parent, int row) { beginInsertRows(indexOf(parent), row, row); }),
            connect(tree, &TFolderTree::nodeInserted, this, [this](TTreeNode *) { endInsertRows(); }),
            connect(tree, &TFolderTree::nodeAboutToBeRemoved, this,
                    [this](TTreeNode *node) {
                        // Parent and row are read while the node is still in the tree; after the
                        // removal they could no longer be worked out.
                        const QModelIndex idx = indexOf(node);
                        beginRemoveRows(idx.parent(), idx.row(), idx.row());
                    }),
            connect(tree, &TFolderTree::nodeRemoved, this, [this](TTreeNode *, int) { endRemoveRows(); }),
            connect(tree, &TFolderTree::nodeChanged, this,
                    [this](TTreeNode *node) {
                        const QModelIndex idx = indexOf(node);
                        emit dataChanged(idx, idx);
                    }),
            connect(tree, &TFolderTree::aboutToBeCleared, this, [this] { beginResetModel(); }),
            connect(tree, &TFolderTree::cleared, this, [this] { endResetModel(); }),
        };
    }
    endResetModel();
}

QModelIndex TFolderTreeModel::indexOf(const TTreeNode *node) const
{
    // A null node gives the invalid index, which Qt reads as the invisible root. That is how
    // parent() answers for a top-level node and how an insertion at the top level is announced.
    if (!node)
        return {};
    return createIndex(node->index(), 0, const_cast<TTreeNode *>(node));
}

TTreeNode *TFolderTreeModel::nodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<TTreeNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // There is only column 0. A row for which the tree returns no node gives an invalid index
    // further down.
    if (!m_tree || column != 0 || row < 0)
        return {};
    TTreeNode *p = nodeOf(parent);
    TTreeNode *child = p ? p->item(row) : m_tree->topItem(row);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex TFolderTreeModel::parent(const QModelIndex &child) const
{
    TTreeNode *node = nodeOf(child);
    return node ? indexOf(node->parent()) : QModelIndex();
}

int TFolderTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, by Qt's convention for tree models. An invalid parent has column
    // -1, passes this test and gets the number of top-level nodes.
    if (!m_tree || parent.column() > 0)
        return 0;
    TTreeNode *p = nodeOf(parent);
    return p ? p->count() : m_tree->topCount();
}

int TFolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TFolderTreeModel::data(const QModelIndex &index, int role) const
{
    TTreeNode *node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // With folder icons shown the encrypted folders carry the mark beside their name.
        const TOrdnerData *data = node->data();
        if (data && data->bEnCrypted && States.ShowFolderIcons)
            return node->text() + QStringLiteral(" (x)");
        return node->text();
    }
    case Qt::FontRole: {
        QFont font = QApplication::font();
        font.setBold(node->bold());
        // Top-level nodes are set one point larger than the application font, for example 11
        // instead of 10.
        if (node->level() == 0)
            font.setPointSizeF(font.pointSizeF() + 1);
        return font;
    }
    case Qt::DecorationRole:
        // Pictures only with "Symbole für Ordner und Mailboxen anzeigen".
        if (fmDataModule && States.ShowFolderIcons) {
            // The selected node is taken from the tree and not from the view, whose marked row can
            // differ for a moment.
            const bool selected = m_tree && m_tree->selected() == node;
            return fmDataModule->ImageListOrdner.icon(selected ? node->selectedIndex() : node->imageIndex());
        }
        return {};
    default:
        return {};
    }
}
