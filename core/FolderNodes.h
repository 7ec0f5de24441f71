#pragma once
// Finding, making, marking and moving folder nodes of the folder tree. Main thread only.
#include "core/unitGlobal.h"

#include <QString>

class QAbstractItemView;
class QTreeWidget;

TTreeNode *FindNodeByText(QTreeWidget *tree, const QString &text, bool makeVisible);
TTreeNode *FindNodeByFileName(QTreeWidget *tree, const QString &baseName, bool expand);
TTreeNode *FindNodeByFolderName(QTreeWidget *tree, const QString &name);
TTreeNode *FindRootNode(QTreeWidget *tree, const QString &name);
// Level -1 finds nothing; any other level does not restrict the search.
TTreeNode *FindKontoFolderNode(QTreeWidget *tree, const QString &name, int level);
bool IsSelectedNode(const QTreeWidgetItem *node);
bool IsChildNodeOf(const QTreeWidgetItem *node, const QTreeWidgetItem *other);
bool SiblingHasText(const QTreeWidgetItem *node, const QString &text, bool includeSelf);
bool SiblingHasFolderName(const QTreeWidgetItem *node, const QString &name, bool includeSelf);
void SetNodeBold(QTreeWidget *tree, QTreeWidgetItem *node, bool bold);
int CompareNodeCaptions(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int swap);
void MoveNodeTree(QTreeWidget *tree, QTreeWidgetItem *node, QTreeWidgetItem *newParent);
// A user-made folder as the first child of the selected node; null (after a message) for a caption
// that the selected node, its siblings or children already have.
TTreeNode *AddFolderNode(QTreeWidget *tree, const QString &name);
TTreeNode *AddAccountFolderNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &caption,
                                const QString &fileBase);
TTreeNode *FindOrAddChildNode(QTreeWidget *tree, QTreeWidgetItem *node, const QString &name, bool topLevel,
                              const QString &fileBase);
TTreeNode *CreateFolderNode(QTreeWidget *tree, const QString &name, bool select);
// While dragging over the tree's view: scrolls one line when y is near the top or bottom edge.
void AutoScrollTreeView(QAbstractItemView *view, int x, int y);

// The next item in tree order (pre-order), null after the last.
QTreeWidgetItem *NextTreeItem(QTreeWidgetItem *item);

// The base name of a new store file in the mail root for a folder name that may come from outside
// (a server's mailbox, an imported account): characters that cannot be in a file name are removed,
// and the name never leaves the mail root; "(n)" makes it unique.
QString NewStoreFileBase(const QString &name);
