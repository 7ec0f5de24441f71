#pragma once
// The folder tree as the tree view shows it: a model over TFolderTree that follows its changes. The
// data stay in the tree; the model only maps nodes to indexes.
#include <QAbstractItemModel>

class TFolderTree;
class TTreeNode;

class TFolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TFolderTreeModel(QObject *parent = nullptr);
    ~TFolderTreeModel() override;

    void setTree(TFolderTree *tree);
    TFolderTree *tree() const { return m_tree; }

    QModelIndex indexOf(const TTreeNode *node) const;
    static TTreeNode *nodeOf(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    TFolderTree *m_tree = nullptr;
    QList<QMetaObject::Connection> m_connections;
};
