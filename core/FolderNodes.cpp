#include "core/FolderNodes.h"

#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTreeWidget>

#include <functional>

namespace {

QTreeWidgetItem *sibling(const QTreeWidgetItem *item, int step)
{
    QTreeWidgetItem *parent = item->parent();
    if (parent) {
        const int i = parent->indexOfChild(const_cast<QTreeWidgetItem *>(item)) + step;
        return i >= 0 && i < parent->childCount() ? parent->child(i) : nullptr;
    }
    QTreeWidget *tree = item->treeWidget();
    if (!tree)
        return nullptr;
    const int i = tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) + step;
    return i >= 0 && i < tree->topLevelItemCount() ? tree->topLevelItem(i) : nullptr;
}

TTreeNode *firstNode(QTreeWidget *tree, const std::function<bool(QTreeWidgetItem *)> &match)
{
    if (!tree)
        return nullptr;
    for (QTreeWidgetItem *item = tree->topLevelItem(0); item; item = NextTreeItem(item)) {
        if (match(item))
            return NodeOf(item);
    }
    return nullptr;
}

QString orgText(const QTreeWidgetItem *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    return data ? data->sOrgText : QString();
}

// The node, its siblings and its children, tested with match.
bool familyHas(const QTreeWidgetItem *node, bool includeSelf, const std::function<bool(const QTreeWidgetItem *)> &match)
{
    if (!node)
        return false;
    if (includeSelf && match(node))
        return true;
    for (const QTreeWidgetItem *s = sibling(node, -1); s; s = sibling(s, -1)) {
        if (match(s))
            return true;
    }
    for (const QTreeWidgetItem *s = sibling(node, 1); s; s = sibling(s, 1)) {
        if (match(s))
            return true;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (match(node->child(i)))
            return true;
    }
    return false;
}

void makeVisible(QTreeWidgetItem *item)
{
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    if (QTreeWidget *tree = item->treeWidget())
        tree->scrollToItem(item);
}

TTreeNode *newNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &caption, bool first)
{
    auto *node = new TTreeNode;
    node->setText(caption);
    if (parent) {
        if (first)
            parent->insertChild(0, node);
        else
            parent->addChild(node);
    } else {
        tree->addTopLevelItem(node);
    }
    return node;
}

} // namespace

QTreeWidgetItem *NextTreeItem(QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    for (QTreeWidgetItem *node = item; node; node = node->parent()) {
        if (QTreeWidgetItem *next = sibling(node, 1))
            return next;
    }
    return nullptr;
}

QString NewStoreFileBase(const QString &name)
{
    QString base = MakeValidFileName(name);
    if (base.isEmpty() || base.count(QLatin1Char('.')) == base.size())
        base = QStringLiteral("Ordner") + base.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = UniqueFileName(GetMailRootFolder() + base + QStringLiteral(".ms1"));
    return QFileInfo(path).completeBaseName();
}

TTreeNode *FindNodeByText(QTreeWidget *tree, const QString &text, bool visible)
{
    const QString wanted = text.toUpper();
    TTreeNode *node = firstNode(tree, [&](QTreeWidgetItem *n) { return n->text(0).toUpper() == wanted; });
    if (node && visible)
        makeVisible(node);
    return node;
}

TTreeNode *FindNodeByFileName(QTreeWidget *tree, const QString &baseName, bool expand)
{
    TTreeNode *node = firstNode(tree, [&](QTreeWidgetItem *n) {
        const TOrdnerData *data = OrdnerDataOf(n);
        return data && data->sFileName == baseName;
    });
    if (node && expand) {
        for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
    }
    return node;
}

TTreeNode *FindNodeByFolderName(QTreeWidget *tree, const QString &name)
{
    return firstNode(tree, [&](QTreeWidgetItem *n) { return OrdnerDataOf(n) && orgText(n) == name; });
}

TTreeNode *FindRootNode(QTreeWidget *tree, const QString &name)
{
    if (!tree)
        return nullptr;
    QTreeWidgetItem *start = NodeLocalFolders && NodeLocalFolders->treeWidget() == tree ? NodeLocalFolders
                                                                                         : tree->topLevelItem(0);
    for (QTreeWidgetItem *n = start; n; n = NextTreeItem(n)) {
        if (!n->parent() && OrdnerDataOf(n) && orgText(n).compare(name, Qt::CaseInsensitive) == 0)
            return NodeOf(n);
    }
    return nullptr;
}

TTreeNode *FindKontoFolderNode(QTreeWidget *tree, const QString &name, int level)
{
    if (level == -1)
        return nullptr;
    return firstNode(tree, [&](QTreeWidgetItem *n) {
        const TOrdnerData *data = OrdnerDataOf(n);
        return data && data->bImap && data->sOrgText == name;
    });
}

