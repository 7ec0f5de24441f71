#pragma once
// Finding, making, marking and moving folder nodes of the folder tree. Main thread only.
#include "core/FolderTree.h"

#include <QString>

#include <functional>

class QAbstractItemView;

TTreeNode *FindNodeByText(TFolderTree *tree, const QString &text, bool makeVisible);
TTreeNode *FindNodeByFileName(TFolderTree *tree, const QString &baseName, bool expand);
TTreeNode *FindNodeByFolderName(TFolderTree *tree, const QString &name);
TTreeNode *FindRootNode(TFolderTree *tree, const QString &name);
// Level -1 finds nothing; any other level does not restrict the search.
TTreeNode *FindKontoFolderNode(TFolderTree *tree, const QString &name, int level);
bool IsSelectedNode(const TTreeNode *node);
bool IsChildNodeOf(const TTreeNode *node, const TTreeNode *other);
// Whether the node (still) lies in the program's folder tree.
bool NodeInTree(const TTreeNode *node);
// A folder's own name: the caption may carry its unread count ("Testpost(3)"), the name never does.
QString FolderDisplayName(const TTreeNode *node);
// The name a folder is shown with in the interface language: the program's own folders (the special
// folders, named by their store file, and an IMAP account's INBOX, "Posteingang") follow the language;
// a name a person gave stays as it is.
QString ShownFolderName(const QString &name, const QString &fileBase, const QString &mailbox = QString());
bool SiblingHasText(const TTreeNode *node, const QString &text, bool includeSelf);
bool SiblingHasFolderName(const TTreeNode *node, const QString &name, bool includeSelf);
void SetNodeBold(TFolderTree *tree, TTreeNode *node, bool bold);
int CompareNodeCaptions(const TTreeNode *a, const TTreeNode *b, int swap);
void MoveNodeTree(TFolderTree *tree, TTreeNode *node, TTreeNode *newParent);
// A user-made folder as the first child of the selected node; null (after a message) for a caption
// that the selected node, its siblings or children already have.
TTreeNode *AddFolderNode(TFolderTree *tree, const QString &name);
// A user folder as the first child of the parent: its data, a unique store file base (or the one given)
// and the folder images.
TTreeNode *AddUserFolderNodeFirst(TTreeNode *parent, const QString &name, const QString &fileBase = QString());
TTreeNode *AddAccountFolderNode(TFolderTree *tree, TTreeNode *parent, const QString &caption,
                                const QString &fileBase);
TTreeNode *FindOrAddChildNode(TFolderTree *tree, TTreeNode *node, const QString &name, bool topLevel,
                              const QString &fileBase);
TTreeNode *CreateFolderNode(TFolderTree *tree, const QString &name, bool select);
// An empty folder file, the user's alone (0600) as every mail file is.
bool CreateEmptyFolderFile(const QString &path);
// While dragging over the tree's view: scrolls one line when y is near the top or bottom edge.
void AutoScrollTreeView(QAbstractItemView *view, int x, int y);

// The base name of a new store file in the mail root for a folder name that may come from outside
// (a server's mailbox, an imported account): characters that cannot be in a file name are removed,
// and the name never leaves the mail root; "(n)" makes it unique.
QString NewStoreFileBase(const QString &name);
// The same where the caller knows which bases the tree's folders have (treeHasBase), so that making
// many folders does not walk the tree for each.
QString NewStoreFileBase(const QString &name, const std::function<bool(const QString &)> &treeHasBase);
