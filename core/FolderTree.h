#pragma once
// The folder tree as data: nodes with their caption, images, bold and expanded state and their folder
// data (TOrdnerData), kept apart from any widget so that the store and transport work on it headless.
// The main window shows it through a model over this tree; the signals tell the model what changed.
//
// Only the main thread changes the tree.
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TOrdnerData;
class TFolderTree;

class TTreeNode
{
public:
    ~TTreeNode();
    TTreeNode(const TTreeNode &) = delete;
    TTreeNode &operator=(const TTreeNode &) = delete;

    QString text() const { return m_text; }
    void setText(const QString &text);
    qint32 imageIndex() const { return m_imageIndex; }
    qint32 selectedIndex() const { return m_selectedIndex; }
    qint32 stateIndex() const { return m_stateIndex; }
    void setImageIndex(qint32 index);
    void setSelectedIndex(qint32 index);
    void setStateIndex(qint32 index);
    bool bold() const { return m_bold; }
    void setBold(bool bold);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The folder data; owned by the node.
    TOrdnerData *data() const { return m_data.get(); }
    void setData(TOrdnerData *data); // takes ownership, frees the previous data
    TOrdnerData *takeData();

    TFolderTree *tree() const { return m_tree; }
    TTreeNode *parent() const { return m_parent; }
    int count() const { return int(m_children.size()); }
    TTreeNode *item(int index) const;
    int index() const;  // position among its siblings
    int level() const;  // 0 for a top-level node
    bool hasChildren() const { return !m_children.empty(); }
    TTreeNode *getFirstChild() const { return item(0); }
    TTreeNode *getNextSibling() const;
    TTreeNode *getPrevSibling() const;
    // The next node in tree order (pre-order), null after the last.
    TTreeNode *getNext() const;
    // True when this node lies below other (or is it).
    bool isBelow(const TTreeNode *other) const;
    // Expands the ancestors and asks the view to scroll the node into view.
    void makeVisible();

    // New child nodes: at the end, at the front, or at a position.
    TTreeNode *addChild(const QString &text);
    TTreeNode *addChildFirst(const QString &text);
    TTreeNode *insertChild(int index, const QString &text);
    // Moves the node with its children below another parent (null: top level), at the end.
    void moveTo(TTreeNode *newParent);
    // Removes the node with its children from the tree and frees it.
    void deleteNode();
    void deleteChildren();

private:
    friend class TFolderTree;
    TTreeNode(TFolderTree *tree, TTreeNode *parent, const QString &text);
    std::vector<std::unique_ptr<TTreeNode>> &siblings() const;

    TFolderTree *m_tree;
    TTreeNode *m_parent;
    QString m_text;
    qint32 m_imageIndex = -1;
    qint32 m_selectedIndex = -1;
    qint32 m_stateIndex = -1;
    bool m_bold = false;
    bool m_expanded = false;
    std::unique_ptr<TOrdnerData> m_data;
    std::vector<std::unique_ptr<TTreeNode>> m_children;
};

class TFolderTree : public QObject
{
    Q_OBJECT
public:
    explicit TFolderTree(QObject *parent = nullptr);
    ~TFolderTree() override;

    int topCount() const { return int(m_top.size()); }
    TTreeNode *topItem(int index) const;
    TTreeNode *getFirstNode() const { return topItem(0); }
    TTreeNode *addTop(const QString &text);
    TTreeNode *insertTop(int index, const QString &text);
    void clear();
    // Number of nodes in the whole tree.
    int totalCount() const;

    TTreeNode *selected() const { return m_selected; }
    void setSelected(TTreeNode *node);

signals:
    void nodeAboutToBeInserted(TTreeNode *parent, int index);
    void nodeInserted(TTreeNode *node);
    void nodeAboutToBeRemoved(TTreeNode *node);
    void nodeRemoved(TTreeNode *parent, int index);
    void nodeChanged(TTreeNode *node);
    void selectionChanged(TTreeNode *node);
    void madeVisible(TTreeNode *node);
    void aboutToBeCleared();
    void cleared();

private:
    friend class TTreeNode;
    TTreeNode *insertNode(TTreeNode *parent, int index, const QString &text);
    std::unique_ptr<TTreeNode> detach(TTreeNode *node);
    void forgetSelection(TTreeNode *removed);

    std::vector<std::unique_ptr<TTreeNode>> m_top;
    TTreeNode *m_selected = nullptr;
};