bool IsSelectedNode(const QTreeWidgetItem *node)
{
    return node && FolderTree && FolderTree->currentItem() == node;
}

bool IsChildNodeOf(const QTreeWidgetItem *node, const QTreeWidgetItem *other)
{
    if (!node || !other)
        return false;
    for (const QTreeWidgetItem *p = other; p; p = p->parent()) {
        if (p == node)
            return true;
    }
    return false;
}

bool SiblingHasText(const QTreeWidgetItem *node, const QString &text, bool includeSelf)
{
    return familyHas(node, includeSelf, [&](const QTreeWidgetItem *n) {
        return n->text(0).compare(text, Qt::CaseInsensitive) == 0;
    });
}

bool SiblingHasFolderName(const QTreeWidgetItem *node, const QString &name, bool includeSelf)
{
    return familyHas(node, includeSelf, [&](const QTreeWidgetItem *n) {
        return OrdnerDataOf(n) && orgText(n).compare(name, Qt::CaseInsensitive) == 0;
    });
}

void SetNodeBold(QTreeWidget *, QTreeWidgetItem *node, bool bold)
{
    if (!node)
        return;
    QFont font = node->font(0);
    font.setBold(bold);
    node->setFont(0, font);
}

int CompareNodeCaptions(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int swap)
{
    if (swap != 0)
        std::swap(a, b);
    const int c = QString::localeAwareCompare(a->text(0).toLower(), b->text(0).toLower());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void MoveNodeTree(QTreeWidget *tree, QTreeWidgetItem *node, QTreeWidgetItem *newParent)
{
    if (!node || !newParent || IsChildNodeOf(node, newParent))
        return; // never below itself
    QTreeWidgetItem *taken = node->parent() ? node->parent()->takeChild(node->parent()->indexOfChild(node))
                                            : (tree ? tree->takeTopLevelItem(tree->indexOfTopLevelItem(node)) : nullptr);
    if (taken)
        newParent->addChild(taken); // the same data objects go along
}

TTreeNode *AddFolderNode(QTreeWidget *tree, const QString &name)
{
    if (!tree || !tree->currentItem())
        return nullptr;
    QTreeWidgetItem *selected = tree->currentItem();
    if (SiblingHasText(selected, name, true)) {
        Services().messageBox(ResText(Translated("Ein Ordner mit diesem Namen existiert schon.")), MsgKind::Warning, mbOK);
        return nullptr;
    }
    TTreeNode *node = newNode(tree, selected, name, true);
    TOrdnerData *data = NewOrdnerData();
    data->sFileName = NewStoreFileBase(name);
    data->sOrgText = name;
    node->setOrdnerData(data);
    node->ImageIndex = 15;
    node->SelectedIndex = 9;
    makeVisible(node);
    return node;
}

TTreeNode *AddAccountFolderNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &caption,
                                const QString &fileBase)
{
    if (!tree)
        return nullptr;
    TTreeNode *node = newNode(tree, parent, caption, false);
    TOrdnerData *data = NewOrdnerData();
    data->bImap = true;
    data->sFileName = NewStoreFileBase(fileBase);
    data->sOrgText = caption;
    node->setOrdnerData(data);
    node->ImageIndex = parent ? 12 : 18;
    node->SelectedIndex = node->ImageIndex;
    makeVisible(node);
    return node;
}

TTreeNode *FindOrAddChildNode(QTreeWidget *tree, QTreeWidgetItem *node, const QString &name, bool topLevel,
                              const QString &fileBase)
{
    for (QTreeWidgetItem *n = node; n; n = sibling(n, 1)) {
        if (OrdnerDataOf(n) && orgText(n) == name)
            return NodeOf(n);
    }
    return AddAccountFolderNode(tree, topLevel ? nullptr : node, name, fileBase);
}

TTreeNode *CreateFolderNode(QTreeWidget *tree, const QString &name, bool select)
{
    if (!tree)
        return nullptr;
    tree->setCurrentItem(NodeAblage);
    if (!tree->currentItem())
        return nullptr;
    TTreeNode *node = AddFolderNode(tree, name);
    if (!node)
        return nullptr;
    QFile file(GetFolderFilePath(node));
    if (file.open(QIODevice::WriteOnly))
        file.close();
    if (select)
        tree->setCurrentItem(node);
    return node;
}

void AutoScrollTreeView(QAbstractItemView *view, int, int y)
{
    if (!view)
        return;
    const int half = QFontMetrics(view->font()).height() / 2;
    QScrollBar *bar = view->verticalScrollBar();
    int bottom = view->viewport()->height() - half;
    if (bar && bar->maximum() > bar->minimum())
        bottom -= 16;
    if (y < half) {
        if (bar)
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        view->viewport()->update();
    } else if (y > bottom) {
        if (bar)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        view->viewport()->update();
    }
}
